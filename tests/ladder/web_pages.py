"""The ladder's web pages as a visitor's browser shows them: Debian's
Chromium, headless, driven over its DevTools pipe (no network port of its
own), at a desktop's width and at a phone's. Used by run_ladder.py on the
ladder it runs; check_pages() returns (ok, what) pairs.

What is looked at on each page: the text the table shows (through the DOM),
that nothing is wider than the window (no sideways scrolling on a phone),
that the text is large enough to read, and the screenshot itself: the
players' rating cells, where the DOM places them, hold dark text pixels on
the light page (the picture shows what the DOM says).
"""
import base64
import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
import zlib

WIDTHS = (("desktop", 1024, 768, False), ("phone", 390, 844, True))


def chromium_binary():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Chromium:
    """One headless Chromium, spoken to over --remote-debugging-pipe."""

    def __init__(self, ns=None):
        self.profile = tempfile.mkdtemp(prefix="ferrovox-chromium-")
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()

        def fds():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        args = [chromium_binary(), "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "--hide-scrollbars"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # the sandbox refuses root
        if ns:
            args = ["ip", "netns", "exec", ns] + args
        self.proc = subprocess.Popen(args, preexec_fn=fds, pass_fds=(3, 4), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(to_child_r)
        os.close(from_child_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable", session=True)

    def _read(self, limit):
        end = time.monotonic() + limit
        while b"\0" not in self.buffer:
            if time.monotonic() > end:
                raise TimeoutError("Chromium did not answer")
            ready, _, _ = select.select([self.from_child], [], [], 0.5)
            if ready:
                chunk = os.read(self.from_child, 1 << 20)
                if not chunk:
                    raise EOFError("Chromium closed its pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=False, limit=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_child, json.dumps(message).encode() + b"\0")
        while True:
            m = self._read(limit)
            if m.get("id") == self.next_id:
                if "error" in m:
                    raise RuntimeError(f"{method}: {m['error']}")
                return m.get("result", {})
            self.events.append(m)

    def wait_event(self, method, limit=30):
        end = time.monotonic() + limit
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == method:
                    del self.events[i]
                    return e
            self.events.append(self._read(max(0.1, end - time.monotonic())))

    def load(self, url, width, height, mobile):
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile}, session=True)
        self.events = []
        self.call("Page.navigate", {"url": url}, session=True)
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session=True)
        return r.get("result", {}).get("value")

    def screenshot(self, box=None):
        """The window as a PNG, or only the box (x, y, w, h) of it."""
        params = {"format": "png"}
        if box:
            params["clip"] = {"x": box[0], "y": box[1], "width": box[2], "height": box[3], "scale": 1}
        r = self.call("Page.captureScreenshot", params, session=True)
        return base64.b64decode(r["data"])

    def close(self):
        try:
            self.call("Browser.close", limit=5)
        except Exception:  # noqa: BLE001 - it may be gone already
            pass
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.to_child, self.from_child):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)


def read_png(data):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), f"PNG of depth {depth}, colour type {colour}"
            step = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, step)])
        previous = line
    return width, height, rows


def dark_pixels(png):
    """How many pixels of a picture are dark (text on the light page)."""
    return sum(1 for row in png[2] for pixel in row if sum(pixel) < 240)


# The page's table as text, each cell's box, and how it fits the window.
LAYOUT = """(() => {
  const rows = [...document.querySelectorAll('table tr')].map(tr =>
    [...tr.children].map(td => { const r = td.getBoundingClientRect();
      return {text: td.innerText.trim(), box: [r.x, r.y, r.width, r.height]}; }));
  const cell = document.querySelector('td') || document.body;
  return {rows, title: document.title, h1: (document.querySelector('h1') || {}).innerText,
          text: document.body.innerText,
          scrollWidth: document.documentElement.scrollWidth, innerWidth: window.innerWidth,
          fontSize: parseFloat(getComputedStyle(cell).fontSize)};
})()"""


def check_pages(base, players, match_id, out_dir, ns=None):
    """players: {name: (shown rating text, matches)} that the top table must
    show; match_id: a rated match whose page is opened. Screenshots go to
    out_dir. Returns [(ok, what)]."""
    results = []

    def check(ok, what):
        results.append((bool(ok), what))
        return ok

    if not chromium_binary():
        return [(False, "Chromium is not installed (scripts/install-deps.sh test installs it)")]
    browser = Chromium(ns)
    try:
        for label, width, height, mobile in WIDTHS:
            browser.load(base + "/", width, height, mobile)
            page = browser.evaluate(LAYOUT)
            png_bytes = browser.screenshot()
            with open(os.path.join(out_dir, f"leaderboard-{label}.png"), "wb") as f:
                f.write(png_bytes)
            size = struct.unpack(">II", png_bytes[16:24])
            check(size == (width, height), f"web {label}: the screenshot is the window's size ({size})")
            rows = {r[1]["text"]: r for r in page["rows"] if len(r) >= 4}
            for name, (rating, matches) in players.items():
                row = rows.get(name)
                if not check(row is not None, f"web {label}: the leaderboard shows {name}"):
                    continue
                shown = row[2]["text"].split()[0]
                check(shown == rating and row[3]["text"] == str(matches),
                      f"web {label}: {name}'s rating {shown} and matches {row[3]['text']} are the "
                      f"database's ({rating}, {matches})")
                box = row[2]["box"]
                check(box[0] >= 0 and box[0] + box[2] <= width,
                      f"web {label}: {name}'s rating is inside the window ({box})")
                # The picture of that cell alone.
                dark = dark_pixels(read_png(browser.screenshot(box)))
                check(dark > 20, f"web {label}: the screenshot shows {name}'s rating where the page "
                      f"has it ({dark} text pixels)")
            check(page["scrollWidth"] <= page["innerWidth"],
                  f"web {label}: the leaderboard needs no sideways scrolling "
                  f"({page['scrollWidth']} in {page['innerWidth']})")
            check(page["fontSize"] >= 14, f"web {label}: its text is large enough ({page['fontSize']} px)")
            # A player's page and a match's page fit as well.
            for path in [f"/player/{next(iter(players))}", f"/match/{match_id}"]:
                browser.load(base + path, width, height, mobile)
                other = browser.evaluate(LAYOUT)
                check(other["h1"] and "Not found" not in other["title"],
                      f"web {label}: {path} is a page ({other['h1']})")
                check(other["scrollWidth"] <= other["innerWidth"],
                      f"web {label}: {path} needs no sideways scrolling "
                      f"({other['scrollWidth']} in {other['innerWidth']})")
                if path.startswith("/match/"):
                    check("Download the recording" in other["text"],
                          f"web {label}: {path} offers its recording")
                    with open(os.path.join(out_dir, f"match-{label}.png"), "wb") as f:
                        f.write(browser.screenshot())
    except (TimeoutError, EOFError, RuntimeError) as e:
        check(False, f"web: Chromium: {e}")
    finally:
        browser.close()
    return results
