#!/usr/bin/env bash
# Every speed figure of the README in one run, side by side: the kernels against the scalar loop and
# the comparison loop, one core end to end, the renderer writing PNG with one thread and with all,
# posters, samples and MPI, and the explorer under Wine with one thread and with all; the natural
# logarithm against the runtime's and the deep mode's loop, skipping and reference orbit.
#   bench/speed.sh        (after ./test.sh, or the native and windows presets built)
# Takes about four minutes; every part prints the machine's load or its conditions with it.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$here/build/native/bin
core=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')

echo "== the kernels, one core (useful iterations a second)"
taskset -c "$core" "$bin/quorrals-bench" --benchmark_filter=Kernel --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null | sed -n '/^Useful/,$p'
echo
echo "== the natural logarithm against the runtime's, one core (medians of 5)"
taskset -c "$core" "$bin/quorrals-log-bench" --benchmark_filter='std_log|NaturalLog' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_color=false 2>/dev/null | grep -E '_median '
echo
echo "== the deep mode, one core"
taskset -c "$core" "$bin/quorrals-deep-bench"
echo
echo "== one core end to end"
# PLAIN_RENDERER: a build whose scalar kernel is the plain loop (one from before periodic orbits
# were cut short), to compare with.
"$here/bench/end_to_end_bench.sh" "$bin/quorrals-render" "${PLAIN_RENDERER:-$bin/quorrals-render}"
echo
echo "== the renderer writing pictures"
"$here/bench/render_png_bench.sh" "$bin/quorrals-render"
echo
echo "== posters, samples and MPI"
"$here/bench/poster_bench.sh" "$bin"
echo
echo "== the explorer under Wine"
"$here/bench/explorer_threads.sh" "$here/build/windows" 3
