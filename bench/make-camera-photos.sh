#!/usr/bin/env bash
# Writes a folder of camera-like photos for the grid benchmarks: 6000 x 4000 JPEGs of about
# 7 MB with a 160 x 120 EXIF thumbnail (black bands above and below, as cameras make them),
# a quarter of them stored sideways or upside down with an EXIF orientation.
# Usage: make-camera-photos.sh [folder] [count]   (default /tmp/pixlore-bench/camera-300, 300)
# Kept outside the repository and reused when it is already complete.
set -euo pipefail
out="${1:-/tmp/pixlore-bench/camera-300}"
count="${2:-300}"
if [ -f "$out/.complete-$count" ]; then echo "$out"; exit 0; fi
mkdir -p "$out/.base"
base="$out/.base"

# Four stored variants of one upright picture: orientation 1, 6 (turn right to view),
# 8 (turn left) and 3 (upside down). A camera stores the thumbnail the way it stores the photo.
if [ ! -f "$base/upright.ppm" ]; then
  convert -size 6000x4000 gradient:'#c04020'-'#2040c0' -attenuate 0.35 +noise Gaussian \
    -fill '#20c040' -draw 'rectangle 0,0 1499,999' "$base/upright.ppm"
fi
for variant in "1 0" "6 -90" "8 90" "3 180"; do
  set -- $variant
  orientation=$1 turn=$2
  [ -f "$base/o$orientation.jpg" ] && continue
  convert "$base/upright.ppm" -rotate "$turn" -quality 90 "$base/stored.jpg"
  convert "$base/stored.jpg" -thumbnail 160x120 -background black -gravity center \
    -extent 160x120 -quality 80 "$base/thumb.jpg"
  exiftool -q -overwrite_original -Make=Pixlore -Model=Bench "-Orientation#=$orientation" \
    "-ThumbnailImage<=$base/thumb.jpg" "$base/stored.jpg"
  mv "$base/stored.jpg" "$base/o$orientation.jpg"
done

for ((i = 1; i <= count; i++)); do
  o=1
  if ((i % 4 == 1)); then  # one photo in four is stored turned
    case $((i / 4 % 3)) in 0) o=6 ;; 1) o=8 ;; *) o=3 ;; esac
  fi
  cp "$base/o$o.jpg" "$out/$(printf 'IMG_%04d.jpg' "$i")"
done
touch "$out/.complete-$count"
echo "$out"
