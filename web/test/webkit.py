"""WebKitGTK's MiniBrowser through WebKitWebDriver (Debian's
webkit2gtk-driver and python3-selenium), on the X server of DISPLAY.
MiniBrowser and WebKitWebDriver are taken from Debian's places, or from the
settings MINIBROWSER and WEBKITWEBDRIVER.

WebDriver reads no console in WebKitGTK: the page keeps its own console's
warnings and errors in window.glimmerConsole, which is read instead.
Element screenshots come out shifted, so an element's picture is cut from
the viewport's.
"""
import glob
import io
import os
import subprocess
import time
import urllib.request

from PIL import Image
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.webkitgtk.options import Options

from browser import COMMAND_SECONDS, LOAD_SECONDS, POLL_SECONDS, BrowserError, kill_group, one_line, program
from free_port import free_port
from selenium_browser import SeleniumBrowser

DRIVER_SECONDS = 30
SCRIPT_ANSWER_SECONDS = 15
MINIBROWSER_PLACES = "/usr/lib/*/webkit2gtk-4.1/MiniBrowser"
CONSOLE = "window.glimmerConsole || []"


def minibrowser():
    path = os.environ.get("MINIBROWSER") or next(iter(sorted(glob.glob(MINIBROWSER_PLACES))), None)
    if not path or not os.access(path, os.X_OK):
        raise BrowserError(f"{path or MINIBROWSER_PLACES} is not a program (Debian package "
                           "libwebkit2gtk-4.1-0; MINIBROWSER=FILE names another)")
    return path


class WebKit(SeleniumBrowser):
    engine = "webkit"
    process = None

    def _start(self, width, height, webgl):
        if not os.environ.get("DISPLAY"):
            raise BrowserError("WebKitGTK needs an X server: DISPLAY is not set (tests/with-display.sh starts one)")
        port = free_port(9500)
        if port is None:
            raise BrowserError("no free port for WebKitWebDriver from 9500")
        env = dict(os.environ, HOME=os.path.join(self.scratch, "home"),
                   XDG_CONFIG_HOME=os.path.join(self.scratch, "config"),
                   XDG_CACHE_HOME=os.path.join(self.scratch, "cache"),
                   XDG_DATA_HOME=os.path.join(self.scratch, "data"))
        self.log = open(os.path.join(self.scratch, "driver.log"), "wb")
        # Its own session, which MiniBrowser and WebKit's processes join: all go together.
        self.process = subprocess.Popen(
            [program("WEBKITWEBDRIVER", "WebKitWebDriver", "webkit2gtk-driver"), f"--port={port}"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        address = f"http://127.0.0.1:{port}"
        end = time.monotonic() + DRIVER_SECONDS
        while True:
            try:
                urllib.request.urlopen(address + "/status", timeout=5).read()
                break
            except OSError:
                if self.process.poll() is not None or time.monotonic() > end:
                    raise BrowserError(f"WebKitWebDriver did not answer on port {port} within {DRIVER_SECONDS} s")
                time.sleep(POLL_SECONDS)
        options = Options()
        options.binary_location = minibrowser()
        options.add_argument("--automation")
        if not webgl:
            options.add_argument("--enable-webgl=false")
        options.page_load_strategy = "eager"
        # Now and then, just after a page loads, WebKitWebDriver leaves a
        # script unanswered until the command's time runs out, and answers the
        # next one at once: a short time lets the waits ask again.
        RemoteConnection.set_timeout(SCRIPT_ANSWER_SECONDS)
        try:
            self.driver = webdriver.Remote(command_executor=address, options=options)
        except WebDriverException as error:
            raise BrowserError(f"MiniBrowser did not start under WebKitWebDriver: {one_line(error)}")
        self.driver.set_page_load_timeout(LOAD_SECONDS)
        self.driver.set_script_timeout(COMMAND_SECONDS / 2)
        self.driver.set_window_rect(x=0, y=0)
        self.fit_window(width, height, self.driver.get_window_rect,
                        lambda w, h: self.driver.set_window_rect(width=w, height=h))

    def _end(self):
        self.quit_driver()
        kill_group(self.process)
        if getattr(self, "log", None):
            self.log.close()

    def open(self, url, before_load=None):
        if before_load:
            raise BrowserError("WebKitWebDriver runs no script before the page's own")
        self.console()  # what the last page left
        self.console_lines = []
        self.page_console = 0
        self.driver.get(url)

    def screenshot(self, element_id=None):
        shot = self.driver.get_screenshot_as_png()
        if element_id is None:
            return shot
        x, y, width, height = (round(value) for value in self.element_box(element_id))
        picture = Image.open(io.BytesIO(shot))
        out = io.BytesIO()
        picture.crop((x, y, x + width, y + height)).save(out, "PNG")
        return out.getvalue()

    def console(self):
        try:
            lines = self.evaluate(CONSOLE)
        except WebDriverException:
            return self.console_lines
        seen = getattr(self, "page_console", 0)
        self.console_lines += lines[seen:]
        self.page_console = len(lines)
        return self.console_lines
