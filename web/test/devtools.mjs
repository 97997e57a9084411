// A headless Chromium driven through the DevTools protocol, in plain Node
// (node --experimental-websocket, no packages): start it on a page, evaluate
// expressions, send real mouse and key input, read the console, screenshot.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Browsers still running when the script ends (or is stopped by a timeout)
// go with it: each runs in its own process group, which no signal to this
// process reaches by itself.
const running = new Map();  // process id: profile folder
process.on("exit", () => {
  for (const [pid, profile] of running) {
    try { process.kill(-pid, "SIGKILL"); } catch { /* already gone */ }
    try { rmSync(profile, { recursive: true, force: true }); } catch { /* a helper still writing */ }
  }
});
for (const signal of ["SIGTERM", "SIGINT"]) process.on(signal, () => process.exit(1));

// The flags every run uses; `extra` adds to them (say, --disable-webgl).
function chromium_flags(profile, extra) {
  const flags = [
    "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--disable-quic", "--mute-audio", `--user-data-dir=${profile}`,
    "--window-size=640,480", "--remote-debugging-port=0", "--remote-allow-origins=*",
    ...extra, "about:blank",
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) flags.unshift("--no-sandbox");
  return flags;
}

export class Browser {
  static async launch(extra = []) {
    const profile = mkdtempSync(join(tmpdir(), "glimmerfall-chromium-"));
    const child = spawn("chromium", chromium_flags(profile, extra), { stdio: ["ignore", "ignore", "pipe"], detached: true });
    running.set(child.pid, profile);
    child.on("exit", () => running.delete(child.pid));
    const endpoint = await new Promise((resolve, reject) => {
      let seen = "";
      const timer = setTimeout(() => reject(new Error("chromium did not start in 30 s: " + seen.slice(-300))), 30000);
      child.stderr.on("data", (chunk) => {
        seen += chunk;
        const found = /DevTools listening on (ws:\/\/\S+)/.exec(seen);
        if (found) { clearTimeout(timer); resolve(found[1]); }
      });
      child.on("exit", (code) => { clearTimeout(timer); reject(new Error(`chromium ended (${code}): ${seen.slice(-300)}`)); });
    });
    const browser = new Browser(child, profile);
    await browser.attach(new URL(endpoint).host);
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.next_id = 1;
    this.waiting = new Map();
    this.console = [];
    this.exceptions = [];
  }

  async attach(host) {
    const pages = await (await fetch(`http://${host}/json/list`)).json();
    const page = pages.find((p) => p.type === "page");
    this.socket = new WebSocket(page.webSocketDebuggerUrl);
    await new Promise((resolve, reject) => {
      this.socket.onopen = resolve;
      this.socket.onerror = () => reject(new Error("cannot reach the page's DevTools socket"));
    });
    this.socket.onmessage = (message) => this.receive(JSON.parse(message.data));
    await this.send("Page.enable");
    await this.send("Runtime.enable");
    // The window's own size leaves less than 640 x 480 to the page.
    await this.send("Emulation.setDeviceMetricsOverride", { width: 640, height: 480, deviceScaleFactor: 1, mobile: false });
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiter = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
    } else if (message.method === "Runtime.consoleAPICalled") {
      this.console.push(message.params.args.map((a) => a.value ?? a.description ?? "").join(" "));
    } else if (message.method === "Runtime.exceptionThrown") {
      this.exceptions.push(message.params.exceptionDetails.exception?.description ?? message.params.exceptionDetails.text);
    }
  }

  send(method, params = {}) {
    const id = this.next_id++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
  }

  async evaluate(expression) {
    const result = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (result.exceptionDetails) throw new Error(`${expression}: ${result.exceptionDetails.exception?.description ?? result.exceptionDetails.text}`);
    return result.result.value;
  }

  async open(url, before_load = null) {
    if (before_load) await this.send("Page.addScriptToEvaluateOnNewDocument", { source: before_load });
    this.console = [];
    this.exceptions = [];
    await this.send("Page.navigate", { url });
  }

  // Polls `expression` until it is true; the last value on timeout.
  async wait_for(expression, timeout_ms, what) {
    const end = Date.now() + timeout_ms;
    for (;;) {
      let value;
      try { value = await this.evaluate(expression); } catch { value = undefined; }
      if (value) return value;
      if (Date.now() > end) throw new Error(`${what}: not within ${timeout_ms / 1000} s (${expression})`);
      await sleep(100);
    }
  }

  async click(x, y) {
    for (const type of ["mousePressed", "mouseReleased"])
      await this.send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
  }

  async key(name, code) {
    for (const type of ["keyDown", "keyUp"])
      await this.send("Input.dispatchKeyEvent", { type, key: name, code: name, windowsVirtualKeyCode: code, nativeVirtualKeyCode: code });
  }

  async screenshot() {
    const shot = await this.send("Page.captureScreenshot", { format: "png", clip: { x: 0, y: 0, width: 640, height: 480, scale: 1 } });
    return Buffer.from(shot.data, "base64");
  }

  async close() {
    try { this.socket?.close(); } catch { /* already gone */ }
    const ended = new Promise((done) => this.child.once("exit", done));
    // Its own process group, so its helper processes go with it.
    try { process.kill(-this.child.pid, "SIGKILL"); } catch { /* already gone */ }
    await Promise.race([ended, sleep(5000)]);
    try { rmSync(this.profile, { recursive: true, force: true, maxRetries: 5 }); } catch { /* a helper still writing */ }
  }
}
