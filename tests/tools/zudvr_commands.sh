#!/usr/bin/env bash
# zudvr's device commands against a zudvr-sim, as a user runs them:
#   zudvr_commands.sh ZUDVR ZUDVR_SIM WORKDIR [upgrade]
# Each command's result line is checked; "upgrade" runs the firmware upload
# (which takes its 12 s) instead of the quick commands.
set -euo pipefail
zudvr=$1 sim=$2 work=$3 what=${4:-quick}
mkdir -p "$work"
export ZUDVR_SIM_PASSWORD=commands-pw ZUDVR_PASSWORD=commands-pw
coproc SIM { exec "$sim" --port 0 --user admin --config-port 0; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
read -r media <&"${SIM[0]}"
[[ $media =~ on\ ([0-9.]+):([0-9]+) ]] && host=${BASH_REMATCH[1]} port=${BASH_REMATCH[2]}
at=(--host "$host" --port "$port" --user admin)

expect() {  # expect PATTERN COMMAND...: the command succeeds and prints PATTERN
  local pattern=$1 out
  shift
  out=$("$zudvr" "$@" 2>"$work/stderr") || { echo "FAILED ($?): zudvr $*"; cat "$work/stderr"; exit 1; }
  grep -Eq "$pattern" <<<"$out" || { echo "zudvr $*: no \"$pattern\" in:"; echo "$out"; exit 1; }
}

head -c 30000 /dev/urandom >"$work/blob.bin"
if [ "$what" = upgrade ]; then
  expect '^upgrade done: 30000 bytes$' upgrade "${at[@]}" "$work/blob.bin"
  grep -q '30000 / 30000 bytes' "$work/stderr" || { echo "no full progress bar"; exit 1; }
  exit 0
fi

expect "^$(md5sum "$work/blob.bin" | cut -c1-32)  " md5 "$work/blob.bin"
expect '^time set$' time set "${at[@]}" --hex 00112233445566778899aabbccddeeff
expect '^time 00112233445566778899aabbccddeeff$' time get "${at[@]}"
expect '^colour set$' colour set "${at[@]}" --hex "$(printf 'ab%.0s' {1..32})"
expect "^colour $(printf 'ab%.0s' {1..32})$" colour get "${at[@]}"
expect '^calendar 2026-11 0x[0-9A-F]{8}$' calendar "${at[@]}" --month 2026-11
expect '^snapshot of channel 2: [0-9]+ bytes' snapshot "${at[@]}" --channel 2 --out "$work/picture.bin"
expect '^ptz sent to channel 33$' ptz "${at[@]}" --channel 33 --word1 5
expect '^shutdown accepted$' shutdown "${at[@]}"
expect '^format started$' format "${at[@]}"
expect '^config-block 30000 bytes written$' config-block set "${at[@]}" --in "$work/blob.bin"
expect '^config-block 30000 bytes' config-block get "${at[@]}" --out "$work/read.bin"
cmp "$work/blob.bin" "$work/read.bin"
expect '^talk sent 30000 bytes, received [1-9][0-9]* bytes' talk "${at[@]}" --send "$work/blob.bin" \
  --receive "$work/heard.bin" --seconds 0.5
# A refused request: its result's name and an exit code of its kind.
if "$zudvr" calendar "${at[@]}" --month 2026-13 2>/dev/null; then echo "a bad month was taken"; exit 1; fi
echo "zudvr commands: all passed"
