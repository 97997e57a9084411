#!/usr/bin/python3
"""The test mode's still frames of two builds of the page, pixel by pixel.

Each POSITION (P, or P:SONG for a song packed into the page, as the test
mode's &song=) is drawn by both pages in headless Chromium and the canvas
compared: the same pixels, or how many differ and by how much at most; and
how many WebGL draw calls each page made for it.
Exit status 1 when any differ. web/test/same_pixels.sh serves two site
folders and runs this on a set of positions.
"""
import argparse
import os
import sys
import time

from browser import one_line, start
from web_test import rgb


# Counts the page's WebGL draw calls, in every context it makes. (The
# browser runs every script given so far in each new document: once is enough.)
COUNT_DRAWS = """
window.glimmerDraws = 0;
for (const context of [WebGLRenderingContext, self.WebGL2RenderingContext]) {
    if (!context || context.prototype.glimmerCounted) continue;
    context.prototype.glimmerCounted = true;
    for (const name of ["drawArrays", "drawElements"]) {
        const draw = context.prototype[name];
        context.prototype[name] = function (...args) { ++window.glimmerDraws; return draw.apply(this, args); };
    }
}
"""


def still(browser, page, position, song):
    """The canvas's picture, and the draw calls made for it."""
    url = f"{page}/index.html?at={position}" + (f"&song={song}" if song else "")
    browser.open(url, COUNT_DRAWS)
    browser.wait_for(f'document.title === "done {position}"', 600, f"{url}")
    return browser.screenshot("canvas"), browser.evaluate("window.glimmerDraws")


def main():
    parser = argparse.ArgumentParser(prog="same_pixels.py", description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.add_argument("before", metavar="BEFORE_URL")
    parser.add_argument("after", metavar="AFTER_URL")
    parser.add_argument("positions", metavar="POSITION", nargs="+")
    parser.add_argument("--keep", metavar="DIR", help="keeps both pictures of each position there")
    args = parser.parse_args()
    differ = 0
    browser = None
    try:
        browser = start("chromium")
        for item in args.positions:
            position, _, song = item.partition(":")
            started = time.monotonic()
            (shots, draws) = zip(*(still(browser, page, position, song) for page in (args.before, args.after)))
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                for name, shot in zip(("before", "after"), shots):
                    with open(os.path.join(args.keep, f"{position}-{song or 'song'}-{name}.png"), "wb") as out:
                        out.write(shot)
            before, after = (rgb(shot, f"{item}") for shot in shots)
            if before.shape != after.shape:
                print(f"FAIL {item}: {before.shape[1]} x {before.shape[0]} against {after.shape[1]} x {after.shape[0]}")
                differ += 1
                continue
            delta = abs(before - after)
            count = int(delta.any(axis=2).sum())
            seconds = f"({draws[0]} draw calls, then {draws[1]}) [{time.monotonic() - started:.1f} s]"
            if count == 0:
                print(f"same {item}: all {before.shape[0] * before.shape[1]} pixels {seconds}", flush=True)
            else:
                differ += 1
                print(f"DIFF {item}: {count} pixels differ, by up to {int(delta.max())} levels {seconds}",
                      flush=True)
    except Exception as error:
        sys.exit(f"same_pixels.py: {one_line(error)}")
    finally:
        if browser is not None:
            browser.close()
    print(f"{len(args.positions) - differ} of {len(args.positions)} positions the same")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
