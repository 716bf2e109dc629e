#!/usr/bin/env bash
# The packages are reproducible: a second clone of the same commit, in a folder of another name, built
# from nothing of the first build's folders minutes after it, under another umask and time zone, gives
# the same bytes for both Debian packages and the Windows .zip. Usage: check_reproducible.sh <source
# folder>, after the package and windows builds in that folder.
set -euo pipefail
source_dir=$(realpath "$1")
first=(build/package/kilnpack_*_amd64.deb build/package/libfernhollow-tools-dev_*_amd64.deb
       build/windows/kilnpack-*-windows-x86_64.zip)
cd "$source_dir"
for package in "${first[@]}"; do
    [[ -f $package ]] || { echo "FAIL: no first build of $package"; exit 1; }
done
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
    echo "reproducible: SKIPPED, the working tree has uncommitted changes; the check is for a commit"
    exit 0
fi

scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$scratch"' EXIT
second=$scratch/a-second-clone-of-fernhollow-tools
git clone --quiet --no-local "$source_dir" "$second"
cd "$second"
umask 027
export TZ=Pacific/Chatham
# The two builds side by side: each waits on its longest compile most of the time.
cmake --workflow --preset package >"$scratch/package.log" 2>&1 &
package_build=$!
{
    cmake --preset windows -DBUILD_TESTING=OFF && cmake --build --preset windows && cpack --preset windows
} >"$scratch/windows.log" 2>&1 &
windows_build=$!
wait "$package_build" || { cat "$scratch/package.log"; exit 1; }
wait "$windows_build" || { cat "$scratch/windows.log"; exit 1; }

failures=0
for package in "${first[@]}"; do
    if cmp -s "$source_dir/$package" "$second/$package"; then
        echo "reproducible: $(basename "$package") $(sha256sum <"$package" | cut -c1-16)... in both builds"
    else
        echo "FAIL: $(basename "$package") differs between $source_dir and $second"
        failures=$((failures + 1))
    fi
done
((failures == 0))
