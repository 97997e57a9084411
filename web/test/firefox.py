"""Firefox ESR (Debian's firefox-esr) on the X server of DISPLAY, driven
through the W3C WebDriver BiDi protocol that Firefox itself speaks
(--remote-debugging-port), by a small client on Debian's python3-websocket:
Debian has no geckodriver. firefox-esr is taken from PATH, or from the
setting FIREFOX.
"""
import base64
import json
import os
import re
import subprocess
import time

import websocket

from browser import COMMAND_SECONDS, LOAD_SECONDS, POLL_SECONDS, Browser, BrowserError, kill_group, program

START_SECONDS = 60
LISTENING = re.compile(rb"WebDriver BiDi listening on (ws://\S+)")

# A quiet profile: no first-run pages, no default-browser question, no
# reports or updates; WebGL as the test asks. (With the remote agent on,
# Firefox also takes the prefs recommended for automation, which keep it
# off the network.)
PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
}


class Firefox(Browser):
    engine = "firefox"
    process = None
    socket = None

    def _start(self, width, height, webgl):
        if not os.environ.get("DISPLAY"):
            raise BrowserError("Firefox needs an X server: DISPLAY is not set (tests/with-display.sh starts one)")
        profile = os.path.join(self.scratch, "profile")
        os.makedirs(profile)
        prefs = dict(PREFS, **{"webgl.disabled": not webgl})
        with open(os.path.join(profile, "user.js"), "w") as out:
            out.writelines(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n" for name, value in prefs.items())
        log_path = os.path.join(self.scratch, "firefox.log")
        env = dict(os.environ, HOME=os.path.join(self.scratch, "home"),
                   XDG_CACHE_HOME=os.path.join(self.scratch, "cache"))
        with open(log_path, "wb") as log:
            # Port 0: Firefox takes a free one and says which.
            self.process = subprocess.Popen(
                [program("FIREFOX", "firefox-esr", "firefox-esr"), "--no-remote", "--profile", profile,
                 "--remote-debugging-port", "0", "about:blank"],
                env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        end = time.monotonic() + START_SECONDS
        while not (found := LISTENING.search(open(log_path, "rb").read())):
            if self.process.poll() is not None or time.monotonic() > end:
                raise BrowserError(f"firefox-esr did not offer WebDriver BiDi within {START_SECONDS} s")
            time.sleep(POLL_SECONDS)
        # Firefox refuses a handshake that names an origin.
        self.socket = websocket.create_connection(found.group(1).decode() + "/session", timeout=COMMAND_SECONDS,
                                                  suppress_origin=True)
        self.sent = 0
        self.command("session.new", {"capabilities": {}})
        self.context = self.command("browsingContext.getTree", {})["contexts"][0]["context"]
        self.command("session.subscribe", {"events": ["log.entryAdded"]})
        self.command("browsingContext.setViewport", {"context": self.context,
                                                     "viewport": {"width": width, "height": height}})

    def _end(self):
        if self.socket is not None:
            try:
                self.socket.close()
            except Exception:
                pass
            self.socket = None
        kill_group(self.process)

    def command(self, method, params, seconds=COMMAND_SECONDS):
        """Sends one command and returns its result; the events that come
        before it are taken in on the way."""
        self.sent += 1
        self.socket.settimeout(seconds)
        self.socket.send(json.dumps({"id": self.sent, "method": method, "params": params}))
        while True:
            try:
                message = json.loads(self.socket.recv())
            except websocket.WebSocketTimeoutException:
                raise BrowserError(f"{method}: no answer from Firefox within {seconds} s") from None
            if message.get("type") == "event":
                self.event(message)
            elif message.get("id") == self.sent:
                if message.get("type") == "error":
                    raise BrowserError(f"{method}: {message.get('error')}: {message.get('message')}")
                return message["result"]

    def event(self, message):
        if message.get("method") == "log.entryAdded":
            entry = message["params"]
            level = entry.get("level")
            self.console_lines.append(f"{'warning' if level == 'warn' else level}: {entry.get('text')}")

    def open(self, url, before_load=None):
        if before_load:
            self.command("script.addPreloadScript", {"functionDeclaration": f"() => {{ {before_load} }}"})
        self.console_lines = []
        self.command("browsingContext.navigate", {"context": self.context, "url": url, "wait": "interactive"},
                     LOAD_SECONDS)

    def script(self, expression, ownership="none"):
        result = self.command("script.evaluate", {"expression": expression, "target": {"context": self.context},
                                                  "awaitPromise": False, "resultOwnership": ownership})
        if result["type"] == "exception":
            details = result["exceptionDetails"]
            raise BrowserError(f"{expression}: {details.get('text')}")
        return result["result"]

    def evaluate(self, expression):
        return value_of(self.script(f"({expression})"))

    def element(self, element_id):
        node = self.script(f'document.getElementById("{element_id}")', "root")
        if node.get("type") != "node":
            raise BrowserError(f"no element {element_id}")
        return {"type": "element", "element": {"sharedId": node["sharedId"]}}

    def pointer(self, steps):
        self.command("input.performActions", {"context": self.context, "actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps}]})

    def click(self, element_id):
        self.pointer([{"type": "pointerMove", "x": 0, "y": 0, "origin": self.element(element_id)},
                      {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}])

    def move_pointer(self, element_id, dx, dy):
        self.pointer([{"type": "pointerMove", "x": dx, "y": dy, "origin": self.element(element_id)}])

    def press(self, key):
        self.command("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keys", "actions": [{"type": "keyDown", "value": key},
                                                      {"type": "keyUp", "value": key}]}]})

    def screenshot(self, element_id=None):
        params = {"context": self.context}
        if element_id is not None:
            params["clip"] = self.element(element_id)
        return base64.b64decode(self.command("browsingContext.captureScreenshot", params)["data"])

    def console(self):
        # A command that does nothing takes in the events that came since the last.
        self.command("session.status", {})
        return self.console_lines


def value_of(remote):
    """A BiDi remote value as Python's: primitives, and lists and objects of them."""
    kind = remote.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        value = remote["value"]
        return float(value.replace("Infinity", "inf")) if isinstance(value, str) else value
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "array":
        return [value_of(item) for item in remote.get("value", [])]
    if kind == "object":
        return {key if isinstance(key, str) else value_of(key): value_of(item)
                for key, item in remote.get("value", [])}
    return remote
