#!/usr/bin/env bash
# The explorer in a browser against the renderer (bench/serve_bench.mjs), in Debian's headless
# Chromium through the browser tests' playwright-core (tests/browser/setup.sh installs it).
#   bench/serve_bench.sh BIN_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:?usage: serve_bench.sh BIN_DIR}" && pwd)
if [ ! -f "$here/tests/browser/node_modules/playwright-core/package.json" ]; then
  echo "skipped: playwright-core is not installed (tests/browser/setup.sh)"
  exit 0
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
QUORRALS_SERVE=$bin/quorrals-serve QUORRALS_RENDER=$bin/quorrals-render node "$here/bench/serve_bench.mjs"
