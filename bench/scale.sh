#!/usr/bin/env bash
# The most concurrent live streams one process holds, with every byte checked:
# the Linux build and the 32-bit DLL under Wine, against zudvr-sims in
# processes of their own, inside a private network namespace.  Each hundred
# streams gets its median start and starts per second; under Wine also the
# CPU its server spent meanwhile (the server every socket call goes through).
# On Linux also one simulator for every device against one per device.
#   bench/scale.sh [MAX_STREAMS [SECONDS]]      (after scripts/test-all.sh has built both)
# ZU_BENCH_CPUS=0,1 pins the measured process (and the Wine server) to those
# cores; the simulators float.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${ZU_IN_NETNS:-}" != 1 ]; then exec scripts/in-netns.sh "$0" "$@"; fi
max=${1:-2000} seconds=${2:-5}
pin=()
if [ -n "${ZU_BENCH_CPUS:-}" ]; then pin=(taskset -c "$ZU_BENCH_CPUS"); fi
export ZUDVR_SIM_PASSWORD=bench-password
# One zudvr-sim per device (17 streams), each in a process of its own, so
# that the simulators spread over the cores and are not what is measured.
peers=() sim_pids=()
start_sim() {
  local out line
  exec {out}< <(exec build/linux/sim/zudvr-sim --port 0 --config-port 0 --user bench --rate 16384)
  sim_pids+=($!)
  read -r line <&"$out"
  [[ $line =~ on\ ([0-9.]+):([0-9]+) ]] && peers+=("${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
}
for _ in $(seq $(( (max + 16) / 17 ))); do start_sim; done
per_device=$(mktemp) one_sim=$(mktemp)
trap 'kill "${sim_pids[@]}" 2>/dev/null || true; rm -f "$per_device" "$one_sim"' EXIT
echo "linux:"
"${pin[@]}" build/linux/bench/zudvr-bench scale "$max" "$seconds" bench "$ZUDVR_SIM_PASSWORD" "${peers[@]}" | grep scale |
  tee "$per_device"

# The simulator's own scale: one zudvr-sim serving every device, against the
# run above as the reference.  A ratio of the medians (one per device / one
# for all) that falls with the hundreds means its start slows with the
# streams it already serves.
device_peers=("${peers[@]}")
start_sim
echo "linux, one zudvr-sim for every device:"
"${pin[@]}" build/linux/bench/zudvr-bench scale "$max" 1 bench "$ZUDVR_SIM_PASSWORD" "${peers[@]: -2}" | grep scale |
  tee "$one_sim"
grep -h 'start p50' "$per_device" "$one_sim" | awk '
  { key = $3; ms = $6 + 0 }
  !(key in ref) { ref[key] = ms; order[++n] = key; next }
  { one[key] = ms }
  END { for (i = 1; i <= n; ++i) { k = order[i]; if (k in one && one[k] > 0)
          printf "scale: streams %s start p50 one simulator %.2f ms, one per device %.2f ms, ratio %.2f\n",
                 k, one[k], ref[k], ref[k] / one[k] } }'

# Each line with the CPU share process $1 used since the line before.
with_cpu_of() {
  local pid=$1 hz prev now t0 t1
  hz=$(getconf CLK_TCK)
  ticks() { awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0; }
  prev=$(ticks) t0=$(date +%s%N)
  while IFS= read -r line; do
    now=$(ticks) t1=$(date +%s%N)
    # Over less than a tenth of a second the clock ticks say nothing.
    awk -v l="$line" -v d=$((now - prev)) -v hz="$hz" -v ns=$((t1 - t0)) \
      'BEGIN { if (ns < 1e8) print l; else printf "%s; wineserver CPU %.0f %%\n", l, 100 * d / hz / (ns / 1e9) }'
    prev=$now t0=$t1
  done
}

if [ -x build/win32/bench/zudvr-bench.exe ]; then
  export WINEPREFIX="$PWD/build/win32/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineserver -w  # a server of this prefix from an earlier run
  # In the foreground of a job of ours, so that its CPU can be read; wine
  # finds it through the prefix's server socket.
  "${pin[@]}" wineserver -f -p >/dev/null 2>&1 &
  server_pid=$!
  server_dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  for _ in $(seq 100); do compgen -G "/tmp/*wine*/$server_dir/socket" >/dev/null && break; sleep 0.1; done
  # The program as linked (large-address-aware: 4 GiB of address space) and
  # a copy without the mark (2 GiB), what an application that does not set
  # it gets.
  plain=build/win32/bench/zudvr-bench-plain.exe
  python3 bench/without_large_address.py build/win32/bench/zudvr-bench.exe "$plain"
  for exe in zudvr-bench.exe zudvr-bench-plain.exe; do
    case $exe in
      zudvr-bench.exe) echo "win32 under wine, large-address-aware:" ;;
      *) echo "win32 under wine, without the large-address mark:" ;;
    esac
    (cd build/win32 && "${pin[@]}" wine "bench/$exe" scale "$max" "$seconds" bench "$ZUDVR_SIM_PASSWORD" "${device_peers[@]}" |
       grep --line-buffered scale | with_cpu_of "$server_pid") || echo "(the process ended early)"
  done
  rm -f "$plain"
  wineserver -k || true
  wait "$server_pid" 2>/dev/null || true
fi
