#!/usr/bin/env bash
# A real mutual-TLS handshake between openssl's server and client, each holding files that
# pkigen wrote: it must succeed with the run's own files, and fail with a client certificate
# from another run (whose CA has the same names but another key) or for a host name the
# server certificate does not carry.
# Arguments: the path of the built pkigen, the source directory.
set -euo pipefail

pkigen=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/pkigen-handshake-XXXXXX")
server_pid=
cleanup() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/server.out "$work"/server.err "$work"/client.out "$work"/client.err; do
    [[ -s $log ]] && { echo "--- ${log##*/}" >&2; cat "$log" >&2; }
  done
  exit 1
}

# The server's first altDNS entry is the name the clients check; the others must not disturb it.
host=handshake.pkigen.test
cat > "$work/pki.yaml" <<EOF
handshake:
  tls:
    ca: {organization: Handshake Org, commonName: Handshake CA, expiryDays: 30}
    server:
      organization: Handshake Org
      commonName: $host
      expiryDays: 30
      altDNS: [$host, localhost, 127.0.0.1]
    clients:
      - {organization: Handshake Org, commonName: alice, expiryDays: 30}
      - {organization: Handshake Org, commonName: bob, expiryDays: 30}
EOF

# Writes a whole PKI into $work/$1/{ca,server,clients}.
generate() {
  local run=$work/$1
  mkdir -p "$run/ca" "$run/server" "$run/clients"
  timeout 60 "$pkigen" --ca-out-dir "$run/ca" --server-out-dir "$run/server" \
    --clients-out-dir "$run/clients" -k handshake -c "$work/pki.yaml" ||
    fail "pkigen could not generate the PKI $1 (status $?)"
}
generate first
generate second

# One connection: the server of the first run, requiring a client certificate issued by the
# first run's CA; the client checks the server against the same CA and for the host name.
# Arguments: the host name the client checks, then the client's certificate options.
# Succeeds when the client got back what it sent, through the server.
handshake() {
  local name=$1
  shift
  local pki=$work/first
  : > "$work/server.out"
  timeout 30 openssl s_server -accept 127.0.0.1:0 -naccept 1 -rev \
    -cert "$pki/server/server.crt" -key "$pki/server/server.key" \
    -CAfile "$pki/ca/ca.crt" -Verify 1 -verify_return_error \
    > "$work/server.out" 2> "$work/server.err" < /dev/null &
  server_pid=$!

  # The system picks a free port; the server says which once it listens.
  local port= tries
  for ((tries = 0; tries < 400; tries++)); do
    port=$(sed -n 's/^ACCEPT 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/server.out")
    [[ -n $port ]] && break
    kill -0 "$server_pid" 2>/dev/null || fail "openssl s_server ended before it listened"
    sleep 0.05
  done
  [[ -n $port ]] || fail "openssl s_server did not listen within 20 seconds"

  # In -rev mode the server sends every line back reversed and closes after "CLOSE".
  local status=0
  printf 'pkigen-handshake\nCLOSE\n' |
    timeout 30 openssl s_client -connect "127.0.0.1:$port" -quiet \
      -CAfile "$pki/ca/ca.crt" -verify_return_error -verify_hostname "$name" "$@" \
      > "$work/client.out" 2> "$work/client.err" || status=$?
  # The server ends by itself after its one connection; a client that never got as far as
  # connecting leaves it waiting, so it gets a few seconds, then is stopped.
  for ((tries = 0; tries < 100; tries++)); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
  [[ $status -eq 0 ]] && grep -qx 'ekahsdnah-negikp' "$work/client.out"
}

clients=$work/first/clients
handshake "$host" -cert "$clients/client.crt" -key "$clients/client.key" ||
  fail "the handshake with the first client's .crt and .key did not succeed"
grep -q '^Verification: OK$' "$work/server.err" ||
  fail "the server did not report a verified client certificate"
# The .pem file holds the key and the certificate together.
handshake "$host" -cert "$clients/client_1.pem" ||
  fail "the handshake with the second client's .pem did not succeed"

other=$work/second/clients
if handshake "$host" -cert "$other/client.crt" -key "$other/client.key"; then
  fail "the server accepted a client certificate from another run's CA"
fi
grep -q 'verify error' "$work/server.err" ||
  fail "the server did not reject the other run's client certificate in its verification"

if handshake other.pkigen.test -cert "$clients/client.crt" -key "$clients/client.key"; then
  fail "the client accepted the server certificate for a host name it does not carry"
fi
grep -q 'hostname mismatch' "$work/client.err" ||
  fail "the client did not reject the server certificate for its host name"

echo "mutual TLS: accepted with the run's own files, refused with a foreign client or a wrong host name"
