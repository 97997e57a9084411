"""Headless Chromium through chromedriver (Debian's chromium, chromium-driver
and python3-selenium). chromium and chromedriver are taken from PATH, or from
the settings CHROMIUM and CHROMEDRIVER when they name other programs.
"""
import os

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.remote.remote_connection import RemoteConnection

from browser import COMMAND_SECONDS, LOAD_SECONDS, BrowserError, kill_group, one_line, program
from selenium_browser import SeleniumBrowser

# Headless, WebGL drawn on the CPU (there is no GPU), silent, sound only
# after a user's gesture, as a visitor's browser plays it; and nothing that
# reaches out by itself: background requests, component updates, sync, the
# first-run pages and QUIC.
FLAGS = [
    "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
    "--autoplay-policy=user-gesture-required",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-quic",
]


# Chromium's names for the console's levels, as the other engines' are said.
LEVELS = {"SEVERE": "error", "WARNING": "warning", "INFO": "info", "DEBUG": "debug"}


class Chromium(SeleniumBrowser):
    engine = "chromium"

    def _start(self, width, height, webgl):
        options = webdriver.ChromeOptions()
        options.binary_location = program("CHROMIUM", "chromium", "chromium")
        # get() returns once the document is parsed; the page's own work
        # (loading the demo, drawing a test frame) is waited for by wait_for.
        options.page_load_strategy = "eager"
        profile = os.path.join(self.scratch, "profile")
        flags = FLAGS + [f"--user-data-dir={profile}", f"--window-size={width},{height}"]
        if not webgl:
            flags.append("--disable-webgl")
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
        # Headless Chromium draws a window's frame too, so the page gets less
        # than --window-size.
        self.fit_window(width, height, self.driver.get_window_rect,
                        lambda w, h: self.driver.set_window_rect(width=w, height=h))

    def _end(self):
        self.quit_driver()
        kill_group(getattr(getattr(self, "service", None), "process", None))

    def open(self, url, before_load=None):
        if before_load:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before_load})
        self.console()  # what the last page left
        self.console_lines = []
        self.driver.get(url)

    def emulate_phone(self, width, height, scale, sideways=False):
        """A phone's screen of width x height CSS pixels at `scale` device
        pixels each, upright or sideways, with touch and no mouse."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": True,
            "screenWidth": width, "screenHeight": height,
            "screenOrientation": {"type": "landscapePrimary", "angle": 90} if sideways
            else {"type": "portraitPrimary", "angle": 0}})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def tap(self, x, y):
        """A touch at x, y of the viewport: down and up, as a finger's."""
        for kind in ("touchStart", "touchEnd"):
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": kind, "touchPoints": [{"x": x, "y": y}] if kind == "touchStart" else []})

    def console(self):
        try:
            self.console_lines += [f"{LEVELS.get(entry['level'], entry['level'].lower())}: {entry['message']}"
                                   for entry in self.driver.get_log("browser")]
        except WebDriverException:
            pass
        return self.console_lines
