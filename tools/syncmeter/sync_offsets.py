#!/usr/bin/env python3
"""Picture-minus-sound offsets from a grab of the window and the sink's monitor.

usage: sync_offsets.py RECORDING.nut SPLIT RENDER.wav [--click TIME] [--check]

RECORDING.nut is what sync-meter.sh recorded with one ffmpeg process: the
window at 60 frames a second and the monitor, both stamped on the same wall
clock. Before the wall-clock time SPLIT (seconds) it holds flashclick (a flash
at the instant of each click), after it the demo; RENDER.wav is modrender's
render of the demo's song.

Picture: a flash's grey level follows a known curve from its start (the
demo's 0.5 cos(e pi / 100 - 0.2), flashclick's at twice the height), so each
grabbed frame on the falling part dates the flash's start within a fraction
of a millisecond, whatever the frame rate. A flash that no frame shows on its
falling part (a picture slower than 20 frames a second may show it only in
its first frame, drawn at its start) is dated by that first frame, to within
half a grab period. Sound: flashclick's clicks are
dated by their first loud sample; the demo's beats by finding the song in the
recording (cross-correlation with the render), counting rows from there
(speed 6 at 50 ticks a second: 5292 samples a row), and finding each beat's
own half second of the render near that place. Only the beats of orders
2 and 4 are used: they flash with no trail glow over the clear colour, which
would change the grey level.

Prints the calibration (the chain's own offset) and the demo's offsets per
beat less that, as median, p5 and p95, and the p95 of their size. Then the
gaps in the demo's sound: silences in the recording where the render has
sound, that is where playback ran dry (their length, and whether it is a whole
number of 512-sample blocks, the size a browser's output asks for); how many
grabbed frames differ from the one before, per order of the song (the rate at
which the picture changes, at most the grab's 60); and, with --click (the
wall-clock time of the click that started a page), the time from that click
to the song's first sound. With --check, what follows SPLIT is flashclick
again (the meter's test signal of known offset): its flashes less the chain
are reported instead of the demo's.
"""
import argparse
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "sound-server"))
from compare_recording import correlate, read_reference  # noqa: E402

RATE = 44100
WIDTH, HEIGHT = 640, 480
PATCH = 6
INSET = 2  # off the very edge: a browser's window may end a pixel short of the grab
PI_OVER_100 = 0.031415926535897934
ROW_SAMPLES = 6 * RATE // 50
ROWS_PER_ORDER = 64
LAST_ROW = 18 * ROWS_PER_ORDER + 48  # the demo ends past position 1847
SILENT_LEVEL = 2      # |sample| at or below this is silence (1 LSB of conversion)
SHORTEST_GAP = 128    # samples: a browser's render quantum
BLOCK = 512
MEASURED_ORDERS = (2, 4)
LIT = 0.03          # a frame brighter than this belongs to a flash
GRAB_PERIOD = 1 / 60  # seconds between grabbed frames
USABLE = (0.1, 0.95)  # cos values that date a frame without ambiguity
SETTLING = 1.0      # seconds of the recording's first stamps left out of the dating
DATING_SPAN = 10.0  # seconds of stamps around a packet that date it


def fail(message):
    print(f"sync_offsets: {message}", file=sys.stderr)
    sys.exit(1)


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        fail(f"{command[0]}: {result.stderr.strip().splitlines()[-1:] or 'failed'}")
    return result.stdout


def frame_times(path):
    out = run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
               "frame=pts_time", "-of", "csv=p=0", path])
    return np.array([float(line) for line in out.split() if line and line != "N/A"])


def frame_levels(path):
    """Per frame, the darkest of the four corner patches, 0 to 1 (meshes only add light),
    and whether the frame differs from the one grabbed before it."""
    process = subprocess.Popen(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "rawvideo",
                                "-pix_fmt", "gray", "-fps_mode", "passthrough", "-"],
                               stdout=subprocess.PIPE)
    levels = []
    changed = []
    size = WIDTH * HEIGHT
    previous = b""
    near, far = INSET, INSET + PATCH
    while True:
        data = process.stdout.read(size)
        if len(data) < size:
            break
        frame = np.frombuffer(data, dtype=np.uint8).reshape(HEIGHT, WIDTH)
        corners = [frame[near:far, near:far], frame[near:far, -far:-near], frame[-far:-near, near:far],
                   frame[-far:-near, -far:-near]]
        levels.append(min(float(c.mean()) for c in corners) / 255.0)
        changed.append(data != previous)
        previous = data
    process.wait()
    return np.array(levels), np.array(changed)


