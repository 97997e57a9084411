#!/usr/bin/python3
"""The page in Chromium, Firefox and WebKitGTK, against what the native programs make.

Prints one line per check, each named by its engine, and a total; exit status
1 when a check fails. web/test/web_test.sh runs it with everything it needs
(Firefox and WebKitGTK want an X server and a sound server).
"""
import argparse
import base64
import io
import itertools
import os
import sys
import time
import wave

import numpy as np
from PIL import Image
from selenium.webdriver.common.keys import Keys

from browser import ENGINES, BrowserError, one_line, start

CAPTION = "Glimmerfall by Brindlemoor"
# Levels, in any channel, by engine: WebKitGTK's WebGL lights some faces
# 9 to 15 levels off what the other engines and the native capture show
# (the gear of order 9), everywhere else as they do.
TOLERANCE = {"chromium": 8, "firefox": 8, "webkit": 16}
MOST_DIFFERING = 0.01  # of the pixels
LOG_BYTES = 8 * 4096  # the first eight callbacks' buffers
# The song's first minute, played in real time, in Chromium; its first
# seconds in the other engines, whose runs add to the test's time.
SOUND_SECONDS = {"chromium": 60, "firefox": 12, "webkit": 12}
SAMPLE_BYTES = 2
RATE = 44100
STILL_ORDERS = range(19)  # 7 and 10 too, which draw over the frames before
STILL_ROW = 34
PHONE = (390, 844)  # CSS pixels, held upright
STATUS = 'document.getElementById("status").textContent'
SHOWN = 'document.getElementById("{}").getClientRects().length > 0'

results = {"passed": 0, "failed": 0}
engine_now = ["?"]


def check(ok, what):
    print(f"{'ok  ' if ok else 'FAIL'} {engine_now[0]}: {what}", flush=True)
    results["passed" if ok else "failed"] += 1


def with_browser(what, engine, body, args, webgl=True):
    """Runs body with a fresh browser of the engine; a failure fails the
    check `what` and shows what the page showed."""
    browser = None
    engine_now[0] = engine
    try:
        browser = start(engine, webgl=webgl)
        body(browser, args)
    except Exception as error:
        check(False, f"{what}: {one_line(error)}")
        if browser is not None and browser.started:
            try:
                url, title, state, line = browser.evaluate(
                    '[location.href, document.title, document.body && document.body.dataset.state,'
                    ' (document.getElementById("status") || {}).textContent]')
                print(f'     page: {url}, title "{title}", state {state}, status "{line}"')
            except Exception as seen:
                print(f"     page: unreadable ({one_line(seen)})")
            lines = browser.console()
            if lines:
                print("     console: " + " | ".join(lines[-5:]))
    finally:
        if browser is not None:
            browser.close()


def rgb(png, name):
    try:
        return np.asarray(Image.open(io.BytesIO(png)).convert("RGB"), dtype=np.int16)
    except OSError as error:
        raise ValueError(f"{name}: {one_line(error)}") from None


def differing(web, native, what, tolerance):
    """Pixels that differ by more than `tolerance` in any channel."""
    if web.shape != native.shape:
        raise ValueError(f"{what}: the page shows {web.shape[1]} x {web.shape[0]} pixels, "
                         f"the native capture {native.shape[1]} x {native.shape[0]}")
    return int((np.abs(web - native) > tolerance).any(axis=2).sum())


