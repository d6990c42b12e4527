#!/usr/bin/env python3
"""Tags a wheel that carries the 32-bit Windows DLL as what it is: pure
Python over ctypes plus that DLL, so py3-none-win32 (a wheel built on
Linux is tagged for Linux).  retag_wheel.py WHEEL OUTDIR; prints the new
wheel's path."""
import os
import subprocess
import sys
import tempfile

wheel, outdir = sys.argv[1:3]
with tempfile.TemporaryDirectory() as work:
    subprocess.run([sys.executable, "-m", "wheel", "unpack", "-d", work, wheel], check=True, stdout=subprocess.DEVNULL)
    (unpacked,) = os.listdir(work)
    root = os.path.join(work, unpacked)
    (info,) = [d for d in os.listdir(root) if d.endswith(".dist-info")]
    path = os.path.join(root, info, "WHEEL")
    with open(path) as f:
        lines = [line for line in f.read().splitlines() if not line.startswith(("Tag:", "Root-Is-Purelib:"))]
    lines += ["Root-Is-Purelib: false", "Tag: py3-none-win32"]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.makedirs(outdir, exist_ok=True)
    before = set(os.listdir(outdir))
    subprocess.run([sys.executable, "-m", "wheel", "pack", "-d", outdir, root], check=True, stdout=subprocess.DEVNULL)
    (made,) = set(os.listdir(outdir)) - before or {os.path.basename(wheel).replace("cp311-cp311-linux_x86_64", "py3-none-win32")}
    print(os.path.join(outdir, made))
