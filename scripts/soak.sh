#!/usr/bin/env bash
# The soak run, outside CI: 8 simulated recorders that cut streams after
# random lengths, refuse remote calls now and then, restart, announce alarms
# (some malformed) and answer searches on the LAN, against one client process
# that streams all 17 channels of each, checks every byte, makes remote
# calls, takes turns through every other family (recordings, commands,
# configuration, talk, firmware upgrade, LAN alarms and search) and closes
# and opens its devices.  Both run inside a private network namespace; the
# client's figures and verdict end the output.
#   scripts/soak.sh [SECONDS]      600 unless given
#   DEVICES=8 RATE=65536 scripts/soak.sh 120   (RATE: bytes per second per channel)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
devices=${DEVICES:-8}
rate=${RATE:-65536}
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target zudvr-soak >/dev/null
soak=build/linux/tools/soak/zudvr-soak

exec scripts/in-netns.sh bash -c '
  set -euo pipefail
  soak=$1 seconds=$2 devices=$3 rate=$4
  log=$(mktemp) out=$(mktemp)
  # The recorders outlast the client, so that its last calls meet them.
  "$soak" recorders --devices "$devices" --seconds "$((seconds + 3))" --rate "$rate" --seed "$RANDOM" >"$log" 2>&1 &
  recorders=$!
  for _ in $(seq 100); do grep -q "up$" "$log" && break; sleep 0.1; done
  rc=0
  "$soak" client --devices "$devices" --seconds "$seconds" >"$out" 2>&1 || rc=$?
  wait "$recorders" || true
  # The library prints a line for each failed remote call: counted, not shown.
  echo "library diagnostic lines: $(grep -cE "^(<dvr/|Connect error|MkPacket error)" "$out" || true)"
  grep -vE "^(<dvr/|Connect error|MkPacket error)" "$out" || true
  cat "$log"
  rm -f "$log" "$out"
  exit "$rc"
' soak "$soak" "$seconds" "$devices" "$rate"
