#!/usr/bin/env bash
# Builds the zudvrnet wheel with the shared library inside, offline:
#   build_wheel.sh LIBRARY OUTDIR      (LIBRARY: libZuDvrNet.so.1 or ZuDvrNet.dll)
# The package is staged in OUTDIR/stage so the source tree stays clean.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
library=$1 out=$2
stage=$out/stage
rm -rf "$stage"
mkdir -p "$stage"
cp -r "$here/zudvrnet" "$here/pyproject.toml" "$here/setup.py" "$here/README.md" "$stage/"
find "$stage" -name __pycache__ -prune -exec rm -rf {} +
case $library in
  *.dll) cp -L "$library" "$stage/zudvrnet/ZuDvrNet.dll" ;;
  *) cp -L "$library" "$stage/zudvrnet/libZuDvrNet.so.1" ;;  # the name the package loads
esac
cd "$stage"
/usr/bin/python3 -m pip wheel --no-build-isolation --no-deps --quiet --wheel-dir "$out" . >/dev/null
ls "$out"/zudvrnet-*.whl
