#!/usr/bin/env bash
# GnuTLS (certtool, gnutls-serv, gnutls-cli) and openssl (verify, s_server, s_client) accept what pkigen writes.
# Arguments: the built pkigen, the source directory.
set -euo pipefail
pkigen=$(realpath "$1")
here="$2/tests/driver"
exec bash "$here/with_private_network.sh" python3 -B "$here/interop_gnutls.py" "$pkigen"
