#!/usr/bin/env python3
"""Waits until a growing recording holds SECONDS from its first sound.

usage: wait_heard.py RECORDING.raw SECONDS PID BOUND

RECORDING.raw is what parec writes (mono, 44100 Hz, signed 16-bit little
endian); its first sample louder than 64 is taken as the song's start. Exit
status 0 once the recording holds SECONDS from there (0: as soon as there is a
sound); 1 when the process PID ends first or BOUND seconds pass, with the
reason on standard error.
"""
import os
import sys
import time

import numpy as np

RATE = 44100
LOUD = 64


def main():
    path, seconds, pid, bound = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    end = time.monotonic() + bound
    first = None
    heard = 0
    while time.monotonic() < end:
        samples = np.fromfile(path, dtype="<i2") if os.path.exists(path) else np.zeros(0, np.int16)
        if first is None:
            above = np.flatnonzero(np.abs(samples[heard:].astype(np.int32)) > LOUD)
            first = heard + int(above[0]) if above.size else None
        heard = samples.size
        if first is not None and heard >= first + seconds * RATE:
            return 0
        try:
            os.kill(pid, 0)
        except OSError:
            print(f"the demo ended after {heard / RATE:.1f} s of recording", file=sys.stderr)
            return 1
        time.sleep(0.2)
    what = "a sound" if first is None else f"{seconds:g} s from the first sound"
    print(f"the recording held no {what} within {bound:g} s", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
