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
python3 ../../bench/without_large_address.py bench/zudvr-bench.exe "$plain"
echo "large-address-aware: $(wine bench/zudvr-bench.exe threads | grep threads)"
echo "without the mark:    $(wine "$plain" threads | grep threads)"
