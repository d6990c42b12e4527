#!/usr/bin/env bash
# A channel of zudvr-sim serves a real H.264 stream (made by ffmpeg) over and
# over; zudvr live writes it to standard output and ffprobe decodes frames.
#   live_ffprobe.sh ZUDVR ZUDVR_SIM WORKDIR
set -euo pipefail
zudvr=$1 sim=$2 work=$3
mkdir -p "$work"
cd "$work"
ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -c:v libx264 -pix_fmt yuv420p -f h264 clip.264
export ZUDVR_SIM_PASSWORD=ffprobe-pw ZUDVR_PASSWORD=ffprobe-pw
coproc SIM { exec "$sim" --port 0 --config-port 0 --user admin --channel-file 0:clip.264 --rate 500000; }
sim_pid=$SIM_PID  # bash unsets SIM_PID once the coprocess has ended
read -r line <&"${SIM[0]}"
[[ $line =~ on\ ([0-9.]+):([0-9]+) ]] && host=${BASH_REMATCH[1]} port=${BASH_REMATCH[2]}
frames=$("$zudvr" live --host "$host" --port "$port" --user admin --channel 0 --seconds 3 --out - |
         ffprobe -v error -f h264 -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 -i -)
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
echo "ffprobe decoded $frames frames"
[ "${frames:-0}" -gt 25 ]
