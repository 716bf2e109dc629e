#!/usr/bin/env bash
# model_picture.sh [OUT.png]: the README's picture of one exported model as a browser draws it: the samples'
# Setup of three parts, written by kilndat extract --decode, loaded by three.js's glTF loader in headless
# Chromium (Debian's package; three.js from npm, as tests/viewers' lock file pins it) and its page saved.
# Builds the dev preset's kilndat and dat_samples if they are not there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "${1:-docs/model.png}")
bash scripts/setup.sh check
command -v chromium >/dev/null || {
  sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends chromium >/dev/null
}
[ -x build/dev/kilndat ] && [ -x build/dev/dat_samples ] || { cmake --preset dev >/dev/null; cmake --build build/dev --target kilndat dat_samples; }

page=$(mktemp -d)
trap 'rm -rf "$page"' EXIT
(cd "$page" && "$root/build/dev/dat_samples" . >/dev/null &&
  "$root/build/dev/kilndat" extract models.dat 0x02000001 --decode --with textures.dat --to . >/dev/null)
ln -s "$root/tests/viewers/node_modules/three" "$page/three"
cat >"$page/index.html" <<'HTML'
<!doctype html>
<html><head><meta charset="utf-8"><style>html,body{margin:0;background:#20242b}</style>
<script type="importmap">{"imports": {"three": "./three/build/three.module.js", "three/addons/": "./three/examples/jsm/"}}</script>
</head><body>
<script type="module">
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
const width = 960, height = 540;
const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
renderer.setSize(width, height);
renderer.setClearColor(0x20242b);
document.body.appendChild(renderer.domElement);
const scene = new THREE.Scene();
scene.add(new THREE.HemisphereLight(0xffffff, 0x404050, 2.0));
const sun = new THREE.DirectionalLight(0xffffff, 2.0);
sun.position.set(4, 8, 6);
scene.add(sun);
const camera = new THREE.PerspectiveCamera(40, width / height, 0.1, 100);
const grid = new THREE.GridHelper(12, 12, 0x667788, 0x3a4048);
scene.add(grid);
const bytes = await (await fetch('Setup/0x02000001.glb')).arrayBuffer();
new GLTFLoader().parse(bytes, '', (gltf) => {
  scene.add(gltf.scene);
  const box = new THREE.Box3().setFromObject(gltf.scene);
  const centre = box.getCenter(new THREE.Vector3());
  camera.position.set(centre.x + 5, centre.y + 4, centre.z + 7);
  camera.lookAt(centre);
  renderer.render(scene, camera);
  document.title = 'drawn';
}, (error) => { document.title = 'failed: ' + error; });
</script></body></html>
HTML
# Served from the folder itself: a module script is not loaded from file://.
port=$((20000 + RANDOM % 20000))
(cd "$page" && exec python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$page"' EXIT
for _ in $(seq 50); do curl -s "http://127.0.0.1:$port/" >/dev/null 2>&1 && break; sleep 0.1; done
mkdir -p "$(dirname "$out")"
chromium --headless=new --no-sandbox --disable-gpu-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader \
  --hide-scrollbars --window-size=960,540 --virtual-time-budget=10000 --screenshot="$out" \
  "http://127.0.0.1:$port/index.html" 2>/dev/null
echo "model_picture: $out"
