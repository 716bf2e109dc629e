#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time, as many at once as there are cores:
# bash scripts/fuzz.sh [seconds per target]. A target per folder of seeds in fuzz/corpus/, which stay as
# they are; new inputs go to build/fuzz/corpus/, and an input that breaks a target to build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# fuzz_one <surface> <seconds>: its output in build/fuzz/<surface>.log, and a .failed file beside it if it failed
fuzz_one() {
  local surface=$1 seconds=$2 dict=()
  mkdir -p "build/fuzz/corpus/$surface"
  rm -f "build/fuzz/$surface.failed"
  [ -f "fuzz/$surface.dict" ] && dict=("-dict=fuzz/$surface.dict")
  ./build/fuzz/fuzz/fuzz_"$surface" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/ "${dict[@]}" "build/fuzz/corpus/$surface" \
    "fuzz/corpus/$surface" >"build/fuzz/$surface.log" 2>&1 || touch "build/fuzz/$surface.failed"
}
export -f fuzz_one

surfaces=()
for seeds in fuzz/corpus/*/; do surfaces+=("$(basename "$seeds")"); done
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
