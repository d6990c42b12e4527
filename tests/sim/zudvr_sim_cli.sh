#!/usr/bin/env bash
# zudvr-sim as a user types it: its version, the folders it makes, the
# secrets it keeps out of its logs, a folder of real recordings and pictures
# (made here by ffmpeg) served through zudvr and checked with ffprobe, and
# an H.264 channel file paced at its frame rate.
#   zudvr_sim_cli.sh ZUDVR ZUDVR_SIM WORKDIR
set -euo pipefail
zudvr=$1 sim=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
export ZUDVR_SIM_PASSWORD=sim-cli-secret ZUDVR_PASSWORD=sim-cli-secret
fail() { echo "FAILED: $*" >&2; exit 1; }

sim_pid=
# Starts zudvr-sim with the given options; sets host and port.
start_sim() {
  coproc SIM { exec "$sim" --port 0 --config-port 0 --user admin "$@"; }
  sim_pid=$SIM_PID  # bash unsets SIM_PID once the coprocess has ended
  local line
  while read -r line <&"${SIM[0]}"; do
    [[ $line =~ listening\ on\ ([0-9.]+):([0-9]+) ]] && { host=${BASH_REMATCH[1]} port=${BASH_REMATCH[2]}; return; }
  done
  fail "zudvr-sim $* did not start"
}
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
}
trap stop_sim EXIT
z() { "$zudvr" "$1" --host "$host" --port "$port" --user admin "${@:2}"; }
frames() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$@"
}

echo "== version"
"$sim" --version | grep -Eq '^zudvr-sim [0-9]+\.[0-9]+' || fail "--version"

echo "== folders are made, and a folder that cannot be says why"
"$sim" --port 0 --config-port 0 --store new/deep/store --record caps/new --seconds 0 >/dev/null
[ -f new/deep/store/config-store.txt ] || fail "--store made no store"
ls caps/new/zudvr-sim-*.pcap >/dev/null || fail "--record made no capture"
touch plain-file
for opt in --store --record; do
  if "$sim" --port 0 --config-port 0 $opt plain-file/sub --seconds 0 >/dev/null 2>err.txt; then fail "$opt under a file"; fi
  grep -q 'plain-file/sub' err.txt && grep -qi 'not a directory' err.txt || fail "$opt: $(cat err.txt)"
done

for folder in no-such-folder plain-file; do
  if "$sim" --port 0 --config-port 0 --recordings $folder --seconds 0 >/dev/null 2>err.txt; then fail "--recordings $folder"; fi
  grep -q "recordings folder $folder: " err.txt || fail "--recordings $folder: $(cat err.txt)"
done
mkdir -p big
head -c 300000 /dev/zero > big/ch01.jpg
if "$sim" --port 0 --config-port 0 --recordings big --seconds 0 >/dev/null 2>err.txt; then fail "an oversized picture"; fi
grep -q 'big/ch01.jpg: larger than a snapshot carries' err.txt || fail "oversized picture: $(cat err.txt)"

