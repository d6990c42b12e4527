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

expect() {  # expect PATTERN COMMAND...: the command succeeds and prints PATTERN, its one result line
  local pattern=$1 out
  shift
  out=$("$zudvr" "$@" 2>"$work/stderr") || { echo "FAILED ($?): zudvr $*"; cat "$work/stderr"; exit 1; }
  grep -Eq "$pattern" <<<"$out" || { echo "zudvr $*: no \"$pattern\" in:"; echo "$out"; exit 1; }
  [ "$(wc -l <<<"$out")" -eq 1 ] || { echo "zudvr $*: more than its result on standard output:"; echo "$out"; exit 1; }
}

head -c 30000 /dev/urandom >"$work/blob.bin"
if [ "$what" = upgrade ]; then
  expect '^upgrade done: 30000 bytes$' upgrade "${at[@]}" "$work/blob.bin"
  # Standard error is a file here: plain progress lines, no bar drawn in place.
  grep -q '^upgrade: 30000 of 30000 bytes' "$work/stderr" || { echo "no last progress line"; cat "$work/stderr"; exit 1; }
  if grep -q $'\r' "$work/stderr"; then echo "a bar drawn into a file"; exit 1; fi
  exit 0
fi

expect "^$(md5sum "$work/blob.bin" | cut -c1-32)  " md5 "$work/blob.bin"
expect '^time set to 00112233445566778899aabbccddeeff$' time set "${at[@]}" --hex 00112233445566778899aabbccddeeff
expect '^time 00112233445566778899aabbccddeeff$' time get "${at[@]}" --raw
expect '^time set to 2026-12-24 10:30:05$' time set "${at[@]}" --at '2026-12-24 10:30:05'
expect '^2026-12-24 10:30:05$' time get "${at[@]}"
expect '"time":"2026-12-24 10:30:05","dayOfWeek":4,' time get "${at[@]}" --json
expect '^time set to [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}$' time set "${at[@]}" --now
expect '^colour set$' colour set "${at[@]}" --hex "$(printf 'ab%.0s' {1..32})"
expect "^colour $(printf 'ab%.0s' {1..32})$" colour get "${at[@]}"
expect '^calendar 2026-11 0x[0-9A-F]{8}$' calendar "${at[@]}" --month 2026-11 --raw
expect '^2026-11:( [0-9]+)+$' calendar "${at[@]}" --month 2026-11
expect '^snapshot of channel 2: [0-9]+ bytes' snapshot "${at[@]}" --channel 2 --out "$work/picture.bin"
# --out - is the picture itself on standard output, and the note on standard error.
"$zudvr" snapshot "${at[@]}" --channel 2 --out - >"$work/piped.bin" 2>"$work/stderr"
cmp "$work/picture.bin" "$work/piped.bin"
grep -q 'in standard output' "$work/stderr" || { echo "no note for --out -"; exit 1; }
expect '^ptz sent to channel 33$' ptz "${at[@]}" --channel 33 --word1 5
expect '^shutdown accepted$' shutdown "${at[@]}"
expect '^format started$' format "${at[@]}"
expect '^config-block 30000 bytes written$' config-block set "${at[@]}" --in "$work/blob.bin"
expect '^config-block 30000 bytes' config-block get "${at[@]}" --out "$work/read.bin"
cmp "$work/blob.bin" "$work/read.bin"
"$zudvr" config-block get "${at[@]}" --out - 2>/dev/null | cmp "$work/blob.bin" -
"$zudvr" config-block set "${at[@]}" --in - <"$work/blob.bin" >/dev/null
# --quiet leaves the result alone; --verbose notes the open on standard error.
[ "$("$zudvr" shutdown "${at[@]}" --quiet 2>&1)" = "shutdown accepted" ] || { echo "--quiet changed the result"; exit 1; }
"$zudvr" shutdown "${at[@]}" --verbose 2>&1 >/dev/null | grep -q '^zudvr: opened .* password answer 9$' ||
  { echo "--verbose did not note the open"; exit 1; }
expect '^talk sent 30000 bytes, received [1-9][0-9]* bytes' talk "${at[@]}" --send "$work/blob.bin" \
  --receive "$work/heard.bin" --seconds 0.5
# A refused request: its result's name and an exit code of its kind.
if "$zudvr" calendar "${at[@]}" --month 2026-13 2>/dev/null; then echo "a bad month was taken"; exit 1; fi
echo "zudvr commands: all passed"
