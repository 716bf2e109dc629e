#!/usr/bin/env bash
# A program of this project (kilnpack, kilndat) as hardening-check sees it, and what hardening-check cannot
# see checked on what this project builds. Usage: check_hardening.sh <program> <the build folder that made it>
#
# hardening-check judges a program by the C library functions it imports and by its ELF marks. Three of
# its verdicts cannot be "yes" here, for reasons outside this project; each is checked another way:
# - Control flow integrity: the linker marks a program only when every object in it is marked, and
#   Debian 12's C library start-up objects (Scrt1.o, crti.o, crtn.o; libc.a for a static program) are
#   not. Every object of this project must be marked (IBT and SHSTK).
# - Fortify: the C++ standard library copies through __builtin_memcpy, which _FORTIFY_SOURCE does not
#   wrap, and the programs make no other fortifiable call, so only unprotected functions can show. Every
#   source of this project must be compiled with _FORTIFY_SOURCE=2 and optimisation.
# - A static program imports nothing, so its stack protector and PIE do not show: the stack protector is
#   checked in this project's objects, PIE by the program's ELF type.
set -euo pipefail
program=$1
build=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

skip=(--nocfprotection --nofortify)
segments=$(readelf -lW "$program")
if grep -q 'INTERP' <<<"$segments"; then
    kind=dynamic
else
    kind=static
    skip+=(--nostackprotector)
    grep -qE 'file type is DYN' <<<"$segments" || fail "$program is static but not a PIE"
    grep -q 'DYNAMIC' <<<"$segments" || fail "$program is static but does not relocate itself"
fi
report=$(hardening-check "${skip[@]}" "$program") || fail "hardening-check finds $program wanting"
echo "$report"

# This project's objects: the libraries, and the program's entry point gathered into an archive of its own
# (hardening-check reads archives, not single objects).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
name=$(basename "$program")
find "$build/CMakeFiles/$name.dir" -name '*.o' -exec ar rcs "$scratch/entry.a" {} +
objects=("$build"/libfernhollow-tools.a "$build"/libfernhollow-dat.a "$scratch/entry.a")
case $name in
    kilnpack) objects+=("$build"/libfernhollow-kilnpack.a) ;;
    kilndat) objects+=("$build"/libkilndat_program.a) ;;
esac
own=$(hardening-check --nopie --norelro --nobindnow --nofortify "${objects[@]}") || {
    echo "$own"
    fail "this project's objects lack the stack protector or control-flow marks"
}
# One compile command per line; each must define _FORTIFY_SOURCE=2 and optimise.
unfortified=$(grep '"command": ' "$build/compile_commands.json" |
    grep -vE -- '-O[23s] .*-D_FORTIFY_SOURCE=2 |-D_FORTIFY_SOURCE=2 .*-O[23s] ' || true)
[[ -z $unfortified ]] || fail "sources compiled without _FORTIFY_SOURCE=2 at -O2 or more: $unfortified"

((failures == 0)) && echo "hardening: $program ($kind) and the objects of this project it is made of: every check passed"
((failures == 0))
