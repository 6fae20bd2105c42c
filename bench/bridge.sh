#!/usr/bin/env bash
# Host-side figures of the request bridge: listFolder of 10,000 entries and readBytes of 13 MB.
# Uses the test build (scripts/test.sh makes it); builds the benchmark program if needed.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build/test ] || cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXLORE_AUTOMATION=ON >/dev/null
cmake --build build/test --parallel 2 --target pixlore_bridge_bench >/dev/null
exec build/test/bench/pixlore_bridge_bench
