#!/usr/bin/env bash
# The benchmark's three PKI jobs do the same job: the openssl and certtool reference scripts
# and pkigen with the benchmark's configuration each write a PKI that bench/reference/check_pki.sh
# accepts (openssl verify, names, extensions, key sizes). The three run at once, to keep this short.
# Arguments: the path of the built pkigen, the source directory.
set -euo pipefail

pkigen=$1
source_dir=$2
reference=$source_dir/bench/reference

work=$(mktemp -d "${TMPDIR:-/tmp}/pkigen-reference-XXXXXX")
trap 'rm -rf "$work"' EXIT

pkigen_pki() {
  mkdir -p "$1/ca" "$1/server" "$1/clients"
  "$pkigen" --ca-out-dir "$1/ca" --server-out-dir "$1/server" --clients-out-dir "$1/clients" \
    -k bench -c "$reference/pki.yaml"
}

# make_and_check NAME COMMAND...: COMMAND writes the PKI into $work/NAME, which is then checked.
make_and_check() {
  local name=$1
  shift
  "$@" "$work/$name" < /dev/null > "$work/$name.log" 2>&1 ||
    { echo "FAIL: the $name job failed"; cat "$work/$name.log"; return 1; }
  bash "$reference/check_pki.sh" "$work/$name" > "$work/$name.log" 2>&1 ||
    { echo "FAIL: the $name job's PKI does not pass the checks"; cat "$work/$name.log"; return 1; }
}

make_and_check openssl bash "$reference/openssl_pki.sh" & openssl_job=$!
make_and_check certtool bash "$reference/certtool_pki.sh" & certtool_job=$!
make_and_check pkigen pkigen_pki & pkigen_job=$!
failed=0
for job in "$openssl_job" "$certtool_job" "$pkigen_job"; do
  wait "$job" || failed=1
done
((failed == 0)) || exit 1
echo "the openssl script, the certtool script and pkigen write the same checked PKI"
