#!/usr/bin/env bash
# Peak resident memory of a run with 1 client and of a run with 200 clients, as /usr/bin/time -v
# reports them. The run holds one leaf at a time, so the two should differ by little.
# Usage: bench/memory_check.sh PKIGEN [MAX_GROWTH_KIB]
# Prints both figures and their difference; with MAX_GROWTH_KIB, exits 1 when the difference
# is larger.
set -euo pipefail
pkigen=$1
max_growth=${2:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peak resident set of one run of pkigen with the given number of clients, in KiB.
peak_kib() {
  local clients=$1 dir="$work/$1"
  mkdir -p "$dir/server" "$dir/clients"
  {
    echo "memory:"
    echo "  tls:"
    echo "    ca: {organization: Memory Org, commonName: Memory CA, expiryDays: 30}"
    echo "    server: {organization: Memory Org, commonName: server.test, expiryDays: 30, altDNS: [server.test]}"
    echo "    clients:"
    for ((i = 0; i < clients; i++)); do
      echo "      - {organization: Memory Org, commonName: client $i, expiryDays: 30}"
    done
  } >"$dir/pki.yaml"
  /usr/bin/time -v -o "$dir/time.txt" "$pkigen" --server-out-dir "$dir/server" --clients-out-dir "$dir/clients" \
    -k memory -c "$dir/pki.yaml"
  local written
  written=$(find "$dir/clients" -name 'client*.crt' | wc -l)
  if ((written != clients)); then
    echo "memory_check: the run with $clients clients wrote $written client certificates" >&2
    exit 1
  fi
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$dir/time.txt"
}

one=$(peak_kib 1)
many=$(peak_kib 200)
growth=$((many - one))
echo "peak resident memory: 1 client ${one} KiB, 200 clients ${many} KiB, difference ${growth} KiB"
if [[ -n $max_growth ]] && ((growth > max_growth)); then
  echo "memory_check: 200 clients need ${growth} KiB more than 1 client (allowed: ${max_growth} KiB)" >&2
  exit 1
fi