echo "== passwords stay out of the log and the capture"
start_sim --log requests.jsonl --record masked
z open >/dev/null
stop_sim
secret_hex=$(printf %s "$ZUDVR_SIM_PASSWORD" | od -An -tx1 | tr -d ' \n')
grep -q '"command":25' requests.jsonl || fail "no password check logged"
! grep -q "$secret_hex" requests.jsonl || fail "the log holds the password"
capture=$(ls masked/*.pcap)
! grep -aq "$ZUDVR_SIM_PASSWORD" "$capture" || fail "the capture holds the password"
start_sim --record clear --record-secrets
z open >/dev/null
stop_sim
grep -aq "$ZUDVR_SIM_PASSWORD" clear/*.pcap || fail "--record-secrets kept no password"
# The masked capture still replays: the masked field is left out.
coproc REPLAY { exec "$sim" --replay "$capture" --address 127.0.0.1 --seconds 60 2>&1; }
replay_pid=$REPLAY_PID
read -r line <&"${REPLAY[0]}"
[[ $line =~ on\ ([0-9.]+)\ port\ ([0-9,]+) ]] || fail "replay: $line"
rhost=${BASH_REMATCH[1]} rport=$(echo "${BASH_REMATCH[2]}" | tr ',' '\n' | grep -v '^8000$' | head -1)
"$zudvr" open --host "$rhost" --port "$rport" --user admin >/dev/null
wait "$replay_pid" || fail "the masked capture did not replay"

echo "== a capture stops at its size limit"
start_sim --record capped --record-max-bytes 4096
for i in 1 2 3; do z open >/dev/null; done
stop_sim
size=$(stat -c %s capped/*.pcap)
[ "$size" -le 4096 ] || fail "capture of $size bytes over its 4096 limit"

echo "== a folder of recordings and pictures"
mkdir -p rec
make_clip() {  # seconds, output, pictures a second
  ffmpeg -v error -y -f lavfi -i "testsrc=duration=$1:size=320x240:rate=${3:-25}" -c:v libx264 -g 25 -pix_fmt yuv420p \
         -f h264 "$2"
}
make_clip 2 rec/ch03_20261224_100000-100959.264
make_clip 2 rec/ch03_20261224_101000-101959.264
make_clip 1 rec/ch05_20261201_080000-080059.264
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240 -frames:v 1 rec/ch03.jpg
start_sim --recordings rec
json=$(z search --date 2026-12-24 --channel 3 --json)
python3 - "$json" <<'PY' || fail "search: $json"
import json, sys
files = json.loads(sys.argv[1])["files"]
assert [f["name"] for f in files] == ["ch03_20261224_100000-100959.264", "ch03_20261224_101000-101959.264"], files
PY
[ "$(z search --date 2026-12-24 --channel 4 --json | python3 -c 'import json,sys; print(json.load(sys.stdin)["count"])')" = 0 ] ||
  fail "channel 4 has no recordings"
z download ch03_20261224_101000-101959.264 --out got.264 2>/dev/null
cmp got.264 rec/ch03_20261224_101000-101959.264 || fail "download differs from the file"
[ "$(frames -f h264 got.264)" = 50 ] || fail "downloaded clip does not decode to 50 frames"
z replay --channel 3 --date 2026-12-24 --from 10:00:00 --to 10:10:00 --out span.264 2>/dev/null
cmp span.264 rec/ch03_20261224_100000-100959.264 || fail "record data of a whole file's span differs from it"
z replay --channel 3 --date 2026-12-24 --from 10:05:00 --to 10:15:00 --out two.264 2>/dev/null
n=$(frames -f h264 two.264)
[ "$n" -gt 25 ] && [ "$n" -lt 100 ] || fail "record data across two files decodes to $n frames"
z replay --channel 3 --date 2026-12-24 --from 10:30:00 --to 11:00:00 --out none.264 2>/dev/null
[ ! -s none.264 ] || fail "record data where no file was recorded"
# Bit d - 1 for day d: the 1st and the 24th of December, nothing in November.
z calendar --month 2026-12 --raw 2>/dev/null | grep -q '0x00800001' || fail "calendar: $(z calendar --month 2026-12)"
z calendar --month 2026-11 --raw 2>/dev/null | grep -q '0x00000000' || fail "calendar: $(z calendar --month 2026-11)"
z snapshot --channel 3 --out snap3.jpg 2>/dev/null
cmp snap3.jpg rec/ch03.jpg || fail "the snapshot is not the folder's picture"
z snapshot --channel 2 --out snap2.jpg 2>/dev/null
ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 snap2.jpg | grep -qx 'mjpeg,320,240' ||
  fail "the built-in snapshot is no JPEG"
ffmpeg -v error -i snap2.jpg -f null - || fail "the built-in snapshot does not decode"
"$zudvr" config-block get --host "$host" --port "$port" --user admin --out block.bin 2>/dev/null
grep -q "^\[recorder\]" block.bin || fail "no configuration block"
stop_sim

echo "== an H.264 channel file goes out at its frame rate"
live_frames() {  # options of zudvr-sim: pictures of 2 s of channel 0
  start_sim "$@"
  z live --channel 0 --seconds 2 --out - 2>/dev/null | frames -f h264 -i -
  stop_sim
}
make_clip 10 live10.264 10
# The rate the file declares (10 a second), then the rate --fps gives; the
# whole file at the stream rate would be 100 pictures or more.
n=$(live_frames --channel-file 0:live10.264)
[ "$n" -ge 10 ] && [ "$n" -le 35 ] || fail "2 s of a 10 fps channel gave $n pictures"
n=$(live_frames --channel-file 0:live10.264 --fps 40)
[ "$n" -ge 50 ] && [ "$n" -le 100 ] || fail "2 s at --fps 40 gave $n pictures"
echo "all zudvr-sim checks passed"
