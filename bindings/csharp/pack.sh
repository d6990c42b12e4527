#!/usr/bin/env bash
# Makes the NuGet package with Mono's compiler (no nuget.exe):
#   pack.sh OUTDIR [--linux libZuDvrNet.so] [--win32 ZuDvrNet.dll]
# OUTDIR/ZuDvrNet.1.0.0.2.nupkg holds lib/netstandard2.0/ZuDvrNet.dll (and its
# XML documentation) and the native libraries given, under
# runtimes/linux-x64/native/ and runtimes/win-x86/native/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
shift
linux="" win32=""
while [ $# -gt 0 ]; do
  case $1 in
    --linux) linux=$2; shift 2 ;;
    --win32) win32=$2; shift 2 ;;
    *) echo "pack.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
version=$(sed -n 's|.*<Version>\(.*\)</Version>.*|\1|p' "$here/ZuDvrNet.csproj")
stage=$out/nupkg-stage
rm -rf "$stage"
mkdir -p "$stage/lib/netstandard2.0"
mcs -nologo -warnaserror -optimize -target:library -doc:"$stage/lib/netstandard2.0/ZuDvrNet.xml" \
    -out:"$stage/lib/netstandard2.0/ZuDvrNet.dll" "$here/ZuDvrNet.Native.cs" "$here/ZuDvrNet.Tables.cs" "$here"/src/*.cs
if [ -n "$linux" ]; then
  mkdir -p "$stage/runtimes/linux-x64/native"
  cp -L "$linux" "$stage/runtimes/linux-x64/native/libZuDvrNet.so"
fi
if [ -n "$win32" ]; then
  mkdir -p "$stage/runtimes/win-x86/native"
  cp -L "$win32" "$stage/runtimes/win-x86/native/ZuDvrNet.dll"
fi
cat >"$stage/ZuDvrNet.nuspec" <<NUSPEC
<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd">
  <metadata>
    <id>ZuDvrNet</id>
    <version>$version</version>
    <authors>ZuDvrNet maintainers</authors>
    <description>Client library for networked digital video recorders.</description>
    <dependencies><group targetFramework=".NETStandard2.0" /></dependencies>
  </metadata>
</package>
NUSPEC
# A .nupkg is an OPC zip: the nuspec, the files, and the part listing.
/usr/bin/python3 - "$stage" "$out/ZuDvrNet.$version.nupkg" <<'PY'
import os, sys, zipfile
stage, target = sys.argv[1], sys.argv[2]
types = ('<?xml version="1.0" encoding="utf-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="nuspec" ContentType="application/octet"/><Default Extension="dll" ContentType="application/octet"/>'
         '<Default Extension="so" ContentType="application/octet"/><Default Extension="xml" ContentType="application/octet"/></Types>')
rels = ('<?xml version="1.0" encoding="utf-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/ZuDvrNet.nuspec" Id="R0"/></Relationships>')
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", types)
    z.writestr("_rels/.rels", rels)
    for folder, _, files in os.walk(stage):
        for name in sorted(files):
            path = os.path.join(folder, name)
            z.write(path, os.path.relpath(path, stage))
print(target)
PY
