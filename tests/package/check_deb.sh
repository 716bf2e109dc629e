#!/usr/bin/env bash
# The two Debian packages as a distribution and their users get them: each beside its SHA-256, lintian
# finding no error and no warning, their control fields, what each holds, kilnpack and kilndat stripped and
# hardened; unpacked into a scratch root, both run (kilndat on an archive), and consumers build against the -dev package: through its
# CMake package (the tool library's user as C++20, an engine behind the front end, a reader of archives),
# and through pkg-config (the tool library's user as C++20, the reader as C++23).
# Usage: check_deb.sh <folder holding the packages> <the build folder that made them> <consumer project>
#        <dat_samples, which writes the archives the engine is run on>
set -euo pipefail
packages=$(realpath "$1")
build=$(realpath "$2")
consumer=$(realpath "$3")
samples=$(realpath "$4")
here=$(dirname "$(realpath "$0")")
scratch=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

program=$(echo "$packages"/kilnpack_*_amd64.deb)
dev=$(echo "$packages"/libfernhollow-tools-dev_*_amd64.deb)
for deb in "$program" "$dev"; do
    [[ -f $deb ]] || { echo "FAIL: no package $deb"; exit 1; }
    (cd "$packages" && sha256sum --quiet -c "$(basename "$deb").sha256") || fail "$(basename "$deb") does not match its SHA-256"
done

# lintian, the longest check and on one core, beside the others: informational tags are fine, errors and
# warnings are not.
lintian --no-tag-display-limit "$program" "$dev" >"$scratch/lintian" 2>&1 &
lintian_run=$!

# field <package> <field> <expected>
field() {
    local got
    # Its first line, cut here: head would close the pipe on dpkg-deb, which pipefail then reports.
    got=$(dpkg-deb -f "$1" "$2")
    got=${got%%$'\n'*}
    [[ $got == "$3" ]] || fail "$(basename "$1") $2: expected [$3], got [$got]"
}
field "$program" Section utils
field "$program" Description "DAT to QPX converter front end, and a DAT archive inspector"
field "$dev" Section libdevel
field "$dev" Description "tool library of the DAT to QPX converter: request, errors, DAT reader"
for deb in "$program" "$dev"; do
    [[ $(dpkg-deb -f "$deb" Maintainer) == *' <'*@*'>' ]] || fail "$(basename "$deb"): Maintainer without an address"
done
depends=$(dpkg-deb -f "$program" Depends)
for library in libc6 libstdc++6; do
    [[ $depends == *"$library ("* ]] || fail "kilnpack's Depends lacks $library: $depends"
done
[[ $(dpkg-deb -f "$dev" Depends) == "zlib1g-dev" ]] ||
    fail "the -dev package should depend on zlib1g-dev alone: $(dpkg-deb -f "$dev" Depends)"
[[ $depends == *"zlib1g ("* ]] || fail "kilnpack's Depends lacks zlib1g: $depends"
[[ $depends == *"libdeflate0 ("* ]] || fail "kilnpack's Depends lacks libdeflate0 (kilndat's PNG compressor): $depends"

# Each package holds its own files, and none of the other's.
mkdir -p "$scratch/program" "$scratch/dev" "$scratch/root"
dpkg-deb -x "$program" "$scratch/program"
dpkg-deb -x "$dev" "$scratch/dev"
for tool in kilnpack kilndat; do
    for file in bin/$tool share/man/man1/$tool.1.gz share/bash-completion/completions/$tool \
        share/zsh/site-functions/_$tool share/fish/vendor_completions.d/$tool.fish; do
        [[ -f $scratch/program/usr/$file ]] || fail "kilnpack lacks /usr/$file"
    done
done
for file in share/doc/kilnpack/copyright share/doc/kilnpack/changelog.gz share/doc/kilnpack/README.md; do
    [[ -f $scratch/program/usr/$file ]] || fail "kilnpack lacks /usr/$file"
