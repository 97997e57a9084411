// A screenshot of the page as a viewer sees it: started with a real click,
// in a 960 x 600 window, after the given number of seconds of the demo.
//   node --experimental-websocket page_screenshot.mjs URL OUT.png [SECONDS]
import { writeFileSync } from "node:fs";
import { Browser, sleep } from "./devtools.mjs";

const USAGE = "usage: node --experimental-websocket page_screenshot.mjs URL OUT.png [SECONDS]";
const [url, out, seconds = "17"] = process.argv.slice(2);
if (url === "--help") {
  console.log(USAGE + "\nStarts the page at URL with a click and saves a 960 x 600 screenshot after SECONDS (17).");
  process.exit(0);
}
if (!url || !out || !(Number(seconds) >= 0)) {
  console.error("page_screenshot.mjs: " + USAGE);
  process.exit(1);
}
const browser = await Browser.launch();
try {
  await browser.send("Emulation.setDeviceMetricsOverride", { width: 960, height: 600, deviceScaleFactor: 1, mobile: false });
  await browser.open(url);
  await browser.wait_for(`!document.getElementById("start").hidden`, 30000, "the click-to-start prompt");
  await browser.click(480, 300);
  await sleep(Number(seconds) * 1000);
  const shot = await browser.send("Page.captureScreenshot", { format: "png" });
  writeFileSync(out, Buffer.from(shot.data, "base64"));
} finally {
  await browser.close();
}
