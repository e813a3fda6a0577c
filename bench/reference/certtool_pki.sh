#!/usr/bin/env bash
# The same PKI as the benchmark's pkigen configuration, made with GnuTLS certtool the way a
# user would script it: for the CA, the server and each of 10 clients a key, then a
# certificate from a template, the CA's self-signed and the others signed by the CA. Every
# key is 2048-bit RSA, every signature SHA-256. The files and their names are those pkigen
# writes.
#
#   bench/reference/certtool_pki.sh OUT_DIR     (OUT_DIR/ca, OUT_DIR/server, OUT_DIR/clients)
set -euo pipefail
out=${1:?usage: certtool_pki.sh OUT_DIR}
mkdir -p "$out/ca" "$out/server" "$out/clients"
ca=$out/ca/ca

# key BASE_PATH: a new 2048-bit RSA key in BASE_PATH.key.
key() {
  certtool --generate-privkey --key-type rsa --bits 2048 --no-text --outfile "$1.key" 2>/dev/null
}

key "$ca"
certtool --generate-self-signed --load-privkey "$ca.key" --hash SHA256 --no-text --outfile "$ca.crt" \
  --template <(printf '%s\n' 'organization = "Bench Org"' 'cn = "Bench CA"' \
    expiration_days=3650 ca path_len=0 cert_signing_key crl_signing_key) 2>/dev/null
cat "$ca.key" "$ca.crt" > "$ca.pem"

# leaf BASE_PATH COMMON_NAME DAYS TEMPLATE_LINE...: a key and its certificate signed by the CA.
leaf() {
  local base=$1 name=$2 days=$3
  shift 3
  key "$base"
  certtool --generate-certificate --load-privkey "$base.key" --hash SHA256 --no-text \
    --load-ca-certificate "$ca.crt" --load-ca-privkey "$ca.key" --outfile "$base.crt" \
    --template <(printf '%s\n' 'organization = "Bench Org"' "cn = \"$name\"" \
      "expiration_days=$days" signing_key encryption_key "$@") 2>/dev/null
  cat "$base.key" "$base.crt" > "$base.pem"
  cp "$ca.crt" "$(dirname "$base")/ca.crt"
}

leaf "$out/server/server" server.bench.test 365 tls_www_server \
  dns_name=server.bench.test dns_name=localhost ip_address=127.0.0.1

for ((i = 0; i < 10; i++)); do
  leaf "$out/clients/client$( ((i == 0)) || echo "_$i")" "client$((i + 1))" 90 tls_www_client
done
