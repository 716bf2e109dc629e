#!/usr/bin/env bash
# check_decoded.sh KILNDAT DAT_SAMPLES: what extract --decode writes, read by the second readers people
# open it with: every PNG picture by pngcheck; every glTF model by the Khronos glTF validator (no error, no
# warning) and by assimp, whose counts of meshes, vertices and triangles are the ones worked out by hand.
# The validator is npm's, installed beside this script by `npm ci` (scripts/setup.sh does).
set -euo pipefail
kilndat=$(realpath "$1")
samples=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/gltf-validator" ]; then
  echo "check_decoded: run 'npm ci' in $here first"
  # Skipped where it was not asked for; the test command asks for it, and fails without it.
  [ -n "${FERNHOLLOW_REQUIRE_VIEWERS:-}" ] && exit 1
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$samples" . >/dev/null

"$kilndat" extract textures.dat --decode --to pictures >/dev/null
"$kilndat" extract models.dat GfxObj Setup Environment --decode --with textures.dat --to models >/dev/null 2>&1 || true
"$kilndat" extract rooms.dat EnvCell --decode --with models.dat --with textures.dat --to models >/dev/null
# And what is written without what the models need: every material, part or room missing.
"$kilndat" extract models.dat GfxObj Setup Environment --decode --to bare >/dev/null 2>&1 || true
"$kilndat" extract rooms.dat EnvCell --decode --to bare >/dev/null 2>&1 || true

pngs=(pictures/*/*.png)
pngcheck -q "${pngs[@]}"
echo "check_decoded: ${#pngs[@]} PNG files pass pngcheck"

glbs=(models/*/*.glb bare/*/*.glb)
node "$here/validate.mjs" "${glbs[@]}"

# file: meshes (assimp makes one of each glTF primitive), vertices, triangles.
expected=(
  "GfxObj/0x01000001.glb 2 24 12"
  "GfxObj/0x01000002.glb 3 18 9"
  "Setup/0x02000001.glb 5 42 21"
  "Setup/0x02000002.glb 2 24 12"
  "Environment/0x0D000001.glb 1 4 2"
  "EnvCell/0x10100100.glb 6 46 23"
)
for line in "${expected[@]}"; do
  read -r file meshes vertices faces <<<"$line"
  info=$(assimp info "models/$file")
  got=$(awk '/^Meshes:/ && m == "" {m=$2} /^Vertices:/ {v=$2} /^Faces:/ {f=$2} END {print m, v, f}' <<<"$info")
  if [ "$got" != "$meshes $vertices $faces" ]; then
    echo "check_decoded: assimp reads $file as $got (meshes, vertices, faces), not $meshes $vertices $faces"
    exit 1
  fi
done
echo "check_decoded: ${#expected[@]} models read by assimp with the counts worked out by hand"
