#!/usr/bin/env bash
# kilnpack.exe writing to a Windows console whose code page (437) lacks the characters it shows: the
# console must still show them. Wine backs its console with this script's terminal, which shows UTF-8.
# Then colour in the console: an error in colour where the console takes virtual-terminal sequences (as
# Wine's does; Windows consoles that refuse them, which Wine cannot stand in for, get plain text) and
# TERM is unset, as in a Windows console; plain text with NO_COLOR or TERM=dumb.
# Usage: windows_console_test.sh <wine-run.sh> <Wine prefix> <kilnpack.exe> <dat_samples.exe>
set -euo pipefail
run=$(realpath "$1")
prefix=$(realpath -m "$2")
exe=$(realpath "$3")
samples=$(realpath "$4")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$run" "$prefix" "$samples" . >/dev/null
mv portal.dat 'café.dat'

program="Z:${exe//\//\\}"
# console <environment...> -- <cmd.exe command>: what the console shows
console() {
    local settings=()
    while [[ $1 != -- ]]; do settings+=("$1"); shift; done
    env -u NO_COLOR -u CLICOLOR_FORCE -u CLICOLOR -u TERM LANG=C.UTF-8 "${settings[@]}" \
        script -qec "$run $prefix cmd /c '$2'" /dev/null
}
shown=$(console -- "chcp 437 >nul & $program café.dat 漢.qpx")
failures=0
for expected in 'output: "漢.qpx"' 'input: "café.dat"'; do
    if ! grep -qF "$expected" <<<"$shown"; then
        echo "FAIL: the console does not show $expected"
        failures=$((failures + 1))
    fi
done
((failures == 0)) || { printf 'the console showed:\n%s\n' "$shown"; exit 1; }

red_error=$'\e[1;31merror:\e[0m unexpected argument \e[33m"--pofile"\e[0m found'
coloured=$(console -- "$program --pofile a.dat b.qpx" || true)  # kilnpack refuses it, status 2
grep -qF "$red_error" <<<"$coloured" || { printf 'FAIL: no colour in the console:\n%s\n' "$coloured"; exit 1; }
for setting in NO_COLOR=1 TERM=dumb; do
    plain=$(console "$setting" -- "$program --pofile a.dat b.qpx" || true)
    if grep -qF $'\e[1;31m' <<<"$plain" || ! grep -qF 'error: unexpected argument "--pofile" found' <<<"$plain"; then
        printf 'FAIL: with %s the console shows:\n%s\n' "$setting" "$plain"
        exit 1
    fi
done
echo "console: characters shown whatever the code page; colour where the console takes it, as the environment says"
