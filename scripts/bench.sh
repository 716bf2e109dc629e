#!/usr/bin/env bash
# Benchmarks of the front end, and the kilnpack process against /bin/true. Not part of the tests.
# Extra arguments go to the benchmark binary, e.g. --benchmark_filter=many_inputs
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
./build/bench/bench/kilnpack_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"

echo
echo "The kilnpack process against /bin/true (hyperfine, no shell, median of repeated runs):"
json=build/bench/process.json
hyperfine -N --warmup 50 --runs 1000 --export-json "$json" \
  "build/bench/kilnpack eor/portal=client_portal.dat eor/cell=client_cell_1.dat bundle.qpx --profile full" \
  "/bin/true"
awk -F': ' '/"median"/ { gsub(",", "", $2); median[++n] = $2 }
  END { printf "median kilnpack / median /bin/true = %.2f (%.0f us / %.0f us)\n",
        median[1] / median[2], median[1] * 1e6, median[2] * 1e6 }' "$json"
