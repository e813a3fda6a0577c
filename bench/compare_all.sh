#!/usr/bin/env bash
# What key generation costs, side by side on this machine, in one run, against the targets:
#   1. milliseconds per 1024-bit prime and per 2048-bit key: bench/keygen_compare.sh, which
#      pits our search against mpz_nextprime and genRSA256KeyPair against `openssl genrsa 2048`;
#   2. the whole PKI of bench/reference/pki.yaml (a CA, a server and 10 clients): pkigen against
#      the same job scripted with the openssl command line (bench/reference/openssl_pki.sh) and
#      with GnuTLS certtool (bench/reference/certtool_pki.sh). Each round runs the three in
#      turn, starting with a different one each round, so that a drift in the machine's speed
#      hits all three alike; each run writes into a fresh directory made beforehand. Before
#      the timing, every job's output is checked with bench/reference/check_pki.sh: the three
#      do the same job.
# Then a summary: medians, and ratios pair by pair from the same rounds, against the targets.
#
#   bench/compare_all.sh [BUILD_DIR [RUNS]]     defaults: build, 30 runs of each comparison
#
# Needs a built tree (scripts/build BUILD_DIR), bash 5, openssl and certtool (gnutls-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build}
runs=${2:-30}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/compare_all.sh [BUILD_DIR [RUNS >= 1]]" >&2; exit 2; }
for tool in openssl certtool; do
  command -v "$tool" >/dev/null || { echo "compare_all: $tool is needed" >&2; exit 2; }
done
for program in pkigen bench/prime_bench bench/keygen_bench; do
  [ -x "$build/$program" ] || { echo "compare_all: build $build/$program first" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pkigen-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

bench/keygen_compare.sh "$build" "$runs" | tee "$work/keys.txt"
echo

echo "== the whole PKI: a CA, a server and 10 clients, $runs rounds =="
jobs=(pkigen openssl certtool)
# job NAME OUT_DIR: the PKI made by one of the three into OUT_DIR/{ca,server,clients}.
job() {
  case $1 in
    pkigen) "$build/pkigen" --ca-out-dir "$2/ca" --server-out-dir "$2/server" --clients-out-dir "$2/clients" \
              -k bench -c bench/reference/pki.yaml ;;
    openssl) bench/reference/openssl_pki.sh "$2" ;;
    certtool) bench/reference/certtool_pki.sh "$2" </dev/null ;;
  esac
}
out=$work/pki
fresh() {
  rm -rf "$out"
  mkdir -p "$out/ca" "$out/server" "$out/clients"
}
for name in "${jobs[@]}"; do  # also the warm-up: page cache, CPU frequency
  fresh
  job "$name" "$out" >/dev/null 2>&1 || { echo "compare_all: the $name job failed" >&2; exit 1; }
  bench/reference/check_pki.sh "$out" || exit 1
done
echo "checked: the three jobs write the same PKI (openssl verify, names, extensions, key sizes)"

: > "$work/pki.txt"
for ((round = 0; round < runs; round++)); do
  for ((k = 0; k < 3; k++)); do
    name=${jobs[(round + k) % 3]}
    fresh
    timing=$(runMs job "$name" "$out")
    echo "$round $name $timing" >> "$work/pki.txt"
  done
  printf '.' >&2
done
echo >&2

# Lines "round job wall cpu" in, a table out; also the figures the summary needs, into pki.sum.
awk -v summary="$work/pki.sum" "$medianAwk"'
  { wall[$2, $1] = $3; cpu[$2, $1] = $4; if ($1 + 1 > n) n = $1 + 1 }
  function column(m, job, what,   i, v) {
    for (i = 0; i < n; i++) v[i + 1] = m[job, i]
    return median(v, n)
  }
  function pairwise(m, job, other,   i, v) {
    for (i = 0; i < n; i++) v[i + 1] = m[job, i] / m[other, i]
    return median(v, n)
  }
  END {
    printf "%-26s %16s %16s\n", "", "median wall ms", "median CPU ms"
    printf "%-26s %16.1f %16.1f\n", "pkigen", column(wall, "pkigen"), column(cpu, "pkigen")
    printf "%-26s %16.1f %16.1f\n", "openssl script", column(wall, "openssl"), column(cpu, "openssl")
    printf "%-26s %16.1f %16.1f\n", "certtool script", column(wall, "certtool"), column(cpu, "certtool")
    printf "%-26s %16.3f %16.3f\n", "pkigen / openssl script", pairwise(wall, "pkigen", "openssl"), pairwise(cpu, "pkigen", "openssl")
    printf "%-26s %16.3f %16.3f\n", "pkigen / certtool script", pairwise(wall, "pkigen", "certtool"), pairwise(cpu, "pkigen", "certtool")
    print "(ratios: the median of the ratios round by round)"
    printf "%s %s %s %s %s\n", column(wall, "pkigen"), column(wall, "openssl"), column(wall, "certtool"),
      pairwise(wall, "pkigen", "openssl"), pairwise(wall, "pkigen", "certtool") > summary
  }' "$work/pki.txt"
echo

# The figures of the first comparison, read back from what keygen_compare.sh printed.
keys=$work/keys.txt
read -r gmpPrime ourPrime primeRatio < <(sed -n 's/^mean per prime, median of rounds//p' "$keys" | awk '{ print $1, $3, $5 }')
ourKey=$(awk '/^genRSA256KeyPair +[0-9]/ { print $2 }' "$keys")
opensslKey=$(awk '/^openssl genrsa 2048 +[0-9]/ { print $4 }' "$keys")
keyRatio=$(awk '/^median pairwise ratio/ { print $4 }' "$keys")
read -r inProcessKey inProcessRatio < <(sed -n 's/.*in one process (median \([0-9.]*\) ms wall).*: \([0-9.]*\)$/\1 \2/p' "$keys")
read -r ourPki opensslPki certtoolPki opensslPkiRatio certtoolPkiRatio < "$work/pki.sum"

echo "== summary: medians in ms; ratios ours / theirs from the same run =="
{
  echo "1024-bit prime vs mpz_nextprime|$ourPrime|$gmpPrime|$primeRatio|0.7"
  echo "2048-bit key vs openssl genrsa, a process each|$ourKey|$opensslKey|$keyRatio|0.2"
  echo "2048-bit key in one process vs openssl genrsa|$inProcessKey|$opensslKey|$inProcessRatio|0.2"
  echo "PKI (CA, server, 10 clients) vs certtool script|$ourPki|$certtoolPki|$certtoolPkiRatio|0.5"
  echo "PKI (CA, server, 10 clients) vs openssl script|$ourPki|$opensslPki|$opensslPkiRatio|0.15"
} | awk -F'|' '
  BEGIN { printf "%-48s %10s %10s %8s %9s\n", "", "ours", "theirs", "ratio", "target" }
  {
    verdict = $4 <= $5 ? "met" : sprintf("MISSED by %.0f%%", 100 * ($4 / $5 - 1))
    printf "%-48s %10.2f %10.2f %8.3f %9s  %s\n", $1, $2, $3, $4, "<= " $5, verdict
  }'
echo "(prime: mean per prime, median of rounds; keys and PKI: wall time, ratios pair by pair)"
