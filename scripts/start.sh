#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it: scripts/start.sh [FOLDER]
set -euo pipefail
# A folder given to this script is passed on, named from where the script was started.
args=()
for arg in "$@"; do
  case "$arg" in
    /* | -*) args+=("$arg") ;;
    *) args+=("$PWD/$arg") ;;
  esac
done
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPIXLORE_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --parallel "$(nproc)"
exec build/release/src/pixlore "${args[@]}"
