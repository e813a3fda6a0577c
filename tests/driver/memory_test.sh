#!/usr/bin/env bash
# A run with 200 clients peaks within 2 MiB of the resident memory of a run with 1 client: the
# run holds one leaf's key and certificate at a time (the 200 descriptions cost about 0.6 MiB).
# Arguments: the built pkigen, the source directory.
set -euo pipefail
exec bash "$2/bench/memory_check.sh" "$1" 2048
