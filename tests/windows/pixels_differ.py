#!/usr/bin/env python3
"""Counts the pixels that differ between pairs of 8-bit RGB or RGBA PNGs.

    pixels_differ.py A_DIR B_DIR NAME...

Prints one line per picture that differs ("NAME: N of M pixels differ") and
a total line; exit status 0 when none differs, 1 otherwise. Reads the PNGs
with zlib alone (non-interlaced, any filter), so it needs no imaging library.
"""
import struct
import sys
import zlib

import numpy as np


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: not an 8-bit RGB(A) non-interlaced PNG")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = np.frombuffer(zlib.decompress(idat), dtype=np.uint8).reshape(height, stride + 1)
    out = np.zeros((height, stride), dtype=np.int32)
    previous = np.zeros(stride, dtype=np.int32)
    for y in range(height):
        kind, line = raw[y, 0], raw[y, 1:].astype(np.int32)
        row = np.zeros(stride, dtype=np.int32)
        if kind == 0:
            row = line
        elif kind == 2:
            row = (line + previous) & 255
        else:  # Sub, Average, Paeth: each byte depends on the one to its left
            for x in range(stride):
                left = row[x - channels] if x >= channels else 0
                up = previous[x]
                corner = previous[x - channels] if x >= channels else 0
                if kind == 1:
                    guess = left
                elif kind == 3:
                    guess = (left + up) // 2
                else:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    guess = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                row[x] = (line[x] + guess) & 255
        out[y] = row
        previous = row
    return out.reshape(height, width, channels)


def main():
    a_dir, b_dir, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    total = differing = 0
    for name in names:
        a, b = read_png(f"{a_dir}/{name}"), read_png(f"{b_dir}/{name}")
        if a.shape != b.shape:
            print(f"{name}: {a.shape[1]}x{a.shape[0]} against {b.shape[1]}x{b.shape[0]}")
            differing += a.shape[0] * a.shape[1]
            continue
        n = int(np.any(a != b, axis=2).sum())
        total += a.shape[0] * a.shape[1]
        if n:
            print(f"{name}: {n} of {a.shape[0] * a.shape[1]} pixels differ")
        differing += n
    print(f"{differing} of {total} pixels differ in {len(names)} pictures")
    return 0 if differing == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