def audio(path):
    """The monitor's samples and the wall-clock time of each packet's first sample.

    A packet's own stamp jitters by milliseconds, so each packet is dated by
    the median of its neighbours' stamps less their place in the stream, over
    about ten seconds (the two clocks drift by a fraction of a millisecond in
    that time). The first second's stamps are left out: ffmpeg's own filter of
    the stamps is still settling then, by up to a quarter of a second, and on
    a quiet machine it settles differently than on a busy one.
    """
    out = run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
               "packet=pts_time,duration_time", "-of", "csv=p=0", path])
    packets = np.array([[float(x) for x in line.split(",")[:2]] for line in out.split() if line])
    if len(packets) == 0:
        fail(f"{path}: no sound recorded")
    place = np.concatenate(([0.0], np.cumsum(packets[:, 1])))[:-1]
    origin = packets[:, 0] - place
    settled = min(int(np.searchsorted(packets[:, 0], packets[0, 0] + SETTLING)), len(origin) - 1)
    half = int(np.searchsorted(packets[:, 0], packets[0, 0] + DATING_SPAN / 2))
    smooth = np.array([np.median(origin[max(settled, i - half):max(settled, i - half) + 2 * half + 1])
                       for i in range(len(origin))])
    first_samples = np.round(place * RATE).astype(np.int64)
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-ac", "1",
                          "-ar", str(RATE), "-"], capture_output=True, timeout=600).stdout
    sound = np.frombuffer(raw, dtype="<i2").astype(np.float64)

    def when(sample):
        k = max(0, int(np.searchsorted(first_samples, sample, side="right")) - 1)
        return float(smooth[k] + sample / RATE)
    return when, sound


def flash_starts(times, levels, height):
    """Start time of every flash in the grab, dated from the falling grey levels."""
    count = len(times)
    starts = []
    k = 0
    while k < count:
        if levels[k] <= LIT:
            k += 1
            continue
        estimates = []
        first = k
        while k < count and levels[k] > LIT:
            c = levels[k] / height
            if USABLE[0] <= c <= USABLE[1]:
                elapsed_ms = (np.arccos(c) + 0.2) / PI_OVER_100
                estimates.append(times[k] - elapsed_ms / 1000)
            k += 1
        if estimates:
            starts.append(float(np.median(estimates)))
        elif levels[first] / height > USABLE[1]:
            # A slow picture may show a flash in one frame only, its first,
            # drawn at its very start: that frame appeared within the grab
            # period before it was grabbed.
            starts.append(float(times[first]) - GRAB_PERIOD / 2)
    return np.array(starts)


def click_times(when, sound, until):
    """flashclick's clicks, before the wall-clock time `until`."""
    loud = np.flatnonzero(np.abs(sound) > 8000)
    clicks = [loud[0]] if len(loud) else []
    for i in loud[1:]:
        if i - clicks[-1] > RATE // 5:
            clicks.append(i)
    return np.array([t for t in (when(i) for i in clicks) if t < until])


def song_start(when, sound, since, render):
    """Where the render's first sample lies in the recording, after `since`."""
    first = 0
    while first < len(sound) and when(first) < since:
        first += RATE // 10
    part = render[:4 * RATE]
    span = sound[first:first + 30 * RATE + len(part)]
    if len(span) < len(part):
        fail("the recording ends before the demo's song")
    return first + int(np.argmax(correlate(span, part)))


def beat_times(when, sound, found, render):
    """The demo's beat rows of the measured orders, from the song's start `found`."""
    # Each beat is found on its own, near where the last one was: a stream
    # that underran plays the rest of the song late, and the beats with it.
    beats = []
    shift = 0
    search = RATE // 4
    for order in MEASURED_ORDERS:
        for row in range(0, ROWS_PER_ORDER, 4):
            at = (order * ROWS_PER_ORDER + row) * ROW_SAMPLES
            part = render[at:at + RATE // 2]
            begin = max(0, found + at + shift - search)
            span = sound[begin:begin + len(part) + 2 * search]
            # A shorter run (--seconds) ends inside the measured orders.
            if len(part) < RATE // 2 or len(span) < len(part):
                break
            located = begin + int(np.argmax(correlate(span, part)))
            shift = located - (found + at)
            beats.append(when(located))
    return np.array(beats)


def runs(silent):
    """(start, length) of every run of True in `silent`."""
    edges = np.diff(np.concatenate(([0], silent.astype(np.int8), [0])))
    starts, ends = np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)
    return list(zip(starts, ends - starts))


def gaps(sound, found, render):
    """Silences of the recording, after the song's start, where the render has
    sound: (sample in the recording, length). Each one delays the rest."""
    end = min(len(sound), found + LAST_ROW * ROW_SAMPLES - RATE)
    found_gaps = []
    delay = 0
    for start, length in runs(np.abs(sound[found:end]) <= SILENT_LEVEL):
        if length < SHORTEST_GAP:
            continue
        at = start - delay
        if np.max(np.abs(render[at:at + length]), initial=0) > 8 * SILENT_LEVEL:
            found_gaps.append((found + start, length))
            delay += length
    return found_gaps


def order_rates(times, changed, when, found, lead, until):
    """Per order: (order, grabbed frames a second, changed frames a second),
    for the orders whose pictures lie wholly in the grab before `until`."""
    rates = []
    for order in range(19):
        rows = min(ROWS_PER_ORDER, LAST_ROW - order * ROWS_PER_ORDER)
        begin = when(found + order * ROWS_PER_ORDER * ROW_SAMPLES) + lead
        end = when(found + (order * ROWS_PER_ORDER + rows) * ROW_SAMPLES) + lead
        if end > until:
            break
        inside = (times >= begin) & (times < end)
        rates.append((order, inside.sum() / (end - begin), (inside & changed).sum() / (end - begin)))
    return rates


