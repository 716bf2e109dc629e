#!/usr/bin/env bash
# Every test: the everyday build, then the stages that guard it. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { printf '\n==== %s\n' "$*"; }

bash scripts/setup.sh

for preset in dev asan tsan clang; do
  stage "$preset: build and test"
  cmake --workflow --preset "$preset"
done
