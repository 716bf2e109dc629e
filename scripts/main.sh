#!/usr/bin/env bash
# The main job: set up, build, and run the front end's unit tests, each reported as passed or failed.
# Arguments go to kilnpack_tests, e.g. -tc=tests::cli_help_describes_positional_io
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh main
cmake --preset dev >/dev/null
cmake --build --preset dev --target kilnpack_tests
./build/dev/kilnpack_tests "$@"
