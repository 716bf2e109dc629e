#!/usr/bin/env bash
# The asan build (ASan + UBSan) against Debian 13's CLI11 and doctest: both packages fetched from Debian 13
# (signature checked against Debian's archive key), unpacked into the build folder, installed nowhere; then
# the `debian13` workflow, and a check that no header of the system's own CLI11 or doctest went into it.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=trixie
build=build/debian13
deps=$PWD/$build/deps
apt=$PWD/$build/apt

if [ ! -f "$deps/usr/share/cmake/CLI11/CLI11Config.cmake" ] || [ ! -f "$deps/usr/lib/cmake/doctest/doctestConfig.cmake" ]; then
  rm -rf "$apt" "$deps"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$apt/debs" "$deps"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-$suite-stable.gpg] http://deb.debian.org/debian $suite main" \
    >"$apt/sources.list"
  # Only this list, in folders of this build: the machine's own sources and package lists stay as they are.
  options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
           -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1 -qq)
  apt-get "${options[@]}" update
  # As root, apt says that it downloads into a folder its sandbox user cannot write to; it still checks.
  (cd "$apt/debs" && apt-get "${options[@]}" download libcli11-dev doctest-dev 2>&1) |
    { grep -v '^W: Download is performed unsandboxed' || true; }
  for deb in "$apt"/debs/*.deb; do
    dpkg-deb -x "$deb" "$deps"
    echo "debian13: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"
  done
fi

cmake --workflow --preset debian13

# Every header of the parser and the harness that a source read came from the unpacked packages.
seen=$(ninja -C "$build" -t deps | grep -E '^ +/usr/include/(CLI|doctest)/' | sort -u || true)
if [ -n "$seen" ]; then
  echo "debian13: the build read the system's own headers:"
  echo "$seen"
  exit 1
fi
used=$(ninja -C "$build" -t deps | grep -cE "^ +$deps/usr/include/(CLI|doctest)/" || true)
[ "$used" -gt 0 ] || { echo "debian13: no header of the unpacked packages was read"; exit 1; }
echo "debian13: every CLI11 and doctest header came from Debian 13's packages"
