#!/usr/bin/env bash
# Checks with openssl that OUT_DIR holds the benchmark's PKI, whoever made it (pkigen or one
# of the reference scripts), so that the timed jobs are the same job: a self-signed CA with
# critical CA basic constraints and keyCertSign; a server certificate for server.bench.test,
# localhost and 127.0.0.1 with serverAuth; 10 client certificates with clientAuth; all with
# 2048-bit RSA keys and SHA-256 RSA signatures, the leaves signed by the CA; every .key
# holding the key of its .crt, every .pem both of them, a copy of the CA certificate beside
# the leaves.
#
#   bench/reference/check_pki.sh OUT_DIR     (OUT_DIR/ca, OUT_DIR/server, OUT_DIR/clients)
set -euo pipefail
dir=${1:?usage: check_pki.sh OUT_DIR}
fail() {
  echo "check_pki: $dir: $*" >&2
  exit 1
}

clients=("$dir/clients/client")
for ((i = 1; i < 10; i++)); do clients+=("$dir/clients/client_$i"); done
found=("$dir"/clients/client*.crt)
((${#found[@]} == 10)) || fail "${#found[@]} client certificates instead of 10"

# holder BASE_PATH TEXT...: the files of one holder, its certificate's text carrying each TEXT.
holder() {
  local base=$1 text line
  shift
  for file in "$base.key" "$base.crt" "$base.pem"; do [[ -s $file ]] || fail "$file is missing or empty"; done
  [[ $(<"$base.pem") == *"$(<"$base.key")"* && $(<"$base.pem") == *"$(<"$base.crt")"* ]] ||
    fail "$base.pem does not hold $base.key and $base.crt"
  [[ $(openssl x509 -in "$base.crt" -noout -pubkey) == "$(openssl pkey -in "$base.key" -pubout)" ]] ||
    fail "$base.key is not the key of $base.crt"
  text=$(openssl x509 -in "$base.crt" -noout -text)
  for line in "Public-Key: (2048 bit)" "Signature Algorithm: sha256WithRSAEncryption" "$@"; do
    grep -qF -- "$line" <<<"$text" || fail "$base.crt lacks \"$line\""
  done
}

ca=$dir/ca/ca
holder "$ca" "Subject: O = Bench Org, CN = Bench CA" "Issuer: O = Bench Org, CN = Bench CA"
text=$(openssl x509 -in "$ca.crt" -noout -ext basicConstraints,keyUsage)
grep -qx ' *X509v3 Basic Constraints: critical' <<<"$text" && grep -q 'CA:TRUE' <<<"$text" ||
  fail "$ca.crt lacks critical CA basic constraints"
grep -q 'Certificate Sign' <<<"$text" || fail "$ca.crt lacks keyCertSign"
openssl verify -x509_strict -CAfile "$ca.crt" "$ca.crt" >/dev/null || fail "$ca.crt does not verify"

server=$dir/server/server
holder "$server" "Subject: O = Bench Org, CN = server.bench.test" "TLS Web Server Authentication" \
  "DNS:server.bench.test, DNS:localhost, IP Address:127.0.0.1"
openssl verify -x509_strict -CAfile "$ca.crt" -purpose sslserver -verify_hostname server.bench.test \
  "$server.crt" >/dev/null || fail "$server.crt does not verify against the CA for server.bench.test"
openssl verify -x509_strict -CAfile "$ca.crt" -purpose sslserver -verify_ip 127.0.0.1 \
  "$server.crt" >/dev/null || fail "$server.crt does not verify against the CA for 127.0.0.1"

for ((i = 0; i < 10; i++)); do
  holder "${clients[i]}" "Subject: O = Bench Org, CN = client$((i + 1))" "TLS Web Client Authentication"
done
openssl verify -x509_strict -CAfile "$ca.crt" -purpose sslclient "${clients[@]/%/.crt}" >/dev/null ||
  fail "a client certificate does not verify against the CA"

cmp -s "$ca.crt" "$dir/server/ca.crt" && cmp -s "$ca.crt" "$dir/clients/ca.crt" ||
  fail "the copies of the CA certificate beside the leaves differ from it"
