#!/usr/bin/env bash
# Runs one fuzz target for a bounded time: run-fuzzer.sh [--fresh] FUZZER SEEDS WORKDIR SECONDS
# The seeds are copied into WORKDIR/corpus, which libFuzzer grows with what it finds, so the
# committed seeds are never written. --fresh empties WORKDIR first. Faulty inputs land in
# WORKDIR/faults/. Prints the count of inputs tried; the full log is WORKDIR/fuzz.log.
set -euo pipefail

fresh=0
if [ "${1:-}" = "--fresh" ]; then
  fresh=1
  shift
fi
fuzzer=$1
seeds=$2
work=$3
seconds=$4
name=$(basename "$fuzzer")

if [ "$fresh" -eq 1 ]; then
  rm -rf "$work"
fi
mkdir -p "$work/corpus" "$work/faults"
cp "$seeds"/* "$work/corpus/"

status=0
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/faults/" "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?

# libFuzzer's closing lines: "#N DONE cov: ... exec/s: ..." and "Done N runs in S second(s)".
grep -E '^#[0-9]+[[:space:]]+DONE|^Done [0-9]+ runs' "$work/fuzz.log" | sed "s/^/$name: /" || true
if [ "$status" -ne 0 ]; then
  echo "$name: FAILED (exit $status); the faulty input is in $work/faults/" >&2
  tail -n 40 "$work/fuzz.log" >&2
fi
exit "$status"
