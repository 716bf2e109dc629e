#!/usr/bin/env bash
# The Windows .zip as someone gets it: kilnpack.exe and the README, and the kilnpack.exe in it runs.
# Usage: check_zip.sh <package.zip> <wine-run.sh> <Wine prefix>
set -euo pipefail
zip=$(realpath "$1")
run=$(realpath "$2")
prefix=$(realpath -m "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

listing=$(cmake -E tar tf "$zip")
top=$(basename "$zip" .zip)
for file in kilnpack.exe README.md; do
    grep -qx "$top/$file" <<<"$listing" || fail "the zip lacks $top/$file; it holds: $listing"
done
(cd "$scratch" && cmake -E tar xf "$zip")
version=$("$run" "$prefix" "$scratch/$top/kilnpack.exe" --version)
[[ $version == "fernhollow-tools 0.1.0" ]] || fail "the zipped kilnpack.exe does not run: $version"
echo "zip: $(basename "$zip") holds kilnpack.exe and the README, and kilnpack.exe runs"
