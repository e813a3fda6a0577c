#!/usr/bin/env bash
# The same PKI as the benchmark's pkigen configuration, made with the openssl command line the
# way a user would script it: a self-signed CA, then for the server and each of 10 clients a
# key and request in one step and the CA's signature in a second. Every key is 2048-bit RSA,
# every signature SHA-256. The files and their names are those pkigen writes.
#
#   bench/reference/openssl_pki.sh OUT_DIR     (OUT_DIR/ca, OUT_DIR/server, OUT_DIR/clients)
set -euo pipefail
out=${1:?usage: openssl_pki.sh OUT_DIR}
mkdir -p "$out/ca" "$out/server" "$out/clients"
ca=$out/ca/ca

openssl req -x509 -newkey rsa:2048 -noenc -sha256 -days 3650 \
  -subj "/O=Bench Org/CN=Bench CA" -keyout "$ca.key" -out "$ca.crt" \
  -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
cat "$ca.key" "$ca.crt" > "$ca.pem"

# leaf BASE_PATH COMMON_NAME DAYS EXTENSIONS: a key, a request, the CA's signature.
leaf() {
  local base=$1 name=$2 days=$3 extensions=$4
  openssl req -new -newkey rsa:2048 -noenc -subj "/O=Bench Org/CN=$name" \
    -keyout "$base.key" -out "$base.csr" 2>/dev/null
  openssl x509 -req -in "$base.csr" -CA "$ca.crt" -CAkey "$ca.key" -sha256 -days "$days" \
    -extfile <(printf '%s\n' "$extensions") -out "$base.crt" 2>/dev/null
  rm "$base.csr"
  cat "$base.key" "$base.crt" > "$base.pem"
  cp "$ca.crt" "$(dirname "$base")/ca.crt"
}

leaf "$out/server/server" server.bench.test 365 "\
subjectAltName = DNS:server.bench.test, DNS:localhost, IP:127.0.0.1
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
basicConstraints = CA:FALSE
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid"

for ((i = 0; i < 10; i++)); do
  base=$out/clients/client$( ((i == 0)) || echo "_$i")
  leaf "$base" "client$((i + 1))" 90 "\
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = clientAuth
basicConstraints = CA:FALSE
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid"
done
