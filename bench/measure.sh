# measure COMMAND...: the least wall seconds (to the millisecond) and the peak resident kilobytes
# of REPEATS runs of the command, as "SECONDS KB"; ends the script when a run fails. On a shared
# machine the least time is the one least disturbed by other programs. Sourced by the benchmark
# scripts, which set `work` (a scratch folder), `repeats` and `timer` (GNU time) first.
# The shell's clock reads with a point, whatever the user's locale.
export LC_NUMERIC=C
measure() {
  local best=""
  for _ in $(seq 1 "$repeats"); do
    # GNU time's seconds have two decimals: the wall time is taken here, from the shell's own clock
    # (a clock program would add its own start to every run).
    local start end
    start=$EPOCHREALTIME
    "$timer" -f '%M' -o "$work/memory.txt" "$@" >/dev/null 2>"$work/err.txt" || {
      echo "failed: $* ($(cat "$work/err.txt"))" >&2
      exit 1
    }
    end=$EPOCHREALTIME
    echo "$start $end $(cat "$work/memory.txt")" | awk '{ printf "%.3f %s\n", $2 - $1, $3 }' >"$work/time.txt"
    best=$(awk -v best="$best" '{ if (best == "" || $1 < substr(best, 1, index(best, " ") - 1) + 0) print $1, $2; else print best }' "$work/time.txt")
  done
  echo "$best"
}
