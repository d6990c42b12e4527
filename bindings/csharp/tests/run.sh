#!/usr/bin/env bash
# Compiles the declarations and the smoke program with Mono and runs it
# against a zudvr-sim:  run.sh HEADER LIBDIR ZUDVR_SIM WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
header=$1 libdir=$2 sim=$3 work=$4
mkdir -p "$work"
/usr/bin/python3 "$here/generate.py" --check "$here/ZuDvrNet.Native.cs" "$header"
mcs -nologo -warnaserror -out:"$work/Smoke.exe" "$here/ZuDvrNet.Native.cs" "$here/tests/Smoke.cs"
export ZUDVR_SIM_PASSWORD=csharp-pw
coproc SIM { exec "$sim" --port 0 --user admin; }
sim_pid=$SIM_PID  # bash unsets SIM_PID once the coprocess has ended
read -r media <&"${SIM[0]}"
read -r config <&"${SIM[0]}"
[[ $media =~ on\ ([0-9.]+):([0-9]+) ]] && host=${BASH_REMATCH[1]} port=${BASH_REMATCH[2]}
[[ $config =~ :([0-9]+)$ ]] && cport=${BASH_REMATCH[1]}
rc=0
LD_LIBRARY_PATH="$libdir" mono "$work/Smoke.exe" "$host" "$port" "$cport" "$ZUDVR_SIM_PASSWORD" || rc=$?
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
exit "$rc"
