#!/usr/bin/env python3
"""Checks a recording of a sound server's monitor against modrender's render.

usage: compare_recording.py RECORDING.raw REFERENCE.wav --seconds S

RECORDING.raw is what parec wrote: mono, 44100 Hz, signed 16-bit little
endian. It begins with whatever the sink played before the demo's stream
started (silence) and must then hold the render, sample for sample. The render
is found in it by cross-correlation of the first seconds, and then its first S
seconds are checked:

  - correlation with the render of at least 0.999 over the whole span;
  - RMS ratio recording / render within 1 +/- 0.01;
  - no silent gap over 10 ms where the render has sound;
  - the same alignment in every one-second window (a window whose own best
    lag differs shows a gap, a drift or a repeat).

Prints one line per finding and a summary; exit status 1 on a failure.
"""
import argparse
import sys
import wave

import numpy as np

RATE = 44100
SEARCH_SECONDS = 15        # the render must start within this much recording
FIRST_PART_SECONDS = 4     # the stretch of the render that finds it
WINDOW = RATE              # one-second windows
WINDOW_SEARCH = 2048       # lags tried around the global one, per window
GAP_SAMPLES = RATE // 100  # 10 ms
SILENT_LEVEL = 2           # |sample| at or below this is silence (1 LSB of conversion)
LOUD_LEVEL = 256           # a render stretch with a sample above this has sound
QUIET_WINDOW_RMS = 50.0    # windows quieter than this cannot be aligned on their own


def fail(message):
    print(f"compare_recording: {message}", file=sys.stderr)
    sys.exit(1)


def read_reference(path):
    try:
        with wave.open(path, "rb") as w:
            if w.getnchannels() != 1 or w.getsampwidth() != 2 or w.getframerate() != RATE:
                fail(f"{path}: not a mono 16-bit {RATE} Hz WAV file")
            return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    except (OSError, wave.Error) as error:
        fail(f"{path}: {error}")


def correlate(a, b):
    """Normalised cross-correlation of b sliding along a, through the FFT.

    Normalised, because a song repeats itself: a later, louder pass over the
    same notes would win a plain correlation against the quieter true start.
    """
    size = 1 << int(np.ceil(np.log2(len(a) + len(b))))
    spectrum = np.fft.rfft(a, size) * np.conj(np.fft.rfft(b, size))
    plain = np.fft.irfft(spectrum, size)[: len(a) - len(b) + 1]
    energy = np.concatenate(([0.0], np.cumsum(a * a)))
    local = energy[len(b):] - energy[: len(a) - len(b) + 1]
    return plain / np.sqrt(np.maximum(local, 1.0) * max(float((b * b).sum()), 1.0))


def find_start(recording, reference):
    part = reference[: FIRST_PART_SECONDS * RATE]
    span = recording[: SEARCH_SECONDS * RATE + len(part)]
    if len(span) < len(part):
        fail("the recording is shorter than the stretch that finds the song in it")
    return int(np.argmax(correlate(span, part)))


def pearson(a, b):
    a = a - a.mean()
    b = b - b.mean()
    denominator = np.sqrt((a * a).sum() * (b * b).sum())
    return float((a * b).sum() / denominator) if denominator > 0 else 0.0


def rms(a):
    return float(np.sqrt(np.mean(a * a)))


def silent_gaps(heard, meant):
    """Runs of silence over GAP_SAMPLES in what was heard where the render has sound."""
    silent = np.concatenate(([False], np.abs(heard) <= SILENT_LEVEL, [False]))
    edges = np.flatnonzero(np.diff(silent.astype(np.int8)))
    gaps = []
    for begin, end in zip(edges[::2], edges[1::2]):
        if end - begin > GAP_SAMPLES and np.max(np.abs(meant[begin:end])) > LOUD_LEVEL:
            gaps.append((begin, end))
    return gaps


def window_lags(recording, reference, start, seconds):
    """The best lag of each one-second window of the render, relative to start."""
    lags = []
    for k in range(seconds):
        part = reference[k * WINDOW:(k + 1) * WINDOW]
        if rms(part) < QUIET_WINDOW_RMS:
            lags.append(None)
            continue
        begin = start + k * WINDOW - WINDOW_SEARCH
        span = recording[max(begin, 0): start + (k + 1) * WINDOW + WINDOW_SEARCH]
        offset = int(np.argmax(correlate(span, part)))
        lags.append(offset + max(begin, 0) - (start + k * WINDOW))
    return lags


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("recording")
    parser.add_argument("reference")
    parser.add_argument("--seconds", type=int, required=True)
    options = parser.parse_args()

    try:
        recording = np.fromfile(options.recording, dtype="<i2").astype(np.float64)
    except OSError as error:
        fail(f"{options.recording}: {error}")
    reference = read_reference(options.reference)
    length = options.seconds * RATE
    if len(reference) < length:
        fail(f"{options.reference}: shorter than {options.seconds} s")

    start = find_start(recording, reference)
    heard = recording[start:start + length]
    if len(heard) < length:
        fail(f"{options.recording}: the song starts at {start / RATE:.3f} s and the recording holds "
             f"{len(heard) / RATE:.3f} s of it, not {options.seconds} s")
    meant = reference[:length]

    problems = []
    correlation = pearson(heard, meant)
    if correlation < 0.999:
        problems.append(f"correlation {correlation:.6f} is below 0.999")
    ratio = rms(heard) / rms(meant)
    if abs(ratio - 1.0) > 0.01:
        problems.append(f"RMS ratio {ratio:.4f} is not within 1 +/- 0.01")
    for begin, end in silent_gaps(heard, meant):
        problems.append(f"silent gap of {(end - begin) / RATE * 1000:.1f} ms at {begin / RATE:.3f} s")
    lags = window_lags(recording, reference, start, options.seconds)
    for second, lag in enumerate(lags):
        if lag is not None and lag != 0:
            problems.append(f"second {second} is {lag} samples off the song's alignment")
    same = int(np.count_nonzero(heard == meant))

    aligned = sum(1 for lag in lags if lag is not None)
    print(f"song starts {start / RATE:.3f} s into the recording; over {options.seconds} s: "
          f"correlation {correlation:.6f}, RMS ratio {ratio:.4f}, "
          f"{same / length:.1%} of samples identical, {aligned} of {len(lags)} windows aligned "
          f"on their own (the rest too quiet)")
    for problem in problems:
        print(f"compare_recording: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
