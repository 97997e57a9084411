// The page in headless Chromium, against what the native programs make:
//   node --experimental-websocket web_test.mjs --page URL --shots DIR --song NAME --wav FILE [--keep DIR]
// --page: the served folder's address; --shots: glimmerfall-capture's
// pictures P.png of the module NAME (one packed into the page); --wav:
// modrender's render of the demo's song; --keep: where to leave the
// browser's pictures. Prints one line per check and a total.
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { Browser, sleep } from "./devtools.mjs";
import { png_read, png_differing } from "./png.mjs";

if (process.argv.includes("--help")) {
  console.log("usage: node --experimental-websocket web_test.mjs --page URL --shots DIR --song NAME --wav FILE [--keep DIR]\n" +
              "Checks the page in headless Chromium; web/test/web_test.sh runs it with everything it needs.");
  process.exit(0);
}
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const needed of ["page", "shots", "song", "wav"])
  if (!args[needed]) { console.error(`web_test.mjs: --${needed} is missing`); process.exit(1); }

const CAPTION = "Glimmerfall by Brindlemoor";
const TOLERANCE = 8;           // levels, in any channel
const MOST_DIFFERING = 0.01;   // of the pixels
const LOG_BYTES = 8 * 4096;    // the first eight callbacks' buffers
const MINUTE_BYTES = 60 * 44100 * 2;  // the song's first minute
// All of them, 7 and 10 too, which draw over the frames before.
const STILL_ORDERS = [...Array(19).keys()];
const STILL_ROW = 34;

let passed = 0, failed = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (ok) ++passed; else ++failed;
}

// Runs `body` with a fresh browser; a throw fails the check `what`.
async function with_browser(what, extra, body) {
  let browser;
  try {
    browser = await Browser.launch(extra);
    await body(browser);
  } catch (error) {
    check(false, `${what}: ${error.message}`);
    if (browser?.console.length) console.log("     console: " + browser.console.slice(-5).join(" | "));
  } finally {
    await browser?.close();
  }
}

