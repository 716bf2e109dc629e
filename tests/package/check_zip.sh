#!/usr/bin/env bash
# The Windows .zip as someone gets it: beside its SHA-256, holding kilnpack.exe, kilndat.exe, the README,
# LICENSE and libdeflate's (linked into kilndat.exe); each program in it stripped, carrying its manifest,
# marked for ASLR (high entropy) and DEP, and it runs. The build's unstripped programs show the stack protector, and the build's sources were
# compiled with _FORTIFY_SOURCE.
# Usage: check_zip.sh <package.zip> <the build folder that made it> <wine-run.sh> <Wine prefix>
set -euo pipefail
zip=$(realpath "$1")
build=$(realpath "$2")
run=$(realpath "$3")
prefix=$(realpath -m "$4")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

(cd "$(dirname "$zip")" && sha256sum --quiet -c "$(basename "$zip").sha256") || fail "the zip does not match its SHA-256"
listing=$(cmake -E tar tf "$zip")
top=$(basename "$zip" .zip)
for file in kilnpack.exe kilndat.exe README.md LICENSE LICENSE.libdeflate; do
    grep -qx "$top/$file" <<<"$listing" || fail "the zip lacks $top/$file; it holds: $listing"
done
(cd "$scratch" && cmake -E tar xf "$zip")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for program in kilnpack.exe kilndat.exe; do
    exe=$scratch/$top/$program
    [[ $(file "$exe") == *stripped* ]] || fail "the zipped $program is not stripped: $(file "$exe")"
    strings "$exe" | grep -F '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' >/dev/null ||
        fail "the zipped $program has no long-path manifest"
    characteristics=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')
    for mark in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        grep -q "$mark" <<<"$characteristics" || fail "the zipped $program lacks $mark"
    done
    symbols=$(x86_64-w64-mingw32-nm "$build/$program")
    grep -q ' T __stack_chk_fail$' <<<"$symbols" || fail "$program has no stack protector"
    shown=$("$run" "$prefix" "$exe" --version)
    [[ $shown == *" $version"* ]] || fail "the zipped $program does not run, or does not say $version: $shown"
done
unfortified=$(grep '"command": ' "$build/compile_commands.json" | grep -v -- '-D_FORTIFY_SOURCE=2 ' || true)
[[ -z $unfortified ]] || fail "sources compiled without _FORTIFY_SOURCE=2: $unfortified"
((failures == 0)) && echo "zip: $(basename "$zip"): kilnpack.exe and kilndat.exe (stripped, manifest, ASLR, DEP, stack protector, fortify), README, LICENSE, LICENSE.libdeflate; it runs"
((failures == 0))
