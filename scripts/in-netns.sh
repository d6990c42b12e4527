#!/usr/bin/env bash
# Runs a command inside a private network namespace with only loopback up
# (multicast routed on it), so nothing a test sends can leave the machine.
set -euo pipefail
if [ "${ZU_IN_NETNS:-}" != 1 ]; then
  flags=-n
  [ "$(id -u)" -eq 0 ] || flags=-rn
  exec env ZU_IN_NETNS=1 unshare $flags -- "$0" "$@"
fi
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo 2>/dev/null || true
exec "$@"