// The data bytes of a WAV file's "data" chunk.
function wav_data(path) {
  const bytes = readFileSync(path);
  for (let at = 12; at + 8 <= bytes.length; ) {
    const size = bytes.readUInt32LE(at + 4);
    if (bytes.toString("latin1", at, at + 4) === "data") return bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error(`${path}: no data chunk`);
}

async function still_frames(browser) {
  if (args.keep) mkdirSync(args.keep, { recursive: true });
  for (const order of STILL_ORDERS) {
    const position = order * 100 + STILL_ROW;
    const started = Date.now();
    await browser.open(`${args.page}/index.html?at=${position}&song=${args.song}`);
    await browser.wait_for(`document.title === "done ${position}"`, 60000, `position ${position}`);
    const shot = await browser.screenshot();
    if (args.keep) writeFileSync(join(args.keep, `${position}.png`), shot);
    const web = png_read(shot, `screenshot of ${position}`);
    const native = png_read(readFileSync(join(args.shots, `${position}.png`)), `${position}.png`);
    const differing = png_differing(web, native, TOLERANCE);
    const share = differing / (web.width * web.height);
    check(share <= MOST_DIFFERING,
          `${args.song}, order ${String(order).padStart(2)}, position ${position}: ${differing} of ${web.width * web.height} pixels ` +
          `(${(share * 100).toFixed(3)} %) more than ${TOLERANCE} levels from the native capture ` +
          `[${((Date.now() - started) / 1000).toFixed(1)} s]`);
  }
  // A refused position says why on the page itself, not only in the title.
  const refusals = [
    ["1900", /positions 0 to 1847/],
    ["abc", /takes a song position/],
  ];
  for (const [position, why] of refusals) {
    await browser.open(`${args.page}/index.html?at=${position}`);
    await browser.wait_for(`document.title === "refused ${position}"`, 30000, `position ${position}`);
    const [line, shown] = await browser.evaluate(
      `(() => { const s = document.getElementById("status"); return [s.textContent, s.getClientRects().length > 0]; })()`);
    check(why.test(line) && shown, `position ${position} is refused on the page: "${line}"${shown ? "" : " (not shown)"}`);
  }
}

// The first `bytes` the page played, against modrender's render, byte for byte.
async function check_first_sound(browser, run, bytes, what, timeout_ms) {
  await browser.wait_for(`Module._web_audio_log_bytes() >= ${bytes}`, timeout_ms, `${what} of the ${run}`);
  const parts = [];
  for (let at = 0; at < bytes; at += LOG_BYTES) {
    const end = Math.min(bytes, at + LOG_BYTES);
    parts.push(Buffer.from(await browser.evaluate(
      `btoa(String.fromCharCode(...HEAPU8.subarray(Module._web_audio_log() + ${at}, Module._web_audio_log() + ${end})))`), "base64"));
  }
  const played = Buffer.concat(parts);
  const rendered = wav_data(args.wav).subarray(0, bytes);
  const first_difference = played.findIndex((byte, i) => byte !== rendered[i]);
  check(rendered.length === bytes && first_difference < 0,
        first_difference < 0 ? `${run}: ${what} (${bytes} bytes) are modrender's first ${bytes / 2} samples`
                             : `${run}: the sound differs from modrender's render at byte ${first_difference} (sample ${first_difference >> 1})`);
}

const shown = (id) => `document.getElementById("${id}").getClientRects().length > 0`;

async function live(browser) {
  await browser.open(`${args.page}/index.html`);
  await browser.wait_for(`!document.getElementById("start").hidden`, 30000, "the click-to-start prompt");
  check(await browser.evaluate("document.title") === CAPTION, `the page's title is "${CAPTION}"`);
  // Before the click the page says what it is, that it plays sound, and its keys.
  const intro = await browser.evaluate(`document.getElementById("start").innerText`);
  check(intro.includes(CAPTION) && /real-time demo/.test(intro) && /its own music/.test(intro) &&
        /plays sound/.test(intro) && /Escape/.test(intro) && /\bF\b/.test(intro) && /full screen/.test(intro),
        `before the click the page tells what it is, its sound and its keys: "${intro.replace(/\s+/g, " ")}"`);
  await browser.click(320, 240);
  await browser.wait_for(`document.body.dataset.state === "running"`, 10000, "the start");
  await check_first_sound(browser, "first run", LOG_BYTES, "the first 8 audio buffers", 20000);
  // The full-screen button shows while the pointer moves, and goes when it rests.
  await browser.send("Input.dispatchMouseEvent", { type: "mouseMoved", x: 400, y: 200 });
  await browser.wait_for(shown("fullscreen"), 2000, "the button while the pointer moves");
  await browser.wait_for(`!(${shown("fullscreen")})`, 6000, "the button gone when the pointer rests");
  check(true, "the full-screen button shows while the pointer moves, and only then");
  // The whole first minute, played in real time: no buffer lost, repeated or changed.
  await check_first_sound(browser, "first run", MINUTE_BYTES, "the song's first minute", 90000);
  const rate = await browser.evaluate("Module.frameRate()");
  const callbacks = await browser.evaluate("Module._web_audio_callbacks()");
  check(rate > 0, `frames run in real time: ${rate.toFixed(1)} frames a second in headless Chromium`);
  check(callbacks > 8 + 5, `audio callbacks go on: ${callbacks} after the first frames' seconds`);
  await browser.key("Escape", 27);
  await browser.wait_for(`document.body.dataset.state === "ended"`, 10000, "the end after Escape");
  check(true, "Escape ends the demo");
  // After the end: a line, and a way to play again that starts from the beginning.
  const after = await browser.evaluate(`document.getElementById("ended").innerText`);
  check(/ended/.test(after) && /Play again/.test(after), `after the end the page says so and offers to play again: "${after.replace(/\s+/g, " ")}"`);
  const [x, y] = await browser.evaluate(
    `(() => { const r = document.getElementById("again").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
  await browser.click(x, y);
  await browser.wait_for(`document.body.dataset.state === "running"`, 10000, "the second start");
  await check_first_sound(browser, "second run", LOG_BYTES, "the first 8 audio buffers", 20000);
  await browser.key("Escape", 27);
  await browser.wait_for(`document.body.dataset.state === "ended"`, 10000, "the end of the second run");
}

async function silent(browser) {
  await browser.open(`${args.page}/index.html`, "delete window.AudioContext; delete window.webkitAudioContext;");
  await browser.wait_for(`!document.getElementById("start").hidden`, 30000, "the click-to-start prompt");
  const line = await browser.evaluate(`document.getElementById("status").textContent`);
  await browser.click(320, 240);
  await browser.wait_for(`Module._web_live_frames() > 30`, 20000, "frames without sound");
  check(/no Web Audio/.test(line), `without Web Audio it says so and plays on the timer: "${line}"`);
}

async function no_webgl(browser) {
  await browser.open(`${args.page}/index.html`);
  await browser.wait_for(`document.body.dataset.state === "no-webgl"`, 20000, "the no-WebGL message");
  const line = await browser.evaluate(`document.getElementById("status").textContent`);
  check(/no WebGL/.test(line), `without WebGL the page says so: "${line}"`);
}

await with_browser("still frames", [], still_frames);
await with_browser("live run", ["--autoplay-policy=user-gesture-required"], live);
await with_browser("silent run", [], silent);
await with_browser("no WebGL", ["--disable-webgl"], no_webgl);
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
