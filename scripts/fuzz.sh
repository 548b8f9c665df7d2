#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 600): scripts/fuzz.sh [SECONDS]
# What each target finds is kept between runs in <build>/fuzz/long-run/<target>/corpus, faulty
# inputs in .../faults/. The build directory is build/fuzz, or QUORRALS_FUZZ_BUILD if set.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
build=${QUORRALS_FUZZ_BUILD:-build/fuzz}

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

failed=0
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  echo "== $name: $seconds s"
  fuzz/run-fuzzer.sh "$build/bin/$name" "$seeds" "$build/fuzz/long-run/$name" "$seconds" || failed=1
done
exit "$failed"
