#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time, as many at once as there are cores:
# bash scripts/fuzz.sh [seconds per target]. A target per fuzz/<surface>_fuzz.cpp; its seeds, which stay as
# they are, in fuzz/corpus/<surface> or, for the DAT reader and verification, written by `dat_samples --seeds`
# into build/fuzz/seeds/<surface>.
# New inputs go to build/fuzz/corpus/, and an input that breaks a target to build/fuzz/. No allocation may
# exceed 64 MiB: far beyond what a target's inputs can ask for honestly.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
for surface in dat verify; do ./build/fuzz/dat_samples --seeds "build/fuzz/seeds/$surface"; done

# fuzz_one <surface> <seconds>: its output in build/fuzz/<surface>.log, and a .failed file beside it if it failed
fuzz_one() {
  local surface=$1 seconds=$2 dict=() corpora=()
  mkdir -p "build/fuzz/corpus/$surface"
  rm -f "build/fuzz/$surface.failed"
  [ -f "fuzz/$surface.dict" ] && dict=("-dict=fuzz/$surface.dict")
  for seeds in "fuzz/corpus/$surface" "build/fuzz/seeds/$surface"; do
    if [ -d "$seeds" ]; then corpora+=("$seeds"); fi
  done
  ./build/fuzz/fuzz/fuzz_"$surface" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -malloc_limit_mb=64 -print_final_stats=1 -artifact_prefix=build/fuzz/ "${dict[@]}" \
    "build/fuzz/corpus/$surface" "${corpora[@]}" >"build/fuzz/$surface.log" 2>&1 || touch "build/fuzz/$surface.failed"
}
export -f fuzz_one

surfaces=()
for target in fuzz/*_fuzz.cpp; do surfaces+=("$(basename "$target" _fuzz.cpp)"); done
echo "fuzz: ${surfaces[*]}, ${seconds}s each, $(nproc) at a time"
printf '%s\n' "${surfaces[@]}" | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one "$1" "$2"' _ {} "$seconds"

failed=0
for surface in "${surfaces[@]}"; do
  if [ -f "build/fuzz/$surface.failed" ]; then
    tail -n 40 "build/fuzz/$surface.log"
    echo "fuzz: $surface failed; the input that broke it is in build/fuzz/"
    failed=1
  else
    echo "fuzz: $surface: $(grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "build/fuzz/$surface.log" | paste -sd' ')"
  fi
done
exit "$failed"