def wav_data(path, size):
    """The first `size` bytes of a WAV file's samples, as they stand in the file."""
    try:
        with wave.open(path) as wav:
            return wav.readframes(size // (wav.getsampwidth() * wav.getnchannels()))
    except (OSError, EOFError, wave.Error) as error:
        raise ValueError(f"{path}: {one_line(error)}") from None


def still_frames(browser, args):
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    for order in STILL_ORDERS:
        position = order * 100 + STILL_ROW
        started = time.monotonic()
        browser.open(f"{args.page}/index.html?at={position}&song={args.song}")
        browser.wait_for(f'document.title === "done {position}"', 300, f"position {position}")
        shot = browser.screenshot("canvas")
        if args.keep:
            with open(os.path.join(args.keep, f"{position}.png"), "wb") as out:
                out.write(shot)
        web = rgb(shot, f"screenshot of {position}")
        with open(os.path.join(args.shots, f"{position}.png"), "rb") as native_file:
            native = rgb(native_file.read(), f"{position}.png")
        tolerance = TOLERANCE[browser.engine]
        count = differing(web, native, f"position {position}", tolerance)
        pixels = web.shape[0] * web.shape[1]
        check(count / pixels <= MOST_DIFFERING,
              f"{args.song}, order {order:2}, position {position}: {count} of {pixels} pixels "
              f"({count / pixels * 100:.3f} %) more than {tolerance} levels from the native capture "
              f"[{time.monotonic() - started:.1f} s]")
    # A refused position says why on the page itself, not only in the title.
    for position, why in (("1900", "positions 0 to 1847"), ("abc", "takes a song position")):
        browser.open(f"{args.page}/index.html?at={position}")
        browser.wait_for(f'document.title === "refused {position}"', 120, f"position {position}")
        line, shown = browser.evaluate(f"[{STATUS}, {SHOWN.format('status')}]")
        check(why in line and shown,
              f'position {position} is refused on the page: "{line}"' + ("" if shown else " (not shown)"))


def check_first_sound(browser, args, run, size, what, seconds):
    """The first `size` bytes the page played, against modrender's render."""
    browser.wait_for(f"Module._web_audio_log_bytes() >= {size}", seconds, f"{what} of the {run}")
    played = b"".join(base64.b64decode(browser.evaluate(
        f"btoa(String.fromCharCode(...HEAPU8.subarray(Module._web_audio_log() + {at},"
        f" Module._web_audio_log() + {min(size, at + LOG_BYTES)})))")) for at in range(0, size, LOG_BYTES))
    rendered = wav_data(args.wav, size)
    first_difference = next((i for i, (a, b) in enumerate(zip(played, rendered)) if a != b), None)
    if first_difference is not None:
        seen = (f"at byte {first_difference}, sample {first_difference // 2} "
                f"(page {played[first_difference]}, modrender {rendered[first_difference]})")
    elif len(played) != size or len(rendered) != size:
        first_difference = min(len(played), len(rendered))
        seen = f"in length: page {len(played)} bytes, modrender {len(rendered)}"
    check(first_difference is None,
          f"{run}: {what} ({size} bytes) are modrender's first {size // 2} samples"
          if first_difference is None else f"{run}: the sound differs from modrender's render {seen}")


def live(browser, args):
    browser.open(f"{args.page}/index.html")
    browser.wait_for('!document.getElementById("start").hidden', 120, "the click-to-start prompt")
    title = browser.evaluate("document.title")
    check(title == CAPTION, f'the page\'s title is "{CAPTION}"' + ("" if title == CAPTION else f': "{title}"'))
    # Before the click the page says what it is, that it plays sound, and its keys.
    intro = " ".join(browser.evaluate('document.getElementById("start").innerText').split())
    check(all(words in intro for words in (CAPTION, "real-time demo", "its own music", "plays sound",
                                           "Escape", "F", "full screen")),
          f'before the click the page tells what it is, its sound and its keys: "{intro}"')
    browser.click("start")
    browser.wait_for('document.body.dataset.state === "running"', 60, "the start")
    check_first_sound(browser, args, "first run", LOG_BYTES, "the first 8 audio buffers", 120)
    # The controls (full screen, end) show while the pointer moves, and go
    # when it rests. The page's changes to them are noted as they happen, so
    # that the polls of a busy machine, slower than the 2 s they show, miss neither.
    browser.evaluate('(() => { const controls = document.getElementById("controls"); window.controls_seen = [];'
                     ' new MutationObserver(() => window.controls_seen.push(controls.hidden))'
                     '.observe(controls, {attributes: true, attributeFilter: ["hidden"]}); return true; })()')
    # (A move a busy browser lets pass unseen is made again, a little aside.)
    moved = time.monotonic()
    for step in itertools.count():
        browser.move_pointer("canvas", 80 + step % 2 * 10, -60)
        # (WebKitGTK moves the pointer by itself when the card goes: the
        # controls may show already.)
        if browser.evaluate(f"window.controls_seen.includes(false) || {SHOWN.format('controls')}"):
            break
        if time.monotonic() - moved > 60:
            raise BrowserError("the controls while the pointer moves: not shown within 60 s")
        time.sleep(1)
    browser.wait_for("window.controls_seen.lastIndexOf(true) > window.controls_seen.indexOf(false)"
                     f" && !({SHOWN.format('fullscreen')})", 60, "the controls gone when the pointer rests")
    check(True, "the full-screen button shows while the pointer moves, and only then")
    # The song's first seconds, played in real time: no buffer lost, repeated or changed.
    seconds = SOUND_SECONDS[browser.engine]
    check_first_sound(browser, args, "first run", seconds * RATE * SAMPLE_BYTES,
                      f"the song's first {seconds} s", 300)
    rate = browser.evaluate("Module.frameRate()")
    callbacks = browser.evaluate("Module._web_audio_callbacks()")
    check(rate > 0, f"frames run in real time: {rate:.1f} frames a second")
    check(callbacks > 8 + 5, f"audio callbacks go on: {callbacks} after the first frames' seconds")
    # The sound is dated by what this engine's clocks leave out: the page must know which it is.
    engine = browser.evaluate("Module.glimmerAudio.engine")
    check(engine == browser.engine, f"the page dates its sound as {browser.engine}'s: it takes itself for {engine}")
    browser.press(Keys.ESCAPE)
    browser.wait_for('document.body.dataset.state === "ended"', 60, "the end after Escape")
    check(True, "Escape ends the demo")
    # After the end: a line, and a way to play again that starts from the beginning.
    after = " ".join(browser.evaluate('document.getElementById("ended").innerText').split())
    check("ended" in after and "Play again" in after,
          f'after the end the page says so and offers to play again: "{after}"')
    browser.click("again")
    browser.wait_for('document.body.dataset.state === "running"', 60, "the second start")
    check_first_sound(browser, args, "second run", LOG_BYTES, "the first 8 audio buffers", 120)
    browser.press(Keys.ESCAPE)
    browser.wait_for('document.body.dataset.state === "ended"', 60, "the end of the second run")
    # Two whole runs, and not a warning or an error in the console.
    faults = [line for line in browser.console() if line.startswith(("warning:", "error:"))]
    check(not faults, "the console has no warning or error after two runs"
          + ("" if not faults else ": " + " | ".join(faults[:5])))


def silent(browser, args):
    browser.open(f"{args.page}/index.html", "delete window.AudioContext; delete window.webkitAudioContext;")
    browser.wait_for('!document.getElementById("start").hidden', 120, "the click-to-start prompt")
    line = browser.evaluate(STATUS)
    browser.click("start")
    browser.wait_for("Module._web_live_frames() > 30", 120, "frames without sound")
    check("no Web Audio" in line,
          f'without Web Audio it says so and plays on the timer: "{line}"')


def no_webgl(browser, args):
    browser.open(f"{args.page}/index.html")
    browser.wait_for('document.body.dataset.state === "no-webgl"', 120, "the no-WebGL card")
    card, shown = browser.evaluate(f'[document.getElementById("start").innerText, {SHOWN.format("start")}]')
    card = " ".join(card.split())
    check(shown and all(words in card for words in (CAPTION, "real-time demo", "cannot draw", "no WebGL",
                                                    "another browser", "hardware acceleration"))
          and "start" not in card,
          f'without WebGL the card tells what the page is, that it cannot draw here, and what to try: "{card}"')
    keep(browser, args, "no-webgl.png")


def keep(browser, args, name):
    """The viewport's picture, kept where --keep says."""
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        with open(os.path.join(args.keep, name), "wb") as out:
            out.write(browser.screenshot())


def centre(browser, element_id):
    x, y, width, height = browser.element_box(element_id)
    return x + width / 2, y + height / 2


def phone(browser, args):
    """A phone held upright (Chromium's emulation of one: 390 x 844 CSS
    pixels, three device pixels each, touch), then sideways."""
    browser.emulate_phone(PHONE[0], PHONE[1], 3)
    browser.open(f"{args.page}/index.html")
    browser.wait_for('!document.getElementById("start").hidden', 120, "the tap-to-start prompt")
    card = " ".join(browser.evaluate('document.getElementById("start").innerText').split())
    check("Tap to start" in card and "Tap the picture" in card
          and not any(word in card for word in ("Click", "Escape", "key")),
          f'on a touch screen the card says to tap and names no keys: "{card}"')
    keep(browser, args, "phone-card.png")
    browser.tap(*centre(browser, "start"))
    browser.wait_for('document.body.dataset.state === "running"', 60, "the start after a tap")
    browser.tap(*centre(browser, "canvas"))
    browser.wait_for(SHOWN.format("controls"), 30, "the controls after a tap on the picture")
    sizes = {name: browser.element_box(name)[2:] for name in ("fullscreen", "end")}
    check(all(width >= 44 and height >= 44 for width, height in sizes.values()),
          "a tap on the picture shows the controls, each at least 44 CSS pixels: "
          + ", ".join(f"{name} {width:.0f} x {height:.0f}" for name, (width, height) in sizes.items()))
    keep(browser, args, "phone-controls.png")
    browser.tap(*centre(browser, "end"))
    browser.wait_for('document.body.dataset.state === "ended"', 60, "the end after a tap on End")
    check(True, "a tap on End ends the demo")
    # Sideways, the picture fills the screen's height at 4:3.
    browser.emulate_phone(PHONE[1], PHONE[0], 3, sideways=True)
    box = browser.wait_for(f'(() => {{ const box = document.getElementById("canvas").getBoundingClientRect();'
                           f' return innerHeight === {PHONE[0]} && [box.width, box.height]; }})()', 30,
                           "the sideways screen")
    check(box == [PHONE[0] * 4 / 3, PHONE[0]],
          f"on a phone held sideways the picture is {box[0]:g} x {box[1]:g} CSS pixels, "
          f"the screen's height at 4:3 ({PHONE[0] * 4 / 3:g} x {PHONE[0]})")
    browser.tap(*centre(browser, "again"))
    browser.wait_for("Module._web_live_frames() > 60", 60, "frames after a tap on Play again")
    keep(browser, args, "phone-sideways.png")
    browser.tap(*centre(browser, "canvas"))
    browser.wait_for(SHOWN.format("end"), 30, "the controls after a tap on the picture")
    browser.tap(*centre(browser, "end"))
    browser.wait_for('document.body.dataset.state === "ended"', 60, "the end after a tap on End")


def main():
    parser = argparse.ArgumentParser(prog="web_test.py", description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.error = lambda message: sys.exit(f"web_test.py: {message} (try --help)")
    parser.add_argument("--page", required=True, metavar="URL", help="the served folder's address")
    parser.add_argument("--shots", required=True, metavar="DIR",
                        help="glimmerfall-capture's pictures P.png of the module NAME")
    parser.add_argument("--song", required=True, metavar="NAME", help="a module packed into the page")
    parser.add_argument("--wav", required=True, metavar="FILE", help="modrender's render of the demo's song")
    parser.add_argument("--keep", metavar="DIR", help="where to leave the browser's pictures (a folder per engine)")
    parser.add_argument("--engines", default=",".join(ENGINES), metavar="LIST",
                        help=f"the engines to test, of {','.join(ENGINES)} (default: all)")
    args = parser.parse_args()
    engines = args.engines.split(",")
    for engine in engines:
        if engine not in ENGINES:
            parser.error(f"--engines: no engine {engine!r}: {', '.join(ENGINES)}")
    keep = args.keep
    for engine in engines:
        args.keep = keep and os.path.join(keep, engine)
        with_browser("still frames", engine, still_frames, args)
        with_browser("live run", engine, live, args)
        # WebKitGTK's driver runs no script before the page's, which the silent run needs.
        if engine != "webkit":
            with_browser("silent run", engine, silent, args)
        with_browser("no WebGL", engine, no_webgl, args, webgl=False)
        if engine == "chromium":
            with_browser("phone", engine, phone, args)
    print(f"web: {results['passed']} passed, {results['failed']} failed")
    return 0 if results["failed"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
