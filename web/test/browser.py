"""Headless Chromium driven through WebDriver (Debian's python3-selenium and
chromium-driver): a fresh, empty profile for every browser, no connection
of its own to the network, real mouse and key input, the page's console,
screenshots, and a deadline on every wait.

chromium and chromedriver are taken from PATH, or from the settings
CHROMIUM and CHROMEDRIVER when they name other programs.
"""
import atexit
import os
import shutil
import signal
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.remote.remote_connection import RemoteConnection

# No WebDriver command may take longer, whatever the page does; a page's
# own long task (the test mode's frames) runs well inside it.
COMMAND_SECONDS = 120
LOAD_SECONDS = 120
RESIZE_SECONDS = 60
POLL_SECONDS = 0.1

# Headless, WebGL drawn on the CPU (there is no GPU), silent; and nothing
# that reaches out by itself: background requests, component updates, sync,
# the first-run pages and QUIC.
FLAGS = [
    "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-quic",
]


class BrowserError(Exception):
    """A failure of the browser or of a wait, said in one line."""


def one_line(error):
    text = getattr(error, "msg", None) or str(error) or type(error).__name__
    return " ".join(text.split())


def program(setting, name, package):
    path = os.environ.get(setting) or shutil.which(name)
    if not path or not os.access(path, os.X_OK):
        raise BrowserError(f"{path or name} is not a program on PATH (Debian package {package}; "
                           f"{setting}=FILE names another)")
    return path


# Browsers still open when the script ends, or is stopped by a signal (a
# timeout's, say), go with it: the signal ends the script through its
# finally blocks, and whatever is left is killed at exit.
_open = set()
atexit.register(lambda: [browser.close() for browser in list(_open)])
for _signal in (signal.SIGTERM, signal.SIGINT):
    signal.signal(_signal, lambda number, frame: sys.exit(128 + number))


class Browser:
    """One headless Chromium showing a viewport of width x height pixels."""

    def __init__(self, extra_flags=(), width=640, height=480):
        self.scratch = tempfile.mkdtemp(prefix="glimmerfall-chromium-")
        self.console_lines = []
        self.driver = None
        self.service = None
        _open.add(self)
        try:
            self._start(list(extra_flags), width, height)
        except BaseException:
            self.close()
            raise

    def _start(self, extra_flags, width, height):
        options = webdriver.ChromeOptions()
        options.binary_location = program("CHROMIUM", "chromium", "chromium")
        # get() returns once the document is parsed; the page's own work
        # (loading the demo, drawing a test frame) is waited for by wait_for.
        options.page_load_strategy = "eager"
        profile = os.path.join(self.scratch, "profile")
        flags = FLAGS + [f"--user-data-dir={profile}", f"--window-size={width},{height}"] + extra_flags
        # Chromium's sandbox cannot start as root.
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")
        for flag in flags:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        # What Chromium keeps beside the profile (crash reports, caches) goes
        # to the scratch folder too, not into the user's home.
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.scratch, "config"),
                   XDG_CACHE_HOME=os.path.join(self.scratch, "cache"))
        # Its own process group, which Chromium's processes join: all go together.
        self.service = Service(program("CHROMEDRIVER", "chromedriver", "chromium-driver"), env=env,
                               popen_kw={"start_new_session": True})
        RemoteConnection.set_timeout(COMMAND_SECONDS)
        try:
            self.driver = webdriver.Chrome(service=self.service, options=options)
        except WebDriverException as error:
            raise BrowserError(f"chromium did not start under chromedriver: {one_line(error)}")
        self.driver.set_page_load_timeout(LOAD_SECONDS)
        self.driver.set_script_timeout(COMMAND_SECONDS / 2)
        self._fit_viewport(width, height)

    # Headless Chromium draws a window's frame too, so the page gets less
    # than --window-size: the window grows by what the page lacks. The page
    # learns of a new size a little later, and just after the start it may
    # see a size of the moment: a new size seen is measured again.
    def _fit_viewport(self, width, height):
        end = time.monotonic() + RESIZE_SECONDS
        measured = None
        while (inner := self.evaluate("[innerWidth, innerHeight]")) != [width, height]:
            if time.monotonic() > end:
                raise BrowserError(f"the page has {inner[0]} x {inner[1]} pixels, not {width} x {height}, "
                                   f"{RESIZE_SECONDS} s after the window's resize")
            if inner != measured:
                window = self.driver.get_window_rect()
                self.driver.set_window_rect(width=max(width, window["width"] + width - inner[0]),
                                            height=max(height, window["height"] + height - inner[1]))
                measured = inner
            time.sleep(POLL_SECONDS)

    def open(self, url, before_load=None):
        """Loads url; before_load is script run in every new document before the page's own."""
        if before_load:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before_load})
        self.console()  # what the last page left
        self.console_lines = []
        self.driver.get(url)

    def evaluate(self, expression):
        return self.driver.execute_script(f"return ({expression});")

    def wait_for(self, expression, seconds, what):
        """Polls expression until it is true and returns its value; past the
        deadline fails with the last value seen, or the last error."""
        end = time.monotonic() + seconds
        while True:
            try:
                value = self.evaluate(expression)
                seen = repr(value)
            except WebDriverException as error:
                value, seen = None, "an error: " + one_line(error)
            if value:
                return value
            if time.monotonic() > end:
                raise BrowserError(f"{what}: not within {seconds} s ({expression} was {seen})")
            time.sleep(POLL_SECONDS)

    def click(self, element_id):
        """A real left click in the middle of the element."""
        self.driver.find_element(By.ID, element_id).click()

    def move_pointer(self, element_id, dx, dy):
        """Moves the pointer to `dx`, `dy` pixels from the middle of the element."""
        element = self.driver.find_element(By.ID, element_id)
        ActionChains(self.driver).move_to_element_with_offset(element, dx, dy).perform()

    def press(self, key):
        """A real key press (selenium.webdriver.common.keys.Keys) to the focused element."""
        ActionChains(self.driver).key_down(key).key_up(key).perform()

    def screenshot(self, element_id=None):
        """PNG bytes of the viewport, or of one element as the page shows it."""
        if element_id is None:
            return self.driver.get_screenshot_as_png()
        return self.driver.find_element(By.ID, element_id).screenshot_as_png

    def console(self):
        """The console's lines (and uncaught errors) of the current page so far."""
        try:
            self.console_lines += [entry["message"] for entry in self.driver.get_log("browser")]
        except WebDriverException:
            pass
        return self.console_lines

    def close(self):
        """Ends the browser, its driver and every process of theirs, and
        removes the profile. Safe to repeat, and after a failed start."""
        driver, self.driver = self.driver, None
        if driver is not None:
            try:
                driver.quit()
            except Exception:
                pass  # killed below
        process = getattr(self.service, "process", None)
        if process is not None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except OSError:
                pass  # all gone already
            try:
                process.wait(10)
            except Exception:
                pass
        shutil.rmtree(self.scratch, ignore_errors=True)
        _open.discard(self)
