#!/usr/bin/env bash
# Builds the library and runs the zudvr demo against its embedded simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
ZU_WITH_WIN32=0 scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)" --target zudvr >/dev/null
exec build/linux/tools/zudvr/zudvr demo "$@"
