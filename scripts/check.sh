#!/usr/bin/env bash
# Every test: the everyday build, then the stages that guard it. Stops at the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
stage() { printf '\n==== %s (at %ds)\n' "$*" $((SECONDS - started)); }

bash scripts/setup.sh check
bash scripts/mingw_deps.sh
export FERNHOLLOW_REQUIRE_VIEWERS=1  # the second readers of decoded files run, not skipped
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}  # the tests of each stage side by side
# A compile per core: ninja's default of two more only makes the compiles fight over the caches.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

stage "format: clang-format-19"
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format-19 --dry-run -Werror

# `dev` is not built here: g++ builds and tests everything under the sanitizers (debian13) and for Windows,
# and clang against Debian 12's CLI11 and doctest (libcxx); its plain build would only add minutes.
# One build serves two ends: the sanitizers, and the second set of CLI11 and doctest (libcxx tests the first).
stage "debian13: the asan build against Debian 13's CLI11 and doctest"
bash scripts/debian13.sh

for preset in tsan libcxx; do
    stage "$preset: build and test"
    cmake --workflow --preset "$preset"
done

stage "windows: cross-build, test under Wine, and the .zip"
cmake --workflow --preset windows
bash tests/package/check_zip.sh build/windows/kilnpack-*-windows-x86_64.zip build/windows cmake/wine-run.sh \
    build/windows/wine
bash tests/package/check_same_pictures.sh build/libcxx/kilndat build/windows/kilndat.exe cmake/wine-run.sh \
    build/windows/wine build/libcxx/dat_samples

stage "package: the Debian packages, lintian, hardening-check"
cmake --workflow --preset package
bash tests/package/check_deb.sh build/package build/package tests/consumer build/libcxx/dat_samples

stage "release: the static kilnpack and kilndat, hardening-check"
cmake --preset release >/dev/null
cmake --build --preset release --target kilnpack kilndat
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
for program in kilnpack kilndat; do
    bash tests/package/check_hardening.sh build/release/$program build/release
    [[ $(build/release/$program --version) == *" $version" ]] || { echo "the release $program does not run"; exit 1; }
done

stage "reproducible: the packages again from a second clone, byte for byte"
bash tests/package/check_reproducible.sh .

stage "analysis: clang-tidy-19 over the clang configurations, and the Windows-only files over the Windows build"
cmake --preset clang >/dev/null
cmake --preset clang-unity >/dev/null
python3 scripts/clang_tidy.py

stage "fuzz: libFuzzer, each target for a bounded time"
bash scripts/fuzz.sh 10

echo
echo "check: every stage passed in $((SECONDS - started))s"
