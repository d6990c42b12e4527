#!/usr/bin/env bash
# Packs the C# binding (pack.sh), builds its NUnit tests against the package
# with Mono and runs them against a zudvr-sim:  run.sh INCLUDE_DIR LIBDIR ZUDVR_SIM WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
include=$1 libdir=$2 sim=$3 work=$4
mkdir -p "$work"
/usr/bin/python3 "$here/generate.py" --check "$here/ZuDvrNet.Native.cs" "$include/ZuDvrNet.h"
/usr/bin/python3 "$here/generate.py" --check "$here/ZuDvrNet.Tables.cs" --tables "$include"
# The tests use the package as users get it: its assembly, its native library.
rm -rf "$work/package"
nupkg=$("$here/pack.sh" "$work" --linux "$libdir/libZuDvrNet.so")
mkdir -p "$work/package"
(cd "$work/package" && unzip -q "$nupkg")
for f in ZuDvrNet.nuspec lib/netstandard2.0/ZuDvrNet.dll lib/netstandard2.0/ZuDvrNet.xml runtimes/linux-x64/native/libZuDvrNet.so; do
  [ -f "$work/package/$f" ] || { echo "the package lacks $f"; exit 1; }
done
nunit=/usr/lib/cli/nunit.framework-2.6.3/nunit.framework.dll
cp "$work/package/lib/netstandard2.0/ZuDvrNet.dll" "$work/"
mcs -nologo -warnaserror -target:library -r:"$work/ZuDvrNet.dll" -r:"$nunit" -out:"$work/ZuDvrNet.Tests.dll" \
    "$here"/tests/*.cs
cat >"$work/recorder.conf" <<'CONF'
[user admin]
[user nobody]
answer = 0
[user guest]
answer = 10
[channel 5]
drop-after = 40000
[channel 6]
refuse = 0x00001234
CONF
export ZUDVR_SIM_PASSWORD=csharp-pw
coproc SIM { exec "$sim" --settings "$work/recorder.conf" --port 0; }
sim_pid=$SIM_PID  # bash unsets SIM_PID once the coprocess has ended
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
read -r media <&"${SIM[0]}"
read -r config <&"${SIM[0]}"
[[ $media =~ on\ ([0-9.]+):([0-9]+) ]] && export ZUDVR_HOST=${BASH_REMATCH[1]} ZUDVR_PORT=${BASH_REMATCH[2]}
[[ $config =~ :([0-9]+)$ ]] && export ZUDVR_CONFIG_PORT=${BASH_REMATCH[1]}
cat <&"${SIM[0]}" >/dev/null &  # the simulator must never block on a full pipe
cd "$work"
rm -f TestResult.xml
LD_LIBRARY_PATH="$work/package/runtimes/linux-x64/native" \
  nunit-console -nologo -noshadow -domain=None -result="$work/TestResult.xml" "$work/ZuDvrNet.Tests.dll" &
nunit_pid=$!
# Mono waits at exit for the library's lasting threads (the LAN listeners, the
# message delivery) once they have run a managed callback: the verdict is the
# result file, and a runner still waiting a while after writing it is ended.
for _ in $(seq 1 2400); do
  kill -0 "$nunit_pid" 2>/dev/null || break
  grep -q "</test-results>" TestResult.xml 2>/dev/null && break
  sleep 0.1
done
for _ in $(seq 1 50); do
  kill -0 "$nunit_pid" 2>/dev/null || break
  sleep 0.1
done
kill "$nunit_pid" 2>/dev/null || true
wait "$nunit_pid" 2>/dev/null || true
/usr/bin/python3 - TestResult.xml <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
total, failures, errors = (int(root.get(k)) for k in ("total", "failures", "errors"))
print("C# binding: %d tests, %d failures, %d errors" % (total, failures, errors))
sys.exit(0 if total > 0 and failures == 0 and errors == 0 else 1)
PY
