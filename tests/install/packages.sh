#!/usr/bin/env bash
# The release packages as a distribution checks them:
#   packages.sh BUILD_DIR WORK_DIR
# cpack makes them from the build; each Debian package must hold what its
# name promises, stripped, with its symbols in a -dbgsym package, Depends
# from the binaries, a maintainer's address, and lintian must find no error
# or warning (the overrides it honours carry their reasons).
set -euo pipefail
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack -G "TGZ;DEB" -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
cd "$work"
fail() { echo "packages: $*"; exit 1; }
# grep over the whole input, read first: grep -q alone would close the pipe
# under a writer that pipefail then counts as failed.
holds() { local text; text=$(cat); grep -q "$@" <<<"$text"; }
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
field() { dpkg-deb -f "$1" "$2"; }
files() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
has() { files "$1" | holds -x "$2" || fail "$1 lacks $2"; }
deb() { ls "$1"_*.deb 2>/dev/null | head -1; }

lib=$(deb libzudvrnet1) dev=$(deb libzudvrnet-dev) tools=$(deb zudvr)
[ -n "$lib" ] && [ -n "$dev" ] && [ -n "$tools" ] || fail "missing packages: $(ls)"

has "$lib" "/usr/lib/$arch/libZuDvrNet.so.1"
files "$lib" | holds '\.h$\|/bin/' && fail "$lib holds more than the runtime library"
dpkg-deb --ctrl-tarfile "$lib" | tar -xO ./shlibs | holds -x "libZuDvrNet 1 libzudvrnet1 (>= [0-9.]*-1)" ||
  fail "$lib has no shlibs entry for its SONAME"
dpkg-deb --ctrl-tarfile "$lib" | tar -xO ./triggers | holds -x "activate-noawait ldconfig" || fail "$lib lacks its ldconfig trigger"
field "$lib" Depends | holds 'libc6 (>= ' || fail "$lib Depends not from the binary: $(field "$lib" Depends)"

for f in /usr/include/ZuDvrNet.h /usr/include/ZuDvrNetCatalogue.def /usr/include/ZuDvrNetCatalogue.h \
         /usr/include/ZuDvrNet.hpp "/usr/lib/$arch/libZuDvrNet.so" \
         "/usr/lib/$arch/pkgconfig/zudvrnet.pc" "/usr/lib/$arch/cmake/ZuDvrNet/ZuDvrNetConfig.cmake"; do
  has "$dev" "$f"
done
field "$dev" Depends | holds '^libzudvrnet1 (= ' || fail "$dev does not depend on its library"

for f in /usr/bin/zudvr /usr/bin/zudvr-sim /usr/share/man/man1/zudvr.1.gz /usr/share/bash-completion/completions/zudvr; do
  has "$tools" "$f"
done
field "$tools" Depends | holds 'libzudvrnet1 (= .*libstdc++6 (>= ' || fail "$tools Depends: $(field "$tools" Depends)"

for p in "$lib" "$dev" "$tools"; do
  field "$p" Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "$p Maintainer has no address"
  has "$p" "/usr/share/doc/$(field "$p" Package)/copyright"
done

# Stripped binaries, whose symbols are in the -dbgsym package under their
# build id; the archive is stripped too.
mkdir -p x/lib x/tools x/dbg x/tgz
dpkg-deb -x "$lib" x/lib
dpkg-deb -x "$tools" x/tools
for d in libzudvrnet1 zudvr; do dpkg-deb -x "$(ls ${d}-dbgsym_*.ddeb)" x/dbg; done
tar -xzf zudvrnet-*.tar.gz -C x/tgz
for bin in x/lib/usr/lib/$arch/libZuDvrNet.so.1.* x/tools/usr/bin/zudvr x/tools/usr/bin/zudvr-sim \
           x/tgz/*/bin/zudvr x/tgz/*/lib/$arch/libZuDvrNet.so.1.*; do
  readelf -S "$bin" 2>/dev/null | holds '\.debug_info' && fail "$bin is not stripped"
done
for bin in x/lib/usr/lib/$arch/libZuDvrNet.so.1.* x/tools/usr/bin/zudvr; do
  id=$(readelf -n "$bin" | awk '/Build ID/ {print $3}')
  debug=x/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  [ -f "$debug" ] && readelf -S "$debug" 2>/dev/null | holds '\.debug_info' || fail "no debug symbols for $bin"
done

# lintian on the packages; the -dbgsym ones are left out, as distributions
# leave their automatic -dbgsym packages out (and CPack's md5sums of them list
# build paths).
lintian --tag-display-limit 0 --fail-on error,warning ./*.deb >lintian.log 2>&1 || { cat lintian.log; fail "lintian"; }
echo "packages: $(ls ./*.deb ./*.ddeb ./*.tar.gz | xargs -n1 basename | tr '\n' ' ')"
