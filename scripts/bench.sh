#!/usr/bin/env bash
# Benchmarks, not part of the tests: the front end's own (parsing, help, long input lists); the DAT reader
# beside the floor of each thing it does, as ratios; then, with hyperfine, the kilnpack process against
# /bin/true on small archives, kilnpack over archives the size of the client's beside cat of the same
# files, and kilndat's verify, compare and extract beside cat and tar of the same bytes, its pictures beside
# Pillow's, its models beside their textures and a copy of the files. Every archive is written by the tests' writer into a scratch folder, removed at the end.
# Extra arguments go to both benchmark binaries, e.g. --benchmark_filter=walk
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
root=$(pwd)
build=$root/build/bench
repeated=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
"$build/bench/kilnpack_bench" "${repeated[@]}" "$@"
"$build/bench/dat_bench" "${repeated[@]}" "$@"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# ratio <hyperfine JSON> <text>: the first command's median over the second's
ratio() {
  awk -F': ' -v what="$2" '/"median"/ { gsub(",", "", $2); median[++n] = $2 }
    END { printf "%s: %.2f (%.1f ms / %.1f ms)\n", what, median[1] / median[2], median[1] * 1e3, median[2] * 1e3 }' "$1"
}

echo
echo "The kilnpack process against /bin/true, on the small archives of the README's session (hyperfine, no shell):"
"$build/dat_samples" .
hyperfine -N --warmup 50 --runs 1000 --export-json startup.json \
  "$build/kilnpack eor/portal=client_portal.dat eor/cell=client_cell_1.dat bundle.qpx --profile full" "/bin/true"
ratio startup.json "median kilnpack / median /bin/true"

echo
echo "kilnpack over a portal-sized and a cell-sized archive beside cat of the same two files:"
"$build/dat_samples" --large large
hyperfine -N --warmup 3 --runs 20 --export-json large.json \
  "$build/kilnpack large/client_portal.dat large/client_cell_1.dat out.qpx" \
  "cat large/client_portal.dat large/client_cell_1.dat"
ratio large.json "median kilnpack / median cat"

echo
echo "kilndat beside the floor of what it reads and writes (page cache warm; each a ratio of medians):"
for archive in client_portal client_cell_1; do
  hyperfine -N --warmup 2 --runs 10 --export-json verify.json \
    "$build/kilndat verify --quiet large/$archive.dat" "cat large/$archive.dat"
  ratio verify.json "verify $archive / cat"
done
hyperfine -N --warmup 2 --runs 10 --export-json verify1.json \
  "$build/kilndat verify --quiet --jobs 1 large/client_portal_compressed.dat" \
  "$build/kilndat verify --quiet --jobs 2 large/client_portal_compressed.dat"
ratio verify1.json "verify of an archive whose files are all compressed, on 1 thread / on 2"
hyperfine -N --warmup 1 --runs 10 --export-json compare.json \
  "$build/kilndat compare large/client_portal.dat large/client_portal_relaid.dat" \
  "cat large/client_portal.dat large/client_portal_relaid.dat"
ratio compare.json "compare of two layouts / cat of both"
"$build/kilndat" extract large/client_portal.dat --to files >/dev/null
tar -cf files.tar -C files .
hyperfine --warmup 1 --runs 5 --export-json extract.json \
  --prepare 'rm -rf extracted tarred && mkdir tarred' \
  "$build/kilndat extract large/client_portal.dat --to extracted" "tar -xf files.tar -C tarred"
ratio extract.json "extract / tar -x"

echo
echo "kilndat extract --decode of 20,000 textures in ten formats beside Pillow decoding the same records and"
echo "writing the same pictures at its defaults, in one process (Debian's python3-pil), both held to one CPU:"
one_cpu=(taskset -c 0)
two_cpus=(taskset -c 0,1)
"$build/kilndat" extract large/client_textures.dat Texture Palette --to records >/dev/null
hyperfine --warmup 1 --runs 3 --export-json decode.json --prepare 'rm -rf decoded' --prepare 'rm -rf pillow' \
  "${one_cpu[*]} $build/kilndat extract large/client_textures.dat Texture --decode --to decoded" \
  "${one_cpu[*]} /usr/bin/python3 $root/bench/pillow_textures.py encode records pillow"
ratio decode.json "extract --decode / Pillow, each on one CPU"
/usr/bin/python3 "$root/bench/pillow_textures.py" compare decoded/Texture pillow
hyperfine --warmup 1 --runs 3 --export-json cpus.json --prepare 'rm -rf decoded' \
  "${one_cpu[*]} $build/kilndat extract large/client_textures.dat Texture --decode --to decoded" \
  "${two_cpus[*]} $build/kilndat extract large/client_textures.dat Texture --decode --to decoded"
ratio cpus.json "extract --decode on one CPU / on two (its speed-up)"
# The most anonymous memory (heap, stacks: not the archive's mapped pages) the process held at once, sampled.
anonymous_peak() {
  "$@" >/dev/null & local pid=$! most=0 now
  while now=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) && [ -n "$now" ]; do
    ((now > most)) && most=$now
    sleep 0.01
  done
  wait "$pid"
  echo "$most"
}
rm -rf decoded && echo "most anonymous memory (kB), 2,000 textures: $(anonymous_peak \
  "${two_cpus[@]}" "$build/kilndat" extract large/client_textures.dat 0x06000000-0x060007CF --decode --to decoded)"
rm -rf decoded && echo "most anonymous memory (kB), all 20,000: $(anonymous_peak \
  "${two_cpus[@]}" "$build/kilndat" extract large/client_textures.dat Texture --decode --to decoded)"

echo
echo "kilndat extract --decode of 10,000 GfxObjs and 2,000 Setups whose surfaces share 500 textures, beside"
echo "extract --decode of those textures (each once) and cp -r of the models it wrote (the bytes any writer of"
echo "them writes), on the same cores:"
rm -rf models && "$build/kilndat" extract large/client_models.dat GfxObj Setup --decode --to models >/dev/null
hyperfine --warmup 1 --runs 5 --export-json models.json --prepare 'rm -rf glb copy textures' \
  "$build/kilndat extract large/client_models.dat GfxObj Setup --decode --to glb" \
  "$build/kilndat extract large/client_models.dat Texture --decode --to textures && cp -r models copy"
ratio models.json "extract --decode of the models / the textures' and cp -r of the models"
rm -rf glb && echo "most anonymous memory (kB), 1,000 GfxObjs and 200 Setups: $(anonymous_peak \
  "$build/kilndat" extract large/client_models.dat 0x01000000-0x010003E7 0x02000000-0x020000C7 --decode --to glb)"
rm -rf glb && echo "most anonymous memory (kB), all 12,000: $(anonymous_peak \
  "$build/kilndat" extract large/client_models.dat GfxObj Setup --decode --to glb)"

echo
echo "kilndat map of a cell archive of the whole world (65,025 landblocks) beside list of the same archive:"
"${two_cpus[@]}" hyperfine -N --warmup 2 --runs 10 --export-json map.json \
  "$build/kilndat map large/client_world.dat --to world.png --force" "$build/kilndat list large/client_world.dat"
ratio map.json "map / list"
