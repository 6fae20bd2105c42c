#!/usr/bin/env bash
# Host-side figures of grid thumbnails: stage 1 and stage 2 per photo, and a whole folder.
# Makes the camera photos (once, outside the repository) and the benchmark program if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
folder="$(bench/make-camera-photos.sh "${1:-/tmp/pixlore-bench/camera-300}")"
[ -d build/test ] || cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXLORE_AUTOMATION=ON >/dev/null
cmake --build build/test --parallel 2 --target pixlore_thumbnail_bench >/dev/null
exec build/test/bench/pixlore_thumbnail_bench "$folder"
