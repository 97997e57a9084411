#!/usr/bin/env python3
"""How late a browser really shows the page's frames, against the page's own estimate.

usage: beat_frames.py RECORDING.nut PAGE.txt SPLIT

RECORDING.nut is sync-meter.sh's grab, PAGE.txt the page's console lines,
SPLIT the wall-clock time of the click. The page says, for the first frame of
each beat of orders 2 and 4 ("glimmerfall: beat P: frame began at W ms, taken
to show from S ms"), when its animation frame began and when it takes that
frame to reach the screen, both on the wall clock the grab is stamped on. The
grab shows when it did: the frame whose corners first light up near S came
within the grab period before the frame that shows it, so half a period
before that on average.

Prints, over the beats, the frame's appearance minus the page's estimate (its
picture's own error) and minus the animation frame's start (the engine's
delay from a refresh to the screen). The picture minus sound that
sync_offsets.py reports is that picture error less the sound's: so the sound
is heard that offset's median less than this one later than the page takes
it to be.
"""
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sync_offsets import GRAB_PERIOD, LIT, fail, frame_levels, frame_times  # noqa: E402

NEAREST_S = 0.2  # a lit frame farther than this from the estimate belongs to another beat
BEAT_LINE = re.compile(r"glimmerfall: beat (\d+): frame began at ([\d.]+) ms, taken to show from ([\d.]+) ms")


def main():
    if len(sys.argv) != 4 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 1
    recording, page, split = sys.argv[1], sys.argv[2], float(sys.argv[3])
    with open(page, encoding="utf-8", errors="replace") as lines:
        beats = [(float(m[2]) / 1000, float(m[3]) / 1000) for m in BEAT_LINE.finditer(lines.read())]
    if not beats:
        fail(f"{page}: the page named no beat's frame")
    times = frame_times(recording)
    levels, _ = frame_levels(recording)
    count = min(len(times), len(levels))
    times, levels = times[:count], levels[:count]
    after = times > split
    times, levels = times[after], levels[after]
    lit = times[1:][(levels[1:] > LIT) & (levels[:-1] <= LIT)]
    errors, delays = [], []
    for began, shown in beats:
        if len(lit) == 0:
            break
        nearest = lit[np.argmin(np.abs(lit - shown))]
        if abs(nearest - shown) <= NEAREST_S:
            appeared = nearest - GRAB_PERIOD / 2
            errors.append((appeared - shown) * 1000)
            delays.append((appeared - began) * 1000)
    if not errors:
        fail(f"{recording}: no beat's frame was found in the grab")
    errors, delays = np.array(errors), np.array(delays)
    p5, median, p95 = np.percentile(errors, [5, 50, 95])
    print(f"frames: {len(errors)} of {len(beats)} beats' first frames found; shown minus the page's "
          f"estimate: median {median:+.1f} ms, p5 {p5:+.1f} ms, p95 {p95:+.1f} ms; from the animation "
          f"frame's start: median {np.median(delays):.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
