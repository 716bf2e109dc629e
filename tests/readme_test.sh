#!/usr/bin/env bash
# The README's sessions (```console blocks) run as shown: each "$ " line runs in a scratch folder with
# kilnpack on PATH, and what it prints on both streams must be the lines that follow it. The folder holds
# the archives that dat_samples writes, as the session says it holds the client's.
# Usage: readme_test.sh <README.md> <folder holding kilnpack> <dat_samples>
set -euo pipefail
readme=$(realpath "$1")
export PATH="$(realpath "$2"):$PATH"
samples=$(realpath "$3")
unset CLICOLOR_FORCE  # the session shows plain text; only a forced colour would reach a file
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

awk '/^```console$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$readme" >"$scratch/expected"
[[ -s $scratch/expected ]] || { echo "FAIL: no session in $readme"; exit 1; }

# Each command echoes its own line, then runs with the previous command's status in $?.
{
    echo 'status=0'
    while IFS= read -r line; do
        [[ $line == '$ '* ]] || continue
        printf 'printf "%%s\\n" %q\n' "$line"
        printf '(exit $status); %s 2>&1; status=$?\n' "${line#\$ }"
    done <"$scratch/expected"
} >"$scratch/session.sh"

mkdir "$scratch/work"
"$samples" "$scratch/work"
(cd "$scratch/work" && LC_ALL=C bash "$scratch/session.sh" >"$scratch/shown")
if ! diff -u "$scratch/expected" "$scratch/shown"; then
    echo "FAIL: the README session above does not run as shown (- README, + what ran)"
    exit 1
fi
echo "README session: runs as shown"
