#!/usr/bin/env bash
# Sets up this machine, builds the programs and runs the explorer.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --parallel "$(nproc)"

picture=build/native/default-view.png
build/native/bin/quorrals-render -o "$picture"
echo "The default view is rendered to $(pwd)/$picture"
