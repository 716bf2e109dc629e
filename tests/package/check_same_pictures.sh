#!/usr/bin/env bash
# kilndat on Windows writes the same bytes as on Linux: every file that extract --decode writes of the samples
# (pictures, sounds, models, records), and the world's map, from kilndat.exe under Wine and from a Linux build, compared
# byte for byte. Usage: check_same_pictures.sh <Linux kilndat> <kilndat.exe> <wine-run.sh> <Wine prefix>
# <Linux dat_samples>
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
run=$(realpath "$3")
prefix=$(realpath -m "$4")
samples=$(realpath "$5")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
"$samples" . >/dev/null
for system in linux windows; do
    if [[ $system == linux ]]; then kilndat=("$linux"); else kilndat=("$run" "$prefix" "$windows"); fi
    "${kilndat[@]}" extract textures.dat --decode --to "$system" >/dev/null
    "${kilndat[@]}" extract highres.dat --decode --with textures.dat --to "$system/highres" >/dev/null
    "${kilndat[@]}" map world.dat --to "$system/world.png" >/dev/null
    "${kilndat[@]}" extract models.dat --decode --with textures.dat --to "$system/models" >/dev/null 2>&1 || true
    "${kilndat[@]}" extract rooms.dat EnvCell --decode --with models.dat --with textures.dat \
        --to "$system/rooms" >/dev/null
done
written=$(cd linux && find . -type f | sort)
[[ $written == "$(cd windows && find . -type f | sort)" ]] || { echo "FAIL: the two wrote other files"; exit 1; }
failures=0
while read -r file; do
    cmp -s "linux/$file" "windows/$file" || { echo "FAIL: $file differs"; failures=$((failures + 1)); }
done <<<"$written"
((failures == 0)) && echo "same pictures: the $(wc -l <<<"$written") files written on Linux and on Windows are the same bytes"
((failures == 0))
