#!/usr/bin/env bash
# Installs the browser tests' one package, playwright-core, as package-lock.json names it (npm ci),
# unless it is in place already. The browser is Debian's chromium (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
if [ -f node_modules/.package-lock.json ] && [ node_modules/.package-lock.json -nt package-lock.json ]; then
  exit 0
fi
npm ci --no-audit --no-fund --prefer-offline >/dev/null
