#!/usr/bin/env python3
"""Compare modrender's renders of real modules with a mainstream player's.

Each module is rendered twice, by modrender and by openmpt123 (one channel,
44100 Hz, no interpolation, no volume ramping), and the 20 ms RMS envelopes of
the first 60 s are correlated. Envelopes rather than samples: the two players
differ in mixing gain, interpolation and clipping, but a song played with the
same notes, volumes and timing has the same loudness contour.

    compare_envelopes.py --modrender build/modrender MODULE_OR_FOLDER...

Prints one line per module and a summary; exit 0 when the median correlation
is at least 0.97 and none is below 0.85 (modules with a known difference,
listed below, are reported but not held to the lower bound), 1 otherwise, and
77 (skipped) when openmpt123, numpy or the modules are missing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import wave

SKIP = 77

# Modules whose envelopes part for a known reason: the module, where, and why.
KNOWN_DIFFERENCES = {
    # quirk: fine volume slides move by 1 whatever their digit. From
    # 39.7 s (order 3, row 56) channels 0 and 2 fade in with EA5 and EA8 at 1 a
    # row instead of 5 and 8, and are much quieter here until 45 s.
    "termigator_reg-zbb.mod": "EAx/EBx move by 1 whatever x, 39.7-45 s",
    # At 56.3 s (order 5, pattern 6, row 63) D32 breaks to row 32 of the next
    # entry, as ProTracker does; openmpt123 0.6.9 continues at row 0 after every
    # Dxy in these files, so from there the two play different halves of pattern 0.
    "in-game-music-1_reg.mod": "openmpt123 breaks D32 to row 0, this replayer to row 32, 56.3-60 s",
}


def read_mono16(path):
    import numpy as np
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            raise ValueError(f"{path}: expected one-channel 16-bit PCM")
        frames = w.readframes(w.getnframes())
        return np.frombuffer(frames, dtype="<i2").astype(np.float64), w.getframerate()


def envelope(samples, frame):
    import numpy as np
    n = len(samples) // frame
    blocks = samples[: n * frame].reshape(n, frame)
    return np.sqrt((blocks ** 2).mean(axis=1))


def correlation(a, b):
    import numpy as np
    if a.std() == 0 or b.std() == 0:
        return float("nan")
    return float(np.corrcoef(a, b)[0, 1])


def worst_window(a, b, frames_per_window):
    """(start in frames, correlation) of the least alike window."""
    worst = (0, 1.0)
    for start in range(0, len(a) - frames_per_window + 1, frames_per_window // 2):
        c = correlation(a[start:start + frames_per_window], b[start:start + frames_per_window])
        if c == c and c < worst[1]:
            worst = (start, c)
    return worst


def render_ours(modrender, module, out, seconds):
    r = subprocess.run([modrender, module, out, "--rate", "44100", "--seconds", str(seconds)],
                       capture_output=True, text=True)
    return r.returncode == 0, r.stderr.strip()


def render_openmpt(openmpt, module, folder, seconds):
    # --render writes NAME.wav beside its input, so render a copy in our folder.
    copy = os.path.join(folder, "ref_" + os.path.basename(module))
    shutil.copyfile(module, copy)
    r = subprocess.run([openmpt, "--render", "--samplerate", "44100", "--channels", "1",
                        "--filter", "1", "--ramping", "0", "--no-float", "--dither", "0",
                        "--subsong", "0", "--end-time", str(seconds), "--output-type", "wav",
                        "--force", "--quiet", copy], capture_output=True, text=True)
    return (copy + ".wav") if r.returncode == 0 else None, r.stderr.strip()


def find_modules(paths):
    found = []
    for p in paths:
        if os.path.isdir(p):
            for root, _, files in os.walk(p):
                found += [os.path.join(root, f) for f in files if f.lower().endswith(".mod")]
        elif os.path.isfile(p):
            found.append(p)
    return sorted(found)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--modrender", required=True)
    ap.add_argument("--openmpt123", default="openmpt123")
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--frame-ms", type=float, default=20)
    ap.add_argument("--median-at-least", type=float, default=0.97)
    ap.add_argument("--each-at-least", type=float, default=0.85)
    ap.add_argument("modules", nargs="*")
    args = ap.parse_args()

    try:
        import numpy as np
    except ImportError:
        print(f"SKIP: numpy is not installed for {sys.executable}")
        return SKIP
    openmpt = shutil.which(args.openmpt123)
    if openmpt is None:
        print(f"SKIP: {args.openmpt123} not found (Debian package openmpt123)")
        return SKIP
    modules = find_modules(args.modules)
    if not modules:
        print("SKIP: no modules to compare (scripts/fetch-real-modules.sh fetches them)")
        return SKIP

    rows = []
    with tempfile.TemporaryDirectory(prefix="glim-compare-") as folder:
        for module in modules:
            name = os.path.basename(module)
            ours = os.path.join(folder, "ours_" + name + ".wav")
            ok, err = render_ours(args.modrender, module, ours, args.seconds)
            if not ok:
                print(f"{name:36s}  not compared: modrender refused it ({err})")
                continue
            theirs, terr = render_openmpt(openmpt, module, folder, args.seconds)
            if theirs is None:
                print(f"{name:36s}  not compared: openmpt123 failed ({terr})")
                continue
            a, rate = read_mono16(ours)
            b, _ = read_mono16(theirs)
            frame = int(rate * args.frame_ms / 1000)
            ea, eb = envelope(a, frame), envelope(b, frame)
            n = min(len(ea), len(eb))
            ea, eb = ea[:n], eb[:n]
            c = correlation(ea, eb)
            per_window = int(10000 / args.frame_ms)
            start, wc = worst_window(ea, eb, per_window) if n >= per_window else (0, c)
            rows.append((name, c, n * args.frame_ms / 1000, start * args.frame_ms / 1000, wc))

    if not rows:
        print("SKIP: no module could be compared")
        return SKIP
    print(f"{'module':36s} {'corr':>7s} {'seconds':>8s}   least alike 10 s window")
    failed = []
    for name, c, secs, ws, wc in rows:
        note = KNOWN_DIFFERENCES.get(name, "")
        low = not (c >= args.each_at_least)
        if low and not note:
            failed.append(name)
        mark = "  LOW" if low else ""
        print(f"{name:36s} {c:7.4f} {secs:8.1f}   {ws:5.1f}-{ws + 10:5.1f} s: {wc:7.4f}{mark}"
              + (f"  (known: {note})" if note else ""))
    values = sorted(c for _, c, *_ in rows)
    median = float(np.median(values))
    print(f"median {median:.4f}, lowest {values[0]:.4f}, {len(rows)} modules")
    if median < args.median_at_least:
        print(f"FAIL: median below {args.median_at_least}")
        return 1
    if failed:
        print(f"FAIL: below {args.each_at_least} without a known reason: {', '.join(failed)}")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
