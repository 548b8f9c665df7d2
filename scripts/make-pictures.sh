#!/usr/bin/env bash
# Makes the README's pictures: the first picture of each program, captured in a virtual display, and
# two views drawn by the renderer.
#   scripts/make-pictures.sh [OUT_DIR]     (default docs/)
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs}
native=${QUORRALS_NATIVE_BUILD_DIR:-build/native}
mkdir -p "$out"

./run.sh --screenshot "$out/explorer.png"
./run.sh --viewer --screenshot "$out/viewer.png"

cmake --preset native -B "$native" >/dev/null
cmake --build "$native" --target quorrals-render --parallel "$(nproc)"
render=$native/bin/quorrals-render
"$render" --view -0.7460,-0.7425,0.1305,0.13283 --detail 2000 -o "$out/seahorse-valley.png"
"$render" --julia --constant -0.8,0.156 --view -1.5,1.5,-1,1 --detail 500 -o "$out/julia.png"
"$render" --view -0.74435,-0.74345,0.1312,0.1318 --detail 3000 --size 450x300 -o "$out/smooth-1.png"
"$render" --view -0.74435,-0.74345,0.1312,0.1318 --detail 3000 --size 450x300 --samples 4 -o "$out/smooth-4.png"
