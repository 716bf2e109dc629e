#!/usr/bin/env bash
# kilndat extract interrupted while it writes, on a terminal's Ctrl+C (SIGINT, which Wine delivers to a
# Windows program as its console's Ctrl+C) and, on POSIX systems, SIGTERM: every file it leaves is whole
# under its own name, and no file of its own naming is left.
# Usage: interrupt_test.sh <kilndat> <dat_samples> [<wine-run.sh> <Wine prefix>]
set -euo pipefail
set -m  # job control: a program started in the background takes SIGINT, as it would from a terminal
kilndat=$(realpath "$1")
samples=$(realpath "$2")
runner=()
signals=(INT TERM)
if (($# == 4)); then
    runner=("$(realpath "$3")" "$(realpath -m "$4")")
    # Wine ends a program on SIGTERM as TerminateProcess would, which nothing can hold back: see the README.
    signals=(INT)
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"${runner[@]}" "$samples" --many . >/dev/null

failures=0
for signal in "${signals[@]}"; do
    before=$failures
    rm -rf out
    "${runner[@]}" "$kilndat" extract many.dat Texture --decode --to out >/dev/null 2>&1 &
    pid=$!
    # Once some files are written, and well before all 4,000 are.
    for _ in $(seq 1 400); do
        written=$( (find out -name '0x*.png' 2>/dev/null || true) | wc -l)
        if ((written >= 50)); then break; fi
        sleep 0.02
    done
    kill -"$signal" "$pid"
    wait "$pid" || true
    written=$(find out -name '0x*.png' | wc -l)
    if ((written >= 4000)); then
        echo "FAIL ($signal): the extraction ended before it was interrupted"
        failures=$((failures + 1))
    fi
    left=$(find out -type f ! -name '0x*.png' | head -n 5)
    if [[ -n $left ]]; then
        echo "FAIL ($signal): files left that are not the extraction's own: $left"
        failures=$((failures + 1))
    fi
    # Each picture whole: it ends with its IEND chunk.
    for file in out/Texture/*.png; do
        if [[ $(tail -c 8 "$file" | od -An -tx1 | tr -d ' \n') != 49454e44ae426082 ]]; then
            echo "FAIL ($signal): $file is not whole"
            failures=$((failures + 1))
            break
        fi
    done
    ((failures > before)) || echo "$signal: $written files written, each whole, nothing else left"
done
((failures == 0))
