#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time: bash scripts/fuzz.sh [seconds per target]
# New inputs go to build/fuzz/corpus/; the seeds in fuzz/corpus/ stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

for surface in landblock input_arg escape utf8 command_line; do
  echo "fuzz: $surface for ${seconds}s"
  work=build/fuzz/corpus/$surface
  mkdir -p "$work"
  dict=()
  [ -f "fuzz/$surface.dict" ] && dict=("-dict=fuzz/$surface.dict")
  log=build/fuzz/$surface.log
  if ! ./build/fuzz/fuzz/fuzz_"$surface" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix=build/fuzz/ "${dict[@]}" "$work" "fuzz/corpus/$surface" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: $surface failed; the input that broke it is in build/fuzz/"
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
done
