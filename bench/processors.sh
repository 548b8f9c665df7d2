# Processors for the benchmark scripts, which source this file.

# processors: the processors this script may run on, one a line.
processors() {
  taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | awk -F- '{ last = NF > 1 ? $2 : $1; for (p = $1; p <= last; ++p) print p }'
}

# idlest_core: of those, the one that was idle the longest over the last 0.3 s, for one-thread
# runs: on a shared machine a fixed processor may be busy with another program, or with the
# system's interrupts.
idlest_core() {
  local before after
  before=$(grep -E '^cpu[0-9]' /proc/stat)
  sleep 0.3
  after=$(grep -E '^cpu[0-9]' /proc/stat)
  paste <(echo "$before") <(echo "$after") \
    | awk -v allowed="$(processors | tr '\n' ' ')" '
        BEGIN { n = split(allowed, list, " "); for (i = 1; i <= n; ++i) ok[list[i]] = 1 }
        { core = substr($1, 4); if (!(core in ok)) next
          half = NF / 2; idle = $(half + 5) - $5
          if (best == "" || idle > best) { best = idle; chosen = core } }
        END { print chosen }'
}
