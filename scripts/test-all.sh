#!/usr/bin/env bash
# Builds every target and runs the whole test suite on each: Linux, Linux
# under ThreadSanitizer and under AddressSanitizer, and the 32-bit Windows DLL
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

run_linux() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  scripts/in-netns.sh ctest --preset "$preset" -j "$((jobs > 4 ? jobs : 4))"
}

run_linux linux
run_linux linux-tsan
run_linux linux-asan
scripts/fuzz.sh --smoke
scripts/test-win32.sh
