#!/usr/bin/env bash
# Builds the 32-bit Windows DLL, the simulator and the test suite with
# mingw-w64 and runs the suite under Wine inside the private network
# namespace.  Wine gets a prefix of its own (build/win32/wineprefix) whose
# server runs inside the namespace: a server left outside would own every
# socket of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export WINEPREFIX="$root/build/win32/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installers, no dialogs: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ "${1:-}" = --inside ]; then
  jobs=$(nproc)
  wineserver -p3
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
  fi
  rc=0
  ctest --preset win32 -j "$((jobs > 4 ? jobs : 4))" || rc=$?
  wineserver -w
  exit "$rc"
fi

start=$(date +%s)
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)"
mkdir -p "$WINEPREFIX"
# Wait for a server of this prefix from an earlier run, started elsewhere.
wineserver -w
scripts/in-netns.sh "$0" --inside
echo "win32: built and tested in $(( $(date +%s) - start )) s"
