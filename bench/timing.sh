# shellcheck shell=bash
# Sourced by the comparison scripts: the timing of one whole process, and a median for awk.

# runMs COMMAND [ARG ...]: runs the command once, its output discarded, and prints "wall cpu" in
# milliseconds, the CPU time being user plus system of the command and every process it
# waited for. On a busy machine a short process waits for a processor longer, in proportion,
# than a long one, so the CPU time is worth showing beside the wall time. A command that fails
# makes runMs fail: a figure for a job that was not done would compare nothing.
runMs() {
  local TIMEFORMAT='%3R %3U %3S' timing status=0
  timing=$({ time "$@" >/dev/null 2>&1; } 2>&1) || status=$?
  if ((status != 0)); then
    echo "runMs: '$*' failed with status $status" >&2
    return "$status"
  fi
  echo "$timing" | awk '{ printf "%.1f %.1f\n", $1 * 1000, ($2 + $3) * 1000 }'
}

# An awk function, for the programs that summarise runs: median(v, n) of v[1..n], which it sorts.
# shellcheck disable=SC2034  # used by the scripts that source this file
medianAwk='
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }'
