#!/usr/bin/env bash
# Key generation side by side on this machine, in one run:
#   1. milliseconds per 1024-bit prime, mpz_nextprime against our sieved search (prime_bench);
#   2. milliseconds per 2048-bit key, genRSA256KeyPair inside one process (keygen_bench);
#   3. one 2048-bit key per process, keygen_bench 1 against `openssl genrsa 2048`, run in
#      turn (A B A B ...) so that a drift in the machine's speed hits both alike. openssl's
#      time per key varies widely with where its primes fall, so medians are used.
#
#   bench/keygen_compare.sh [BUILD_DIR [RUNS]]     defaults: build, 60 runs
#
# Needs a built tree (scripts/build BUILD_DIR), bash 5 and openssl.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-60}
for tool in openssl; do
  command -v "$tool" >/dev/null || { echo "keygen_compare: $tool is needed" >&2; exit 2; }
done
for bench in prime_bench keygen_bench; do
  [ -x "$build/bench/$bench" ] || { echo "keygen_compare: build $build/bench/$bench first" >&2; exit 2; }
done

echo "== 1024-bit primes (same candidates for both) =="
"$build/bench/prime_bench" 200 5 | tail -4
echo

echo "== genRSA256KeyPair in one process =="
inProcess=$("$build/bench/keygen_bench" "$runs")
echo "$inProcess"
inProcessMedian=$(echo "$inProcess" | sed -n 's/.*median \([0-9.]*\).*/\1/p')
echo

echo "== one 2048-bit key per process, $runs runs each =="
# Wall-clock milliseconds of one run of the command, its output discarded.
wallMs() {
  local begin=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo "$(( (${end/./} - ${begin/./}) ))" | awk '{ printf "%.3f\n", $1 / 1000 }'
}
ours=() theirs=()
for ((i = 0; i < 3; i++)); do  # warm-up: page cache, CPU frequency
  wallMs "$build/bench/keygen_bench" 1 >/dev/null
  wallMs openssl genrsa -out /dev/null 2048 >/dev/null
done
for ((i = 0; i < runs; i++)); do
  ours+=("$(wallMs "$build/bench/keygen_bench" 1)")
  theirs+=("$(wallMs openssl genrsa -out /dev/null 2048)")
done
paste <(printf '%s\n' "${ours[@]}") <(printf '%s\n' "${theirs[@]}") | awk -v inProcess="$inProcessMedian" '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { n++; a[n] = $1; b[n] = $2; r[n] = $1 / $2; amin = (n == 1 || $1 < amin) ? $1 : amin; bmin = (n == 1 || $2 < bmin) ? $2 : bmin
    amax = $1 > amax ? $1 : amax; bmax = $2 > bmax ? $2 : bmax }
  END {
    printf "%-22s %12s %10s %10s\n", "", "median ms", "min ms", "max ms"
    printf "%-22s %12.1f %10.1f %10.1f\n", "genRSA256KeyPair", median(a, n), amin, amax
    printf "%-22s %12.1f %10.1f %10.1f\n", "openssl genrsa 2048", median(b, n), bmin, bmax
    theirs = median(b, n)
    printf "ratio of the medians: %.3f; median of the %d pairwise ratios: %.3f\n", median(a, n) / theirs, n, median(r, n)
    printf "genRSA256KeyPair in one process (median %.1f ms) / openssl genrsa 2048: %.3f\n", inProcess, inProcess / theirs
  }'
