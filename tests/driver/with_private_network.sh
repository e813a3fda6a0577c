#!/usr/bin/env bash
# Runs a command with "--network private" added inside a network namespace of its own with only
# the loopback interface up, where a test server may listen on every address without being
# reachable from anywhere else. Where such a namespace is not allowed, or PKIGEN_TEST_NETWORK is
# "loopback", runs it with "--network loopback" on the machine's own network instead.
set -euo pipefail
if [[ ${PKIGEN_TEST_NETWORK:-} != loopback ]] && unshare -n true 2>/dev/null; then
  exec unshare -n bash -c 'ip link set lo up && exec "$@" --network private' bash "$@"
fi
exec "$@" --network loopback
