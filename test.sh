#!/usr/bin/env bash
# Sets up this machine, builds everything and runs every test through one CTest run: the native unit
# and end-to-end tests, the same under the sanitizers, and the Windows-side tests under Wine.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
# The browser tests' playwright-core, from tests/browser/package-lock.json.
tests/browser/setup.sh

jobs=$(nproc)
for preset in native sanitize fuzz windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
done

# One test tree over the three builds, so that CTest prints one summary for all of them.
cat > build/CTestTestfile.cmake <<'TESTS'
subdirs("native")
subdirs("sanitize")
subdirs("fuzz")
subdirs("windows")
TESTS

exec tests/win/run-wine-tests.sh build --parallel "$jobs" "$@"
