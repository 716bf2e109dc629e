#!/usr/bin/env bash
# setup.sh [main|check]: installs from Debian's packages what that purpose needs, skipping what is there.
#   main   building and running kilnpack_tests (the main job)
#   check  everything the test command runs (the default)
set -euo pipefail
purpose=${1:-check}

main=(
  cmake ninja-build g++                     # the everyday build
  libcli11-dev doctest-dev                  # the parser, the test harness
  zlib1g-dev                                # the DAT reader inflates compressed files
  libstb-dev libdeflate-dev                 # kilndat writes PNG pictures, deflated by libdeflate
)
check=(
  "${main[@]}"
  bash-completion zsh fish groff-base       # the shells whose completions are tested; the man page's renderer
  clang-19 clang-tidy-19 clang-format-19    # second compiler, analysis, format check
  libclang-rt-19-dev                        # libFuzzer and clang's sanitizer runtimes
  libbenchmark-dev hyperfine time           # benchmarks, and their peak memory
  python3-pil pngcheck                      # Pillow, what kilndat's pictures are measured against; a PNG checker
  assimp-utils                              # a second reader of kilndat's glTF models
  g++-mingw-w64-x86-64-posix wine64         # the Windows build, and running its tests
  libz-mingw-w64-dev                        # zlib for the Windows build (libdeflate: built below)
  libc++-19-dev libc++abi-19-dev            # the libc++ build (the standard library of macOS)
  dpkg-dev lintian devscripts pkg-config file  # the Debian packages: Depends, checked as Debian checks them
  debian-archive-keyring                    # the Debian 13 build's parser and harness, fetched and verified
)
case $purpose in
  main) packages=("${main[@]}") ;;
  check) packages=("${check[@]}") ;;
  *) echo "usage: setup.sh [main|check]" >&2; exit 2 ;;
esac

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Khronos glTF validator and three.js, from npm's registry at the versions (and hashes) the lock file
# pins: node runs them on kilndat's models.
viewers=$(dirname "$0")/../tests/viewers
if [ "$purpose" = check ] && [ ! -d "$viewers/node_modules/gltf-validator" ]; then
  echo "setup: installing tests/viewers' node packages"
  npm ci --prefix "$viewers" --no-audit --no-fund --loglevel=error >/dev/null
fi
