#!/usr/bin/env bash
# Installs what building and testing need, on Debian.  Idempotent.
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for p in cmake ninja-build g++ clang libclang-rt-dev libgtest-dev googletest libcli11-dev python3 iproute2 util-linux binutils; do
  have "$p" || need+=("$p")
done
# The SDK's own checks: pkg-config for the installed tree, pytest for the
# Python package and its wheel in a venv, Mono and NUnit for the C# binding, Google Benchmark, help2man
# for the manual pages, ffmpeg for a real H.264 stream through the simulator,
# Doxygen for the HTML reference, tshark and tcpdump for the Wireshark
# dissector's tests.
for p in pkg-config python3-pytest python3-venv python3-pip python3-setuptools python3-wheel mono-mcs mono-runtime \
         libnunit-cil-dev nunit-console libbenchmark-dev help2man ffmpeg doxygen tshark tcpdump; do
  have "$p" || need+=("$p")
done
# The release packages: cpack's Debian tools (dpkg-shlibdeps, file) and lintian.
for p in dpkg-dev file gzip lintian; do
  have "$p" || need+=("$p")
done
# The gateway: GStreamer's RTSP server and plugins, libmosquitto and a broker
# for its tests, cpp-httplib with OpenSSL, nlohmann-json and toml++.
for p in libgstrtspserver-1.0-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base \
         gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav \
         gstreamer1.0-tools gstreamer1.0-rtsp libmosquitto-dev mosquitto mosquitto-clients nlohmann-json3-dev \
         libtomlplusplus-dev libcpp-httplib-dev libssl-dev; do
  have "$p" || need+=("$p")
done
# The web console's browser tests: Debian's Chromium, driven by
# playwright-core from npm (tests/browser) with no browser download.
for p in chromium fonts-dejavu-core; do
  have "$p" || need+=("$p")
done
command -v node >/dev/null 2>&1 || need+=(nodejs)
command -v npm >/dev/null 2>&1 || need+=(npm)
if [ "${ZU_WITH_WIN32:-1}" = 1 ]; then
  # llvm-dlltool makes the zip's import library for MSVC from the .def.
  for p in g++-mingw-w64-i686 wine wine32:i386 llvm; do
    have "$p" || need+=("$p")
  done
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  if [ "${ZU_WITH_WIN32:-1}" = 1 ] && ! dpkg --print-foreign-architectures | grep -q i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
# playwright-core as the lock file pins it; it never downloads a browser.
browser_tests="$(dirname "$0")/../tests/browser"
if [ ! -d "$browser_tests/node_modules/playwright-core" ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$browser_tests" --no-audit --no-fund --loglevel=error >/dev/null
fi
