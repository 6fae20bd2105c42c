#!/usr/bin/env bash
# Installs what is missing, builds the test build and runs every suite:
# C++ (CTest), the page's logic (Vitest), lint and types, end-to-end (real window under Xvfb).
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1

declare -A results
run() {
  local name="$1"; shift
  echo; echo "=== $name ==="
  if "$@"; then results[$name]="passed"; else results[$name]="FAILED"; fi
}

if ! cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXLORE_AUTOMATION=ON >/dev/null; then
  echo "configure failed" >&2; exit 1
fi
run build cmake --build build/test --parallel "$(nproc)"
run c++ ctest --test-dir build/test --output-on-failure
run page npx vitest run
run lint npm run --silent lint
run types npm run --silent typecheck
if [ -d tests/e2e ] && ls tests/e2e/*.test.mjs >/dev/null 2>&1; then
  run e2e env PIXLORE_BINARY="$PWD/build/test/src/pixlore" node --test --test-concurrency=1 tests/e2e/
fi

echo; echo "=== summary ==="
status=0
for name in build c++ page lint types e2e; do
  [ -n "${results[$name]:-}" ] || continue
  printf '%-6s %s\n' "$name" "${results[$name]}"
  [ "${results[$name]}" = passed ] || status=1
done
exit $status
