#!/usr/bin/env python3
"""Damaged inputs for the fault matrix (fault_matrix.sh).

    matrix_inputs.py module KIND BASE.mod OUT
    matrix_inputs.py mesh KIND BASE.dump OUT

Module kinds: empty, cut-header (600 bytes), cut-patterns (inside pattern 0),
cut-samples (half-way through the sample data), long (past 100000 bytes),
unknown-tag ("m.k."), order-128 (an entry of 200 past the song's length),
first-row-jump (B05 on the first row), garbage-cells (every pattern byte
random, seeded, so a run is repeatable).
Mesh kinds: empty, truncated (half the file), bad-indices (a triangle whose
face names vertex 7 of 3), long-name (a part name of 1000 bytes; 999 fit).
"""
import random
import struct
import sys

# The MOD layout, as replayer/module_format.h names it (PT_PATTERNS_AT, PT_TAG_AT, ...).
HEADER_BYTES = 1084
TAG_AT = 1080
ORDERS_AT = 952
SONG_LENGTH_AT = 950
SAMPLE_HEADERS_AT = 20
SAMPLE_HEADER_BYTES = 30
CHANNELS = {b"M.K.": 4, b"M!K!": 4, b"4CHN": 4, b"FLT4": 4, b"2CHN": 2, b"6CHN": 6, b"8CHN": 8,
            b"FLT8": 8, b"OCTA": 8}


def channels(data):
    tag = bytes(data[TAG_AT:TAG_AT + 4])
    if tag in CHANNELS:
        return CHANNELS[tag]
    return int(tag[:2])  # "10CH".."32CH"


def pattern_bytes(data):
    highest = max(data[ORDERS_AT:ORDERS_AT + 128])
    return (highest + 1) * 256 * channels(data)


def sample_bytes(data):
    total = 0
    for s in range(31):
        at = SAMPLE_HEADERS_AT + s * SAMPLE_HEADER_BYTES + 22
        total += struct.unpack(">H", data[at:at + 2])[0] * 2
    return total


def module(kind, data):
    data = bytearray(data)
    samples_at = HEADER_BYTES + pattern_bytes(data)
    if kind == "empty":
        return b""
    if kind == "cut-header":
        return bytes(data[:600])
    if kind == "cut-patterns":
        return bytes(data[:HEADER_BYTES + 1000])
    if kind == "cut-samples":
        return bytes(data[:samples_at + sample_bytes(data) // 2])
    if kind == "long":
        return bytes(data) + bytes([0x55]) * (100000 - len(data) + 50000)
    if kind == "unknown-tag":
        data[TAG_AT:TAG_AT + 4] = b"m.k."
        return bytes(data)
    if kind == "order-128":
        length = data[SONG_LENGTH_AT]
        data[ORDERS_AT + min(length, 127)] = 200
        return bytes(data)
    if kind == "first-row-jump":
        # B05 on the first row of the first entry: the song leaves order 0
        # within the tick that plays row 0.
        at = HEADER_BYTES + data[ORDERS_AT] * 256 * channels(data)
        data[at + 2] = (data[at + 2] & 0xF0) | 0xB
        data[at + 3] = 5
        return bytes(data)
    if kind == "garbage-cells":
        rng = random.Random(1847)
        data[HEADER_BYTES:samples_at] = bytes(rng.randrange(256) for _ in range(samples_at - HEADER_BYTES))
        return bytes(data)
    raise SystemExit(f"unknown module kind {kind}")


def le16(v):
    return struct.pack("<H", v & 0xFFFF)


def triangle(vertex_index, part_name):
    out = bytearray(le16(256) + struct.pack("<I", 3))
    for v in [(0, 0, 0), (256, 0, 0), (0, 256, 0)]:
        out += b"".join(le16(x) for x in v)
    out += struct.pack("<I", 1) + le16(0) + le16(0) + le16(256)
    out += b"mred\0" + struct.pack("<11f", *([1.0] * 9 + [0.0, 20.0]))
    out += b"o" + part_name + b"\0" + b"ga\0red\0" + le16(1)
    out += bytes([3]) + le16(0) + le16(1) + le16(vertex_index) + le16(0) * 3
    return bytes(out + b"q")


def mesh(kind, data):
    if kind == "empty":
        return b""
    if kind == "truncated":
        return data[:len(data) // 2]
    if kind == "bad-indices":
        return triangle(7, b"body")
    if kind == "long-name":
        return triangle(2, b"x" * 1000)
    raise SystemExit(f"unknown mesh kind {kind}")


def main():
    what, kind, base, out = sys.argv[1:5]
    data = open(base, "rb").read()
    result = module(kind, data) if what == "module" else mesh(kind, data)
    open(out, "wb").write(result)


if __name__ == "__main__":
    main()