def lead(pictures, first_beat, most=0.4):
    """Picture minus sound of the first beat of the first measured order, whose
    order before has no flashes: its flash is the first one from `most` seconds
    before it on. With it the other beats are paired without aliasing, however
    far (beyond half the 480 ms between beats) the picture is from the sound."""
    near = pictures[(pictures >= first_beat - most) & (pictures <= first_beat + most)]
    return float(near[0] - first_beat) if len(near) else 0.0


def pair(pictures, sounds, most, expected=0.0):
    """Each sound with the picture nearest to it, `expected` seconds after it
    give or take `most`; the offsets, picture minus sound."""
    offsets = []
    for t in sounds + expected:
        if len(pictures) == 0:
            break
        nearest = pictures[np.argmin(np.abs(pictures - t))]
        if abs(nearest - t) <= most:
            offsets.append(nearest - t + expected)
    return np.array(offsets)


def summary(offsets_ms):
    p5, median, p95 = np.percentile(offsets_ms, [5, 50, 95])
    return (f"median {median:+.1f} ms, p5 {p5:+.1f} ms, p95 {p95:+.1f} ms, "
            f"p95 of |offset| {np.percentile(np.abs(offsets_ms), 95):.1f} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("recording")
    parser.add_argument("split", type=float)
    parser.add_argument("render")
    parser.add_argument("--click", type=float, help="wall-clock time of the click that started a page")
    parser.add_argument("--check", action="store_true", help="flashclick again after SPLIT, not the demo")
    args = parser.parse_args()
    times = frame_times(args.recording)
    levels, changed = frame_levels(args.recording)
    count = min(len(times), len(levels))
    times, levels, changed = times[:count], levels[:count], changed[:count]
    when, sound = audio(args.recording)
    split = args.split

    clicks = click_times(when, sound, split)
    before = times < split
    calibration_flashes = flash_starts(times[before], levels[before], 1.0)
    calibration_offsets = pair(calibration_flashes, clicks, 0.2) * 1000
    if len(calibration_offsets) < 5:
        fail(f"{args.recording}: only {len(calibration_offsets)} of flashclick's {len(calibration_flashes)} "
             f"flashes met one of its {len(clicks)} clicks within 200 ms")
    chain = float(np.median(calibration_offsets))
    print(f"calibration: {len(calibration_offsets)} of {len(clicks)} clicks met their flash; chain "
          f"{summary(calibration_offsets)}")
    if args.check:
        after = ~before
        check_flashes = flash_starts(times[after], levels[after], 1.0)
        check_clicks = click_times(when, sound, float("inf"))
        check_clicks = check_clicks[check_clicks > split]
        check_offsets = pair(check_flashes, check_clicks, 0.3) * 1000 - chain
        if len(check_offsets) < 5:
            fail(f"{args.recording}: only {len(check_offsets)} of the check's {len(check_flashes)} flashes "
                 f"met one of its {len(check_clicks)} clicks")
        print(f"check: {len(check_offsets)} of {len(check_clicks)} clicks met their flash; less the chain: "
              f"{summary(check_offsets)}")
        return 0

    render = read_reference(args.render)
    found = song_start(when, sound, split, render)
    beats = beat_times(when, sound, found, render)
    after = ~before
    flashes = flash_starts(times[after], levels[after], 0.5)
    raw = pair(flashes, beats, 0.2, lead(flashes, beats[0]) if len(beats) else 0.0) * 1000
    offsets = raw - chain
    if len(offsets) < 5:
        fail(f"{args.recording}: only {len(offsets)} of the demo's flashes met their beats")
    print(f"demo: {len(offsets)} of {len(beats)} beats of orders "
          f"{' and '.join(map(str, MEASURED_ORDERS))} dated; picture minus sound, less the chain: "
          f"{summary(offsets)}")
    print("offsets ms: " + " ".join(f"{o:+.1f}" for o in offsets))

    heard = min(len(sound), found + LAST_ROW * ROW_SAMPLES) - found
    holes = gaps(sound, found, render)
    blocks = sum(1 for _, length in holes if length % BLOCK == 0)
    print(f"gaps: {len(holes)} in {heard / RATE:.1f} s of the song, {blocks} of them whole "
          f"{BLOCK}-sample blocks" + (": " if holes else ""))
    for at, length in holes:
        row = (at - found) // ROW_SAMPLES
        print(f"  at order {row // ROWS_PER_ORDER:2d} row {row % ROWS_PER_ORDER:2d}: {length} samples "
              f"({length * 1000 / RATE:.1f} ms)")

    print("picture changes per order (frames a second: grabbed, changed):")
    for order, grabbed, differing in order_rates(times[after], changed[after], when, found,
                                                  float(np.median(raw)) / 1000, times[-1]):
        print(f"  order {order:2d}: {grabbed:5.1f} {differing:5.1f}")
    if args.click is not None:
        print(f"click to sound: {(when(found) - args.click) * 1000:.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
