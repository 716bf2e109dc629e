#!/usr/bin/env bash
# Every test: the everyday build, then the stages that guard it. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
stage() { printf '\n==== %s (at %ds)\n' "$*" $((SECONDS - started)); }

bash scripts/setup.sh check
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}  # the tests of each stage side by side

stage "format: clang-format-19"
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format-19 --dry-run -Werror

for preset in dev tsan libcxx; do
    stage "$preset: build and test"
    cmake --workflow --preset "$preset"
done

# One build serves two ends: the sanitizers, and the second set of CLI11 and doctest (dev tests the first).
stage "debian13: the asan build against Debian 13's CLI11 and doctest"
bash scripts/debian13.sh

stage "windows: cross-build, test under Wine, and the .zip"
cmake --workflow --preset windows
bash tests/package/check_zip.sh build/windows/kilnpack-*-windows-x86_64.zip build/windows cmake/wine-run.sh \
    build/windows/wine

stage "package: the Debian packages, lintian, hardening-check"
cmake --workflow --preset package
bash tests/package/check_deb.sh build/package build/package tests/consumer build/dev/dat_samples

stage "release: the static kilnpack and kilndat, hardening-check"
cmake --preset release >/dev/null
cmake --build --preset release --target kilnpack kilndat
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
for program in kilnpack kilndat; do
    bash tests/package/check_hardening.sh build/release/$program build/release
    [[ $(build/release/$program --version) == "fernhollow-tools $version" ]] || { echo "the release $program does not run"; exit 1; }
done

stage "reproducible: the packages again from a second clone, byte for byte"
bash tests/package/check_reproducible.sh .

stage "analysis: clang-tidy-19 over the clang configurations, and the Windows-only files over the Windows build"
# clang-tidy reads the clang presets' compile commands; libcxx has built and tested everything with
# clang-19 already, so neither configuration is built. The product's sources get every check of
# .clang-tidy, read a library at a time (clang-unity), and the static analyzer, which follows paths only in
# the file it is given, a file at a time (clang). The code that serves the tests (their support, the fuzz
# targets, the benchmarks) gets the checks that find faults (bugprone, performance). The doctest files
# themselves are left to the compilers' warnings, errors in every build: doctest's expansions make each
# costly to analyse and give clang-tidy little to find.
cmake --preset clang >/dev/null
cmake --preset clang-unity >/dev/null
product='src/(?!.*(_test|/tests|/tests_main)\.cpp$).*\.cpp$'
support='(tests/support/(?!doctest_)|fuzz/|bench/)[^/]*\.cpp$'
checks=-checks=-clang-analyzer-*
analyzer=-checks=-*,clang-analyzer-*
faults=-checks=-clang-analyzer-*,-modernize-*,-readability-*
# tidy <log> <build> <files, a regex> [clang-tidy arguments]
tidy() {
    local log=$1 build=$2 files=$3
    shift 3
    run-clang-tidy-19 -quiet -j "$(nproc)" -p "$build" "$@" "^$(pwd)/$files" >>"$log" 2>&1
}
# Two runs side by side, each ending on its one longest file while the other keeps the cores busy. clang
# reads the MinGW target from the compiler's name; the g++ precompiled headers are not for it.
rm -f build/clang-tidy-*.log
{
    tidy build/clang-tidy-checks.log build/clang-unity "(build/clang-unity/CMakeFiles/[^/]+/Unity/.*|$product)" \
        "$checks" &&
        tidy build/clang-tidy-checks.log build/clang "$support" "$faults" &&
        tidy build/clang-tidy-checks.log build/windows 'tests/support/.*_windows\.cpp$' "$faults" \
            -extra-arg=-Wno-ignored-gch
} &
checks_run=$!
analyzer_failed=0
{
    tidy build/clang-tidy-analyzer.log build/clang "$product" "$analyzer" &&
        tidy build/clang-tidy-analyzer.log build/windows 'src/.*_windows\.cpp$' -extra-arg=-Wno-ignored-gch
} || analyzer_failed=1
if ! wait "$checks_run" || ((analyzer_failed)); then
    cat build/clang-tidy-*.log | grep -E '(warning|error):' | sort -u
    echo "clang-tidy found the above"
    exit 1
fi
echo "clang-tidy: no finding"

stage "fuzz: libFuzzer, each target for a bounded time"
bash scripts/fuzz.sh 10

echo
echo "check: every stage passed in $((SECONDS - started))s"
