#!/usr/bin/env bash
# kilnpack.exe writing to a Windows console whose code page (437) lacks the characters it shows: the
# console must still show them. Wine backs its console with this script's terminal, which shows UTF-8.
# Usage: windows_console_test.sh <wine-run.sh> <Wine prefix> <kilnpack.exe>
set -euo pipefail
run=$(realpath "$1")
prefix=$(realpath -m "$2")
exe=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch 'café.dat'

program="Z:${exe//\//\\}"
shown=$(LANG=C.UTF-8 script -qec "$run $prefix cmd /c 'chcp 437 >nul & $program café.dat 漢.qpx'" /dev/null)
failures=0
for expected in 'output: "漢.qpx"' 'input: "café.dat"'; do
    if ! grep -qF "$expected" <<<"$shown"; then
        echo "FAIL: the console does not show $expected"
        failures=$((failures + 1))
    fi
done
((failures == 0)) || { printf 'the console showed:\n%s\n' "$shown"; exit 1; }
echo "console: characters shown whatever the code page"
