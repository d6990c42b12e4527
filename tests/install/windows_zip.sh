#!/usr/bin/env bash
# The Windows SDK zip as its user unpacks it:
#   windows_zip.sh BUILD_DIR WORK_DIR CXX
# cpack makes it; it must hold the DLL, both import libraries (the one for
# MSVC made from the .def, resolving the callers' decorated names to the
# DLL's plain ones), the header, the examples, the HTML reference and the
# bindings; and the examples must build with MinGW from the zip alone.
set -euo pipefail
build=$1 work=$2 cxx=$3
rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack -G ZIP -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
fail() { echo "zip: $*"; exit 1; }
cd "$work"
zip=$(ls zudvrnet-*-win32.zip)
mkdir unpacked
(cd unpacked && cmake -E tar xf "../$zip")
sdk=$(ls -d unpacked/*/)
for f in bin/ZuDvrNet.dll bin/zudvr.exe bin/zudvr-sim.exe include/ZuDvrNet.h include/ZuDvrNetCatalogue.def \
         include/ZuDvrNetCatalogue.h include/ZuDvrNet.hpp \
         lib/ZuDvrNet.def lib/libZuDvrNet.dll.a lib/ZuDvrNet.lib doc/html/index.html \
         examples/live_to_file.cpp examples/search_download.cpp examples/config_edit.cpp examples/CMakeLists.txt \
         bindings/csharp/ZuDvrNet.Native.cs; do
  [ -f "$sdk/$f" ] || fail "no $f"
done
ls "$sdk"/bindings/python/zudvrnet-*-py3-none-win32.whl >/dev/null 2>&1 || fail "no Python wheel for win32"

# MSVC's import library: every export, named as an MSVC caller's object
# asks for it (_Name@N), imported by the DLL's plain name.
# (Whole outputs first: grep -q would close the pipe under them.)
symbols=$("$(command -v llvm-nm || command -v llvm-nm-14)" "$sdk/lib/ZuDvrNet.lib" 2>/dev/null)
grep -q ' T _ZU_DVR_NET_Open_Device@32$' <<<"$symbols" || fail "ZuDvrNet.lib lacks _ZU_DVR_NET_Open_Device@32"
exports=$(grep -c '^    ZU_' "$sdk/lib/ZuDvrNet.def")
[ "$(grep -c ' T _ZU_' <<<"$symbols")" = "$exports" ] || fail "ZuDvrNet.lib lacks exports"
members=$("$(command -v llvm-readobj || command -v llvm-readobj-14)" "$sdk/lib/ZuDvrNet.lib" 2>/dev/null)
grep -A6 '_ZU_DVR_NET_Open_Device@32' <<<"$members" | grep -q 'Name type: undecorate' ||
  fail "ZuDvrNet.lib does not import by the plain name"

# The examples, from the zip alone.
for example in live_to_file search_download config_edit; do
  "$cxx" -std=c++17 -I"$sdk/include" "$sdk/examples/$example.cpp" -L"$sdk/lib" -lZuDvrNet -static \
    -o "$sdk/bin/$example.exe" || fail "$example does not build from the zip"
done
# One of them starts against the zip's DLL and gives its usage.
if command -v wine >/dev/null; then
  out=$(cd "$sdk/bin" && wine ./live_to_file.exe 2>&1 || true)
  grep -qi "usage" <<<"$out" || fail "live_to_file.exe did not run: $out"
fi
echo "zip: $zip holds the SDK; its examples build from it"
