#!/usr/bin/env bash
# The main job on a machine where nothing is installed, with apt, dpkg-query, sudo and cmake replaced by
# recorders: it asks apt for what building and running kilnpack_tests needs and for nothing else, then
# builds and runs the tests. The test command's set-up asks for the rest; where all is installed, neither
# asks for anything. Usage: setup_test.sh <source folder>
set -euo pipefail
source_dir=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A copy of the scripts, with a stand-in for the test executable that the build would make.
mkdir -p "$scratch/tree/build/dev" "$scratch/bin"
cp -r "$source_dir/scripts" "$scratch/tree/"
record=$scratch/record
for tool in apt-get cmake sudo npm; do
    printf '#!/bin/sh\necho "%s $*" >>%q\n' "$tool" "$record" >"$scratch/bin/$tool"
done
printf 'exec "$@"\n' >>"$scratch/bin/sudo"
printf '#!/bin/sh\necho "kilnpack_tests $*" >>%q\n' "$record" >"$scratch/tree/build/dev/kilnpack_tests"
installed=$scratch/installed  # what dpkg-query reports as installed: nothing, or everything
printf '#!/bin/sh\n[ -e %q ] && printf "install ok installed"\n' "$installed" >"$scratch/bin/dpkg-query"
chmod +x "$scratch"/bin/* "$scratch/tree/build/dev/kilnpack_tests"
export PATH=$scratch/bin:$PATH

# asked <script> <arguments>: what apt-get was asked to install, one package per line
asked() {
    : >"$record"
    bash "$scratch/tree/scripts/$1" "${@:2}" >/dev/null
    sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$record" | tr ' ' '\n'
}

main_job=(cmake doctest-dev g++ libcli11-dev libdeflate-dev libstb-dev ninja-build zlib1g-dev)
got=$(asked main.sh -tc=tests::cli_help_describes_positional_io | sort | paste -sd' ')
[[ $got == "${main_job[*]}" ]] || fail "the main job asked apt for [$got], expected [${main_job[*]}]"
grep -qx 'apt-get update -qq' "$record" || fail "the main job did not update apt's lists before installing"
grep -qx 'kilnpack_tests -tc=tests::cli_help_describes_positional_io' "$record" ||
    fail "the main job did not run kilnpack_tests with its arguments: $(cat "$record")"

check=$(asked setup.sh check | sort)
for package in "${main_job[@]}" clang-19 wine64 libz-mingw-w64-dev lintian devscripts zsh fish; do
    grep -qx "$package" <<<"$check" || fail "the test command's set-up does not ask for $package"
done

grep -q '^npm ci' "$record" || fail "the test command's set-up does not install the node packages"

touch "$installed"
mkdir -p "$scratch/tree/tests/viewers/node_modules/gltf-validator"
for purpose in main check; do
    asked setup.sh "$purpose" >/dev/null
    [[ ! -s $record ]] || fail "with everything installed, setup.sh $purpose still called: $(cat "$record")"
done

((failures == 0)) && echo "setup: the main job asks apt for ${main_job[*]} only"
((failures == 0))
