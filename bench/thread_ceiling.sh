#!/usr/bin/env bash
# The thread ceiling of the 32-bit programs under Wine: zudvr-bench.exe as
# linked (large-address-aware) and a copy without that mark, which is what
# an application that does not set it gets.
#   bench/thread_ceiling.sh      (after scripts/test-win32.sh has built build/win32)
set -euo pipefail
cd "$(dirname "$0")/../build/win32"
export WINEPREFIX="$PWD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
plain=bench/zudvr-bench-plain.exe
trap 'rm -f "$plain"' EXIT
cp bench/zudvr-bench.exe "$plain"
# The mark is bit 0x20 of the COFF header's characteristics, 22 bytes into
# the PE header (whose offset is at 0x3C).
python3 - "$plain" <<'PY'
import struct, sys
with open(sys.argv[1], "r+b") as f:
    f.seek(0x3C); pe = struct.unpack("<I", f.read(4))[0]
    f.seek(pe + 22); flags = struct.unpack("<H", f.read(2))[0]
    f.seek(pe + 22); f.write(struct.pack("<H", flags & ~0x20))
PY
echo "large-address-aware: $(wine bench/zudvr-bench.exe threads | grep threads)"
echo "without the mark:    $(wine "$plain" threads | grep threads)"
