#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora.

    make_seeds.py DEST [FILE...]

DEST/module gets a few small modules built here (every effect command, the
2-, 8- and 32-channel layouts) and every FILE ending in .mod, cut to the
100000 bytes the demo reads. DEST/mesh gets the smallest mesh, a one-triangle
mesh with a pivot and a point part, and every FILE ending in .dump. Small
hand-made seeds keep the fuzzer fast; the real files give it realistic depth.
"""
import os
import struct
import sys

MODULE_IMAGE_BYTES = 100000


def mod_cell(sample, period, effect, param):
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF,
                  ((sample & 0x0F) << 4) | effect, param])


def module(tag, channels, patterns, cell_at, samples):
    """samples: list of (data bytes, loop start bytes, loop length bytes, finetune, volume)."""
    out = bytearray(b"fuzz seed".ljust(20, b"\0"))
    for s in range(31):
        if s < len(samples):
            data, loop_start, loop_length, finetune, volume = samples[s]
            out += b"".ljust(22, b"\0") + struct.pack(
                ">HBBHH", len(data) // 2, finetune, volume, loop_start // 2, loop_length // 2)
        else:
            out += b"".ljust(22, b"\0") + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    orders = list(range(patterns)) + [0] * (128 - patterns)
    out += bytes([patterns, 0]) + bytes(orders) + tag
    for p in range(patterns):
        for row in range(64):
            for c in range(channels):
                out += mod_cell(*cell_at(p, row, c))
    for data, *_ in samples:
        out += data
    return bytes(out)


PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 214, 113]


def square(length, half):
    return bytes((100 if (i // half) % 2 else 156) for i in range(length))


def saw(length):
    return bytes((i * 256 // length) & 0xFF for i in range(length))


def effect_soup(p, row, c):
    """Every effect, with parameters that reach the edges, spread over rows."""
    effect = (row + 3 * c + p) % 16
    param = (row * 37 + c * 11 + p * 5) & 0xFF
    if effect == 0xB:
        param %= 3  # stay inside the song most of the time
    if effect == 0xF and row % 8:
        param = 1 + param % 8
    period = PERIODS[(row + c) % len(PERIODS)] if row % 3 == 0 else 0
    sample = 1 + (row + c) % 3 if period or row % 5 == 0 else 0
    return sample, period, effect, param


def plain(p, row, c):
    if row % 4:
        return 0, 0, 0, 0
    return 1 + c % 2, PERIODS[(row // 4 + c) % len(PERIODS)], 0xC, 48


SAMPLES = [
    (square(64, 8), 0, 64, 0, 64),       # looping whole
    (saw(256), 128, 64, 8, 40),          # loop inside, finetune -8
    (square(32, 4), 0, 2, 3, 200),       # one-shot, volume above 64
]


def modules():
    yield "effects-4ch.mod", module(b"M.K.", 4, 2, effect_soup, SAMPLES)
    yield "plain-2ch.mod", module(b"2CHN", 2, 1, plain, SAMPLES[:2])
    yield "effects-flt8.mod", module(b"FLT8", 8, 1, effect_soup, SAMPLES)
    yield "plain-32ch.mod", module(b"32CH", 32, 1, plain, SAMPLES)


def le16(v):
    return struct.pack("<H", v & 0xFFFF)


def mesh_triangle():
    out = bytearray(le16(256) + struct.pack("<I", 3))
    for v in [(0, 0, 0), (256, 0, 0), (0, 256, 0)]:
        out += b"".join(le16(x) for x in v)
    out += struct.pack("<I", 1) + le16(0) + le16(0) + le16(256)
    out += b"mred\0" + struct.pack("<11f", *([1.0] * 9 + [0.0, 20.0]))
    out += b"opivot_root\0"
    out += b"obody\0" + b"ga\0red\0" + le16(2)
    out += bytes([3]) + le16(0) + le16(1) + le16(2) + le16(0) + le16(0) + le16(0)
    out += bytes([0])                           # a face with no corners
    out += b"\n" + b"gb\0blue\0" + le16(0)      # a stray byte, a group with no material
    out += b"opoint_marker\0q"
    return bytes(out)


def meshes():
    yield "smallest.dump", le16(1) + struct.pack("<II", 0, 0) + b"q"
    yield "triangle.dump", mesh_triangle()


def main():
    dest = sys.argv[1]
    for kind in ("module", "mesh"):
        os.makedirs(os.path.join(dest, kind), exist_ok=True)
    for name, data in modules():
        open(os.path.join(dest, "module", name), "wb").write(data)
    for name, data in meshes():
        open(os.path.join(dest, "mesh", name), "wb").write(data)
    for path in sys.argv[2:]:
        base = os.path.basename(path)
        if path.endswith(".mod"):
            data = open(path, "rb").read(MODULE_IMAGE_BYTES)
            open(os.path.join(dest, "module", base), "wb").write(data)
        elif path.endswith(".dump"):
            open(os.path.join(dest, "mesh", base), "wb").write(open(path, "rb").read())


if __name__ == "__main__":
    main()
