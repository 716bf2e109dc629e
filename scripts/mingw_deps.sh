#!/usr/bin/env bash
# mingw_deps.sh: the libraries the Windows build needs that Debian packages for Linux alone, built with the
# MinGW-w64 compiler from Debian's own source package of the version it ships for Linux (fetched from
# Debian's archive, its index's signature checked against Debian's key) into MinGW's local folder, once:
# libdeflate. Run by the test command after its set-up (scripts/setup.sh check, which installs the compiler
# and libdeflate-dev).
set -euo pipefail

mingw=/usr/local/x86_64-w64-mingw32
version=$(dpkg-query -W -f='${Version}' libdeflate-dev)
[ "$(cat "$mingw/share/libdeflate.version" 2>/dev/null)" = "$version" ] && exit 0

echo "mingw_deps: building libdeflate $version for MinGW-w64 from Debian's source package"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
apt=$work/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-$codename-stable.gpg] http://deb.debian.org/debian" \
  "$codename main" >"$apt/sources.list"
# Only this list, in folders of this run: the machine's own sources and package lists stay as they are. As
# root, apt says that it downloads into a folder its sandbox user cannot write to; it still checks.
options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1 -qq)
unsandboxed() { grep -v '^W: Download is performed unsandboxed' || true; }
apt-get "${options[@]}" update 2>&1 | unsandboxed
(cd "$work" && apt-get "${options[@]}" source --download-only "libdeflate=$version" 2>&1) | unsandboxed
# apt checked each file against the signed index; the package's own signature needs a keyring not installed.
dpkg-source --no-check -x "$work"/libdeflate_*.dsc "$work/source" >/dev/null
make -C "$work/source" -s -j"$(nproc)" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
  libdeflatestatic.lib >/dev/null
"${sudo[@]}" install -D -m 644 "$work/source/libdeflatestatic.lib" "$mingw/lib/libdeflate.a"
"${sudo[@]}" install -D -m 644 "$work/source/libdeflate.h" "$mingw/include/libdeflate.h"
"${sudo[@]}" install -D -m 644 "$work/source/COPYING" "$mingw/share/doc/libdeflate/COPYING"
echo "$version" >"$work/version"
"${sudo[@]}" install -D -m 644 "$work/version" "$mingw/share/libdeflate.version"
