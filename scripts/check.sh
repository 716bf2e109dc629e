#!/usr/bin/env bash
# Every test: the everyday build, then the stages that guard it. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() { printf '\n==== %s\n' "$*"; }

bash scripts/setup.sh

for preset in dev asan tsan clang libcxx; do
    stage "$preset: build and test"
    cmake --workflow --preset "$preset"
done

stage "windows: cross-build, test under Wine, and the .zip"
cmake --workflow --preset windows
bash tests/package/check_zip.sh build/windows/kilnpack-*-windows-x86_64.zip cmake/wine-run.sh build/windows/wine

stage "package: the Debian package"
cmake --workflow --preset package
bash tests/package/check_deb.sh build/package/fernhollow-tools_*_amd64.deb tests/consumer

stage "format: clang-format-19"
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format-19 --dry-run -Werror

stage "analysis: clang-tidy-19 over the clang build"
run-clang-tidy-19 -p build/clang -quiet -j 2 "$(pwd)/(src|tests|fuzz|bench)/.*\.cpp" >build/clang-tidy.log 2>&1 || {
    grep -E '(warning|error):' build/clang-tidy.log | sort -u
    echo "clang-tidy found the above"
    exit 1
}
echo "clang-tidy: no finding"

stage "fuzz: libFuzzer, each target for a bounded time"
bash scripts/fuzz.sh 30

echo
echo "check: every stage passed"
