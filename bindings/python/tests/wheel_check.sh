#!/usr/bin/env bash
# The wheel as users get it: built with the library inside, installed into
# a fresh venv (no network, no ZUDVRNET_LIBRARY), imported and used
# against a zudvr-sim:   wheel_check.sh LIBRARY ZUDVR_SIM WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
library=$1 sim=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
wheel=$("$here/build_wheel.sh" "$library" "$work/dist")
/usr/bin/python3 -m venv "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --no-deps --quiet "$wheel"
export ZUDVR_SIM_PASSWORD=wheel-pw
coproc SIM { exec "$sim" --port 0 --user admin --config-port 0; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
read -r media <&"${SIM[0]}"
[[ $media =~ on\ ([0-9.]+):([0-9]+) ]] && host=${BASH_REMATCH[1]} port=${BASH_REMATCH[2]}
cd "$work"
env -u ZUDVRNET_LIBRARY "$work/venv/bin/python" - "$host" "$port" <<'PY'
import datetime, os, sys
import zudvrnet
assert os.path.dirname(zudvrnet.__file__).startswith(sys.prefix), zudvrnet.__file__
assert os.path.exists(os.path.join(os.path.dirname(zudvrnet.__file__), "py.typed"))
host, port = sys.argv[1], int(sys.argv[2])
with zudvrnet.Device.open(host, port, "admin", "wheel-pw") as dvr:
    with dvr.live(0) as stream:
        received = 0
        for block in stream:
            received += len(block)
            if received > 50000:
                break
    files = dvr.search(datetime.date(2026, 12, 24), channels=[3])
print("wheel %s: streamed %d bytes, %d files" % (zudvrnet.sdk_version(), received, len(files)))
PY
