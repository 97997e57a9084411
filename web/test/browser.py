"""One interface to the three browser engines the page is tested in:
Chromium (chromium.py), Firefox (firefox.py) and WebKitGTK (webkit.py),
each a fresh, empty profile with no connection of its own to the network,
driven with real mouse and key input; the page's console, screenshots,
and a deadline on every wait.

    browser = start("firefox", width=640, height=480)
    browser.open(url); browser.wait_for("document.title === 'x'", 60, "the title")

Firefox and WebKitGTK draw into a window: they need DISPLAY (an X server,
such as tests/with-display.sh's), and a sound server to play.
"""
import atexit
import os
import shutil
import signal
import sys
import tempfile
import time

# No command may take longer, whatever the page does; a page's own long
# task (the test mode's frames) runs well inside it.
COMMAND_SECONDS = 120
LOAD_SECONDS = 120
RESIZE_SECONDS = 60
POLL_SECONDS = 0.1

# The engines, in the order they are tested.
ENGINES = ("chromium", "firefox", "webkit")


class BrowserError(Exception):
    """A failure of the browser or of a wait, said in one line."""


def one_line(error):
    text = getattr(error, "msg", None) or str(error) or type(error).__name__
    return " ".join(text.split())


def program(setting, name, package):
    """The program named by the setting, or `name` on PATH."""
    path = os.environ.get(setting) or shutil.which(name)
    if not path or not os.access(path, os.X_OK):
        raise BrowserError(f"{path or name} is not a program on PATH (Debian package {package}; "
                           f"{setting}=FILE names another)")
    return path


def kill_group(process):
    """Ends a process started in a session of its own, and everything it started."""
    if process is None:
        return
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        pass  # all gone already
    try:
        process.wait(10)
    except Exception:
        pass


# Browsers still open when the script ends, or is stopped by a signal (a
# timeout's, say), go with it: the signal ends the script through its
# finally blocks, and whatever is left is killed at exit.
_open = set()
atexit.register(lambda: [browser.close() for browser in list(_open)])
for _signal in (signal.SIGTERM, signal.SIGINT):
    signal.signal(_signal, lambda number, frame: sys.exit(128 + number))


class Browser:
    """What every engine offers. An engine's class starts its browser in
    _start and closes it in _end; the rest is said here once."""

    engine = "?"

    def __init__(self, width=640, height=480, webgl=True):
        self.scratch = tempfile.mkdtemp(prefix=f"glimmerfall-{self.engine}-")
        self.console_lines = []
        self.started = False
        _open.add(self)
        try:
            self._start(width, height, webgl)
            self.started = True
        except BaseException:
            self.close()
            raise

    # Engine by engine.
    def _start(self, width, height, webgl):
        raise NotImplementedError

    def _end(self):
        raise NotImplementedError

    def open(self, url, before_load=None):
        """Loads url and returns once its document is parsed; before_load is
        script run in every new document before the page's own."""
        raise NotImplementedError

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page: numbers,
        strings, booleans, None, and lists of them."""
        raise NotImplementedError

    def click(self, element_id):
        """A real left click in the middle of the element."""
        raise NotImplementedError

    def move_pointer(self, element_id, dx, dy):
        """Moves the pointer to `dx`, `dy` pixels from the middle of the element."""
        raise NotImplementedError

    def press(self, key):
        """A real key press to the focused element: a WebDriver key code
        (selenium.webdriver.common.keys.Keys) or a character."""
        raise NotImplementedError

    def screenshot(self, element_id=None):
        """PNG bytes of the viewport, or of one element as the page shows it."""
        raise NotImplementedError

    def console(self):
        """The console's lines (and uncaught errors) of the current page so
        far, each led by its level: "error: ", "warning: ", "info: " or "debug: "."""
        return self.console_lines

    # The same in every engine.
    def wait_for(self, expression, seconds, what):
        """Polls expression until it is true and returns its value; past the
        deadline fails with the last value seen, or the last error."""
        end = time.monotonic() + seconds
        while True:
            try:
                value = self.evaluate(expression)
                seen = repr(value)
            except Exception as error:
                value, seen = None, "an error: " + one_line(error)
            if value:
                return value
            if time.monotonic() > end:
                raise BrowserError(f"{what}: not within {seconds} s ({expression} was {seen})")
            time.sleep(POLL_SECONDS)

    def element_box(self, element_id):
        """The element's box in the viewport's CSS pixels: x, y, width, height."""
        return self.evaluate(f'(() => {{ const box = document.getElementById("{element_id}")'
                             '.getBoundingClientRect(); return [box.x, box.y, box.width, box.height]; })()')

    def fit_window(self, width, height, window_rect, set_window_rect):
        """Grows the window until the page gets width x height pixels: a
        window's frame takes some of its size. The page learns of a new size
        a little later, and just after the start it may see a size of the
        moment: a new size seen is measured again."""
        end = time.monotonic() + RESIZE_SECONDS
        measured = None
        while (inner := self.evaluate("[innerWidth, innerHeight]")) != [width, height]:
            if time.monotonic() > end:
                raise BrowserError(f"the page has {inner[0]} x {inner[1]} pixels, not {width} x {height}, "
                                   f"{RESIZE_SECONDS} s after the window's resize")
            if inner != measured:
                window = window_rect()
                set_window_rect(max(width, window["width"] + width - inner[0]),
                                max(height, window["height"] + height - inner[1]))
                measured = inner
            time.sleep(POLL_SECONDS)

    def close(self):
        """Ends the browser, its driver and every process of theirs, and
        removes the profile. Safe to repeat, and after a failed start."""
        try:
            self._end()
        except Exception:
            pass
        shutil.rmtree(self.scratch, ignore_errors=True)
        _open.discard(self)


def start(engine="chromium", width=640, height=480, webgl=True):
    """A fresh browser of the engine (one of ENGINES) whose page has width x
    height CSS pixels; webgl=False turns the engine's WebGL off."""
    if engine == "chromium":
        from chromium import Chromium as kind
    elif engine == "firefox":
        from firefox import Firefox as kind
    elif engine == "webkit":
        from webkit import WebKit as kind
    else:
        raise BrowserError(f"no engine {engine!r}: one of {', '.join(ENGINES)}")
    return kind(width, height, webgl)
