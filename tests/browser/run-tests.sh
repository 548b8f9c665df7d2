#!/usr/bin/env bash
# The browser tests, as CTest runs them: run-tests.sh QUORRALS_SERVE QUORRALS_RENDER. Without
# playwright-core (tests/browser/setup.sh installs it; ./test.sh runs that) they are skipped with
# exit code 77.
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -f node_modules/playwright-core/package.json ]; then
  echo "browser tests skipped: playwright-core is not installed (run tests/browser/setup.sh)"
  exit 77
fi
QUORRALS_SERVE=$1 QUORRALS_RENDER=$2 exec node --test explorer_test.mjs