done
for file in include/fernhollow-tools/options.hpp include/fernhollow-tools/errors.hpp \
    include/fernhollow-tools/kilnpack.hpp include/fernhollow-tools/dat.hpp include/fernhollow-tools/dat_types.hpp \
    include/fernhollow-tools/dat_verify.hpp include/fernhollow-tools/dat_compare.hpp \
    include/fernhollow-tools/dat_contents.hpp lib/x86_64-linux-gnu/libfernhollow-tools.a \
    lib/x86_64-linux-gnu/libfernhollow-dat.a lib/x86_64-linux-gnu/libfernhollow-contents.a \
    lib/x86_64-linux-gnu/libfernhollow-kilnpack.a lib/x86_64-linux-gnu/pkgconfig/fernhollow-tools.pc \
    lib/x86_64-linux-gnu/pkgconfig/fernhollow-dat.pc lib/x86_64-linux-gnu/pkgconfig/fernhollow-contents.pc \
    lib/x86_64-linux-gnu/cmake/fernhollow-tools/fernhollow-tools-config.cmake \
    share/doc/libfernhollow-tools-dev/copyright share/doc/libfernhollow-tools-dev/changelog.gz; do
    [[ -f $scratch/dev/usr/$file ]] || fail "libfernhollow-tools-dev lacks /usr/$file"
done
[[ ! -e $scratch/program/usr/include && ! -e $scratch/program/usr/lib ]] || fail "kilnpack holds development files"
[[ ! -e $scratch/dev/usr/bin ]] || fail "libfernhollow-tools-dev holds programs"
for tool in kilnpack kilndat; do
    [[ $(file "$scratch/program/usr/bin/$tool") == *', stripped'* ]] || fail "the packaged $tool is not stripped"
    bash "$here/check_hardening.sh" "$scratch/program/usr/bin/$tool" "$build" >"$scratch/hardening" ||
        fail "the packaged $tool is not hardened: $(cat "$scratch/hardening")"
done

# Both unpacked into one root, as installed together.
dpkg-deb -x "$program" "$scratch/root"
dpkg-deb -x "$dev" "$scratch/root"
usr=$scratch/root/usr
version=$(dpkg-deb -f "$program" Version)
for tool in kilnpack kilndat; do
    [[ $("$usr/bin/$tool" --version) == *" $version" ]] ||
        fail "the packaged $tool does not run, or does not say the package's version $version"
done
cmake -S "$consumer" -B "$scratch/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$usr" -DFERNHOLLOW_TOOLS_VERSION="$version" \
    >/dev/null
cmake --build "$scratch/consumer" >/dev/null
"$scratch/consumer/consumer" >/dev/null || fail "the consumer built through the CMake package does not run as expected"
"$samples" "$scratch"
engine=$(cd "$scratch" && "$scratch/consumer/engine" portal.dat out.qpx) ||
    fail "the engine behind the packaged front end fails"
[[ $engine == "engine: 1 input(s) into out.qpx as Full" ]] || fail "the engine behind the packaged front end says: $engine"
export PKG_CONFIG_PATH=$usr/lib/x86_64-linux-gnu/pkgconfig
read -ra pc_flags <<<"$(pkg-config --cflags --libs fernhollow-tools)"
g++ -std=c++20 "$consumer/main.cpp" "${pc_flags[@]}" -o "$scratch/consumer-pkg-config"
"$scratch/consumer-pkg-config" >/dev/null || fail "the consumer built through pkg-config does not run as expected"
read -ra dat_flags <<<"$(pkg-config --cflags --libs fernhollow-dat)"
g++ -std=c++23 "$consumer/reader.cpp" "${dat_flags[@]}" -o "$scratch/reader-pkg-config"
for reader in "$scratch/consumer/reader" "$scratch/reader-pkg-config"; do
    read=$(cd "$scratch" && "$reader" client_cell_1.dat) || fail "$reader fails on an archive"
    [[ $read == "cell: 9 files, 3421 bytes, iteration 982" ]] || fail "$reader reads: $read"
done
verified=$("$usr/bin/kilndat" verify --quiet "$scratch/client_cell_1.dat") || fail "the packaged kilndat finds fault: $verified"
[[ $verified == *"client_cell_1.dat: 9 files read, 0 damaged; 0 faults, 0 warnings" ]] || fail "the packaged kilndat verify says: $verified"

wait "$lintian_run" || true
findings=$(grep -E '^[EW]: ' "$scratch/lintian" || true)
[[ -z $findings ]] || fail "lintian: $findings"

((failures == 0)) && echo "deb: $(basename "$program") and $(basename "$dev"): lintian-clean, hardened, stripped; kilnpack and kilndat run, the consumers build both ways"
((failures == 0))
