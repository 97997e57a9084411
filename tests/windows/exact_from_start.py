#!/usr/bin/env python3
"""Checks that a recording holds a render sample for sample from its first one.

usage: exact_from_start.py RECORDING.raw REFERENCE.wav --seconds S

RECORDING.raw is what parec wrote from a sink's monitor (mono, 44100 Hz,
signed 16-bit little endian): whatever silence the sink played before the
stream began, then the stream. The render's first S seconds must follow that
silence exactly: its very first sample first, no sample lost at the start,
none changed, none missing or added on the way. Prints where the two part
when they do; exit status 1 then.
"""
import argparse
import sys
import wave

import numpy as np

RATE = 44100


def fail(message):
    print(f"exact_from_start: {message}", file=sys.stderr)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("recording")
    parser.add_argument("reference")
    parser.add_argument("--seconds", type=float, required=True)
    args = parser.parse_args()
    heard = np.fromfile(args.recording, dtype="<i2")
    with wave.open(args.reference, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2 or w.getframerate() != RATE:
            fail(f"{args.reference}: not a mono 16-bit {RATE} Hz WAV file")
        render = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    count = int(args.seconds * RATE)
    if len(render) < count:
        fail(f"{args.reference}: shorter than {args.seconds} s")
    render = render[:count]
    first = np.flatnonzero(render)
    if len(first) == 0:
        fail(f"{args.reference}: silent")
    # The recording's silence ends where the render's does: its first sound
    # stands as far after the stream's start as the render's after its own.
    sound = np.flatnonzero(heard)
    if len(sound) == 0:
        fail(f"{args.recording}: silent")
    start = int(sound[0]) - int(first[0])
    if start < 0 or heard[start + first[0]] != render[first[0]]:
        # Where in the render the recording's first sound is, if anywhere near.
        k = render.tobytes().find(heard[sound[0]:sound[0] + 64].tobytes())
        where = f" it begins {(k // 2 - first[0]) / RATE:.3f} s into the render" if k >= 0 and k % 2 == 0 else ""
        fail(f"the recording does not begin with the render's first sound;{where}")
    got = heard[start:start + count]
    if len(got) < count:
        fail(f"the recording holds {len(got) / RATE:.3f} s of the {args.seconds} s checked")
    differ = np.flatnonzero(got != render)
    if len(differ):
        at = int(differ[0])
        fail(f"{len(differ)} of {count} samples differ, the first at {at / RATE:.4f} s (sample {at}):"
             f" heard {got[at:at + 4].tolist()}, rendered {render[at:at + 4].tolist()}")
    print(f"exact_from_start: {args.seconds} s heard exactly as rendered, from the first sample"
          f" ({start / RATE:.3f} s of silence before)")


if __name__ == "__main__":
    main()
