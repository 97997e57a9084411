#!/usr/bin/python3
"""A screenshot of the page as a viewer sees it: started with a real click,
in a 960 x 600 window of headless Chromium, after SECONDS (17) of the demo.

URL is the page's address (./web.sh prints it). chromium and chromedriver
come from PATH, or from the settings CHROMIUM and CHROMEDRIVER.
"""
import argparse
import sys
import time

from browser import one_line, start

WIDTH, HEIGHT = 960, 600


def main():
    parser = argparse.ArgumentParser(prog="page_screenshot.py", description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.error = lambda message: sys.exit(f"page_screenshot.py: {message} (try --help)")
    parser.add_argument("url", metavar="URL")
    parser.add_argument("out", metavar="OUT.png")
    parser.add_argument("seconds", metavar="SECONDS", type=float, nargs="?", default=17)
    args = parser.parse_args()
    if not args.seconds >= 0:
        parser.error(f"not a number of seconds: {args.seconds}")
    browser = None
    try:
        browser = start("chromium", width=WIDTH, height=HEIGHT)
        browser.open(args.url)
        browser.wait_for('!document.getElementById("start").hidden', 30, "the click-to-start prompt")
        browser.click("start")
        browser.wait_for('document.body.dataset.state === "running"', 10, "the start")
        time.sleep(args.seconds)
        shot = browser.screenshot()
        with open(args.out, "wb") as out:
            out.write(shot)
    except Exception as error:
        sys.exit(f"page_screenshot.py: {args.url}: {one_line(error)}")
    finally:
        if browser is not None:
            browser.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
