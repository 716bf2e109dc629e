#!/usr/bin/env bash
# The Debian package as someone gets it: its Depends name what kilnpack is linked against; unpacked
# into a scratch root it has the program, man page, completions, headers, library and CMake package;
# kilnpack runs from there, and the CMake package builds and runs a consumer.
# Usage: check_deb.sh <package.deb> <consumer project folder>
set -euo pipefail
deb=$(realpath "$1")
consumer=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
    [[ $depends == *"$library ("* ]] || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$scratch/root"
usr=$scratch/root/usr
for file in bin/kilnpack share/man/man1/kilnpack.1 share/bash-completion/completions/kilnpack \
    share/zsh/site-functions/_kilnpack share/fish/vendor_completions.d/kilnpack.fish \
    include/fernhollow-tools/options.hpp include/fernhollow-tools/errors.hpp; do
    [[ -e $usr/$file ]] || fail "the package lacks /usr/$file"
done
[[ $("$usr/bin/kilnpack" --version) == "fernhollow-tools 0.1.0" ]] || fail "the packaged kilnpack does not run"

cmake -S "$consumer" -B "$scratch/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
"$scratch/consumer/consumer" >/dev/null || fail "the consumer built against the package does not run as expected"
echo "deb: $(basename "$deb") installs, runs and builds its consumer (Depends: $depends)"
