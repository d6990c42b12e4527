#!/usr/bin/env bash
# The most concurrent live streams one process holds, with every byte checked:
# the Linux build and the 32-bit DLL under Wine, each against one zudvr-sim in
# a process of its own, inside a private network namespace.
#   bench/scale.sh [MAX_STREAMS [SECONDS]]      (after scripts/test-all.sh has built both)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${ZU_IN_NETNS:-}" != 1 ]; then exec scripts/in-netns.sh "$0" "$@"; fi
max=${1:-2000} seconds=${2:-5}
export ZUDVR_SIM_PASSWORD=bench-password
coproc SIM { exec build/linux/sim/zudvr-sim --port 0 --user bench --rate 16384; }
sim_pid=$SIM_PID  # bash unsets SIM_PID once the coprocess has ended
read -r line <&"${SIM[0]}"
[[ $line =~ on\ ([0-9.]+):([0-9]+) ]] && host=${BASH_REMATCH[1]} port=${BASH_REMATCH[2]}
echo "linux:"
build/linux/bench/zudvr-bench scale "$max" "$seconds" "$host" "$port" bench "$ZUDVR_SIM_PASSWORD" | grep scale
if [ -x build/win32/bench/zudvr-bench.exe ]; then
  export WINEPREFIX="$PWD/build/win32/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineserver -p3
  echo "win32 under wine:"
  (cd build/win32 && wine bench/zudvr-bench.exe scale "$max" "$seconds" "$host" "$port" bench "$ZUDVR_SIM_PASSWORD" | grep scale) || echo "(the process ended early)"
  wineserver -k || true
fi
kill "$sim_pid" 2>/dev/null || true
