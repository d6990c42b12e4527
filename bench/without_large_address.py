#!/usr/bin/env python3
"""Copies a 32-bit Windows program without its large-address-aware mark,
which is what an application that does not set it gets.
    bench/without_large_address.py FROM.exe TO.exe
The mark is bit 0x20 of the COFF header's characteristics, 22 bytes into the
PE header (whose offset is at 0x3C)."""
import shutil
import struct
import sys

shutil.copyfile(sys.argv[1], sys.argv[2])
with open(sys.argv[2], "r+b") as f:
    f.seek(0x3C)
    pe = struct.unpack("<I", f.read(4))[0]
    f.seek(pe + 22)
    flags = struct.unpack("<H", f.read(2))[0]
    f.seek(pe + 22)
    f.write(struct.pack("<H", flags & ~0x20))
