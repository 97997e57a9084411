#!/usr/bin/env python3
"""The recording check itself: it must pass the song and fail each fault.

usage: compare_recording_test.py MODRENDER SONG.mod

Renders 8 s of the song, makes recordings from it the way a sound server
could spoil them, and runs compare_recording.py on each. A checker that
passed everything would make the PulseAudio test worthless.
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 44100
SECONDS = 8
HERE = os.path.dirname(os.path.abspath(__file__))


def lead(samples):
    return np.zeros(samples, dtype=np.int16)


def gap(song, at, samples):
    return np.concatenate((song[:at], lead(samples), song[at:]))


# name, how the recording is made from the render, whether the check passes
CASES = [
    ("the song after 0.3 s of silence", lambda s: np.concatenate((lead(13230), s)), True),
    ("the song with every sample 1 LSB off", lambda s: np.concatenate((lead(500), s + 1)), True),
    ("a 20 ms gap in the fourth second", lambda s: gap(s, 3 * RATE + 1000, 882), False),
    ("5 ms of the song lost in the sixth second",
     lambda s: np.concatenate((lead(500), s[:5 * RATE], s[5 * RATE + 220:])), False),
    ("the level 2 % low", lambda s: np.concatenate((lead(500), (s * 0.98).astype(np.int16))), False),
    ("a tenth of a second played twice in the fifth second",
     lambda s: np.concatenate((lead(500), s[:int(4.5 * RATE)], s[int(4.4 * RATE):])), False),
    ("a drift: the song resampled 0.1 % slow",
     lambda s: np.interp(np.arange(0, len(s), 0.999), np.arange(len(s)), s).astype(np.int16), False),
]


def main():
    modrender, song = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="glimmer-compare.") as scratch:
        render = os.path.join(scratch, "render.wav")
        subprocess.run([modrender, song, render, "--seconds", str(SECONDS + 2)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        with wave.open(render, "rb") as w:
            samples = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").copy()
        samples = np.clip(samples, -32000, 32000).astype(np.int16)  # room for the 1 LSB case
        for name, make, passes in CASES:
            recording = os.path.join(scratch, "heard.raw")
            np.concatenate((make(samples), lead(RATE))).astype("<i2").tofile(recording)
            result = subprocess.run([sys.executable, os.path.join(HERE, "compare_recording.py"),
                                     recording, render, "--seconds", str(SECONDS)],
                                    capture_output=True, text=True, timeout=300)
            if os.environ.get("VERBOSE"):
                print(f"{name}:\n{result.stdout}{result.stderr}", file=sys.stderr)
            if (result.returncode == 0) != passes:
                failures += 1
                print(f"FAIL: {name}: the check {'failed' if passes else 'passed'} it\n"
                      f"{result.stdout}{result.stderr}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
