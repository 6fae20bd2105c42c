#!/usr/bin/env bash
# Makes a folder of camera-size JPEGs (6000x4000, about 10 MB each, noisy gradients) for the grid
# benchmark. Making one takes ImageMagick many seconds, so a dozen distinct pictures are made and
# the folder is filled with copies of them. Done once into a cache folder outside the repository:
#   bench/makeCameraPhotos.sh [folder] [count]     (default /tmp/pixlore-bench/views-camera-300, 300)
set -euo pipefail
dir="${1:-/tmp/pixlore-bench/views-camera-300}"
count="${2:-300}"
masters="$dir/.masters"
mkdir -p "$masters"
colors=(red orange gold yellowgreen seagreen teal steelblue navy purple crimson sienna gray)
n=${#colors[@]}
for ((i = 0; i < n; i++)); do
  file="$masters/$i.jpg"
  [ -s "$file" ] && continue
  convert -size 6000x4000 "gradient:${colors[$i]}-${colors[$(((i * 5 + 3) % n))]}" \
    -attenuate 0.4 +noise Gaussian -quality 90 "jpg:$file.part"
  mv "$file.part" "$file"
done
for ((i = 1; i <= count; i++)); do
  file="$dir/$(printf 'IMG_%04d.jpg' "$i")"
  [ -s "$file" ] || cp "$masters/$((i % n)).jpg" "$file"
done
echo "$dir"
