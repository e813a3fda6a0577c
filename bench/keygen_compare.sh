#!/usr/bin/env bash
# Key generation side by side on this machine, in one run:
#   1. milliseconds per 1024-bit prime, mpz_nextprime against our sieved search (prime_bench);
#   2. milliseconds per 2048-bit key, genRSA256KeyPair inside one process (keygen_bench);
#   3. one 2048-bit key per process, keygen_bench 1 against `openssl genrsa 2048`, run in
#      turn (A B A B ...) so that a drift in the machine's speed hits both alike. openssl's
#      time per key varies widely with where its primes fall, so medians are used; wall
#      and CPU time are shown.
#
#   bench/keygen_compare.sh [BUILD_DIR [RUNS]]     defaults: build, 60 runs
#
# Needs a built tree (scripts/build BUILD_DIR), bash 5 and openssl.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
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
ours=() theirs=()
for ((i = 0; i < 3; i++)); do  # warm-up: page cache, CPU frequency
  runMs "$build/bench/keygen_bench" 1 >/dev/null
  runMs openssl genrsa -out /dev/null 2048 >/dev/null
done
for ((i = 0; i < runs; i++)); do
  ours+=("$(runMs "$build/bench/keygen_bench" 1)")
  theirs+=("$(runMs openssl genrsa -out /dev/null 2048)")
done
paste -d' ' <(printf '%s\n' "${ours[@]}") <(printf '%s\n' "${theirs[@]}") | awk -v inProcess="$inProcessMedian" "$medianAwk"'
  { n++; ow[n] = $1; oc[n] = $2; tw[n] = $3; tc[n] = $4; rw[n] = $1 / $3; rc[n] = $2 / $4 }
  END {
    printf "%-22s %16s %16s\n", "", "median wall ms", "median CPU ms"
    printf "%-22s %16.1f %16.1f\n", "genRSA256KeyPair", median(ow, n), median(oc, n)
    printf "%-22s %16.1f %16.1f\n", "openssl genrsa 2048", theirs = median(tw, n), median(tc, n)
    printf "%-22s %16.3f %16.3f\n", "ratio of the medians", median(ow, n) / theirs, median(oc, n) / median(tc, n)
    printf "%-22s %16.3f %16.3f\n", "median pairwise ratio", median(rw, n), median(rc, n)
    printf "genRSA256KeyPair in one process (median %.1f ms wall) / openssl genrsa 2048: %.3f\n", inProcess, inProcess / theirs
  }'
