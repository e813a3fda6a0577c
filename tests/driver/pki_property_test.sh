#!/usr/bin/env bash
# Random configurations, seeded: everything pkigen writes verifies with openssl and GnuTLS.
# Arguments: the built pkigen, the source directory, and optionally the seed (a new one is
# drawn and printed otherwise; PKIGEN_PROPERTY_SEED also sets it, e.g. through ctest).
set -euo pipefail
pkigen=$(realpath "$1")
here="$2/tests/driver"
seed=${3:-${PKIGEN_PROPERTY_SEED:-}}
exec bash "$here/with_private_network.sh" python3 -B "$here/pki_property.py" "$pkigen" ${seed:+--seed "$seed"}
