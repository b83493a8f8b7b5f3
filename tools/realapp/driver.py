"""Drives the real app under Wine as a user does: a private X display, a fresh
Wine prefix from tools/wine-app, the shipped Norvane.exe, the mouse and the
keyboard through xdotool, and what is on screen read back from screenshots
with tesseract."""
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import traceback
import unicodedata

from PIL import Image, ImageChops, ImageFilter, ImageGrab, ImageOps

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
SCREEN = (1600, 1000)


class Timeout(AssertionError):
    pass


def skip_reason():
    """Why this machine cannot run the real app, or None."""
    if os.uname().machine != "x86_64":
        return f"the machine is {os.uname().machine}, not x86-64"
    for tool in (WINE, "/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/tesseract"):
        if not os.access(tool, os.X_OK):
            return f"{tool} is missing"
    return None


def write_session_record(out, measure):
    """Runs measure(session) in a fresh Session, closed after it, and writes the
    record it returns to out as JSON: {"skipped": why} where the real app cannot
    run here, {"failed": why} when measure raises."""
    why = skip_reason()
    if why:
        record = {"skipped": why}
    else:
        s = Session()
        try:
            record = measure(s)
        except Exception as e:
            traceback.print_exc()
            record = {"failed": f"{type(e).__name__}: {e}"}
        finally:
            s.close()
    with open(out, "w") as f:
        json.dump(record, f)


def wait_until(what, check, timeout=90, interval=0.25):
    """Polls check() until it returns something truthy; returns that."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise Timeout(f"timed out waiting for {what}")
        time.sleep(interval)


def fold(text):
    """Lower case without accents: OCR often drops or swaps them."""
    text = unicodedata.normalize("NFKD", text.lower())
    return "".join(c for c in text if not unicodedata.combining(c))


class Window:
    def __init__(self, wid, title, x, y, w, h):
        self.id, self.title, self.x, self.y, self.w, self.h = wid, title, x, y, w, h

    @property
    def box(self):
        return (self.x, self.y, self.x + self.w, self.y + self.h)

    def __repr__(self):
        return f"<{self.title!r} {self.w}x{self.h}+{self.x}+{self.y}>"


class Word:
    def __init__(self, text, x, y, w, h):
        self.text, self.x, self.y, self.w, self.h = text, x, y, w, h

    @property
    def center(self):
        return (self.x + self.w // 2, self.y + self.h // 2)


class Session:
    """One private X display and one fresh Wine prefix, removed on close."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="norvane-realapp-")
        self.prefix = os.path.join(self.tmp, "prefix")
        self.procs = []
        self.app = None
        self.display = None
        self._start_x()
        subprocess.run(["bash", os.path.join(ROOT, "tools", "wine-app"), "prefix", self.prefix], check=True)
        self.drive_c = os.path.join(self.prefix, "drive_c")
        users = [u for u in glob.glob(os.path.join(self.drive_c, "users", "*"))
                 if os.path.basename(u) != "Public" and os.path.isdir(os.path.join(u, "AppData", "Roaming"))]
        self.home = users[0]
        self.roaming = os.path.join(self.home, "AppData", "Roaming")
        self.data = os.path.join(self.roaming, "Ostrelle")
        self.exe_dir = os.path.join(self.drive_c, "app")
        self.log_path = os.path.join(self.exe_dir, "Norvane-log.txt")

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.procs.append(xvfb)
        self.display = ":" + number
        # A French keyboard, as the user has: Wine reads accented letters
        # from keys of the layout, not from keys that xdotool remaps on the fly.
        subprocess.run(["setxkbmap", "-display", self.display, "fr"], check=True)

    def env(self):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "WINEDLLOVERRIDES"):
            env.pop(name, None)
        env.update(DISPLAY=self.display, WINEPREFIX=self.prefix, WINEDEBUG="-all")
        return env

    # ---------------------------------------------------------------- files

    def host_path(self, windows_path):
        """Host path of a C:\\ path inside the prefix."""
        rest = re.sub(r"^[Cc]:\\", "", windows_path).replace("\\", "/")
        return os.path.join(self.drive_c, rest)

    def log_lines(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_log(self, pattern, timeout=90):
        rx = re.compile(pattern)
        return wait_until(f"a log line matching {pattern!r}",
                          lambda: next((l for l in self.log_lines() if rx.search(l)), None), timeout)

    # ---------------------------------------------------------------- app

    def start_app(self, *args):
        os.makedirs(self.exe_dir, exist_ok=True)
        shutil.copy(os.path.join(ROOT, "dist", "Norvane.exe"), os.path.join(self.exe_dir, "Norvane.exe"))
        self.app = subprocess.Popen([WINE, "C:\\app\\Norvane.exe", *args], env=self.env(), cwd=self.tmp,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self.app

    def wait_exit(self, timeout=60):
        try:
            return self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout("timed out waiting for the app to end")

    # ---------------------------------------------------------------- X

    def xdo(self, *args):
        out = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True)
        return out.stdout

    def windows(self):
        """Visible top-level windows with a title, front to back order unknown."""
        found = []
        for wid in self.xdo("search", "--onlyvisible", "--name", ".").split():
            title = self.xdo("getwindowname", wid).strip()
            if not title or title.startswith("Default IME") or title.endswith("Window") and " " not in title:
                continue
            geo = self.xdo("getwindowgeometry", "--shell", wid)
            g = dict(line.split("=", 1) for line in geo.split() if "=" in line)
            try:
                w, h = int(g["WIDTH"]), int(g["HEIGHT"])
            except (KeyError, ValueError):
                continue
            if w < 40 or h < 40:
                continue
            found.append(Window(wid, title, int(g["X"]), int(g["Y"]), w, h))
        return found

    def window(self, title, size=None):
        """The visible window of that exact title (and about that size), or None."""
        for w in self.windows():
            if w.title != title:
                continue
            if size and (abs(w.w - size[0]) > 40 or abs(w.h - size[1]) > 40):
                continue
            return w
        return None

    def wait_window(self, title, size=None, timeout=90):
        return wait_until(f"the window {title!r}", lambda: self.window(title, size), timeout)

    def wait_gone(self, title, size=None, timeout=60):
        wait_until(f"the window {title!r} to close", lambda: self.window(title, size) is None, timeout)

    def click(self, x, y):
        self.xdo("mousemove", "--sync", str(x), str(y), "click", "1")

    def key(self, *keys):
        self.xdo("key", "--delay", "60", *keys)

    def type(self, text):
        self.xdo("type", "--delay", "40", text)

    # ---------------------------------------------------------------- screen

    def screenshot(self, box=None):
        image = ImageGrab.grab(xdisplay=self.display)
        return image.crop(box) if box else image

    def shot(self, window, path):
        self.screenshot(window.box).save(path)
        return path

    def find_text(self, phrase, box=None):
        """Screen centre of the first place where phrase stands on one line,
        or None."""
        at = self.find_text_box(phrase, box)
        return ((at[0] + at[2]) // 2, (at[1] + at[3]) // 2) if at else None

    def find_text_box(self, phrase, box=None):
        """Screen box (left, top, right, bottom) of the first place where
        phrase stands on one line, or None."""
        at = find_in_image(self.screenshot(box), phrase)
        if at is None:
            return None
        ox, oy = (box[0], box[1]) if box else (0, 0)
        return (ox + at[0], oy + at[1], ox + at[2], oy + at[3])

    def watch(self, window, limit=40, interval=0.15):
        """Screenshots of a short-lived window, one every interval while it
        is on screen (at most limit), to be read once it has gone."""
        frames = []
        while len(frames) < limit and any(w.id == window.id for w in self.windows()):
            frames.append(self.screenshot(window.box))
            time.sleep(interval)
        return frames

    def wait_text(self, phrase, box=None, timeout=60):
        return wait_until(f"the text {phrase!r} on screen", lambda: self.find_text(phrase, box), timeout,
                          interval=0.5)

    def wait_text_box(self, phrase, box=None, timeout=60):
        return wait_until(f"the text {phrase!r} on screen", lambda: self.find_text_box(phrase, box), timeout,
                          interval=0.5)

    def click_text(self, phrase, box=None, timeout=60):
        x, y = self.wait_text(phrase, box, timeout)
        self.click(x, y)

    # ---------------------------------------------------------------- end

    def close(self):
        if self.app and self.app.poll() is None:
            self.app.kill()
        subprocess.run([WINESERVER, "-k"], env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for p in self.procs:
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
                p.wait(10)
        shutil.rmtree(self.tmp, ignore_errors=True)


def find_in_image(image, phrase):
    """Box (left, top, right, bottom) in image of the first place where
    phrase stands on one line, or None. Compared on letters and digits only,
    without case, accents and spaces, since OCR often runs words together."""
    want = _letters(phrase)
    for variant in _ocr_variants(image):
        for line in _lines(ocr_words(variant)):
            spans, text = [], ""
            for w in line:
                spans.append((len(text), w))
                text += _letters(w.text)
            at = text.find(want)
            if at < 0:
                continue
            run = [w for start, w in spans if start < at + len(want) and start + len(_letters(w.text)) > at]
            x0, y0 = run[0].x, min(w.y for w in run)
            x1, y1 = run[-1].x + run[-1].w, max(w.y + w.h for w in run)
            return (x0 // 2, y0 // 2, x1 // 2, y1 // 2)
    return None


def ocr_words(image):
    """tesseract's words with their boxes, French."""
    out = subprocess.run(["tesseract", "stdin", "stdout", "-l", "fra", "--psm", "11", "tsv"],
                         input=_png(image), capture_output=True)
    words = []
    for line in out.stdout.decode("utf-8", "replace").splitlines()[1:]:
        cols = line.split("\t")
        if len(cols) < 12 or not cols[11].strip():
            continue
        try:
            if float(cols[10]) < 0:
                continue
        except ValueError:
            continue
        word = Word(cols[11], int(cols[6]), int(cols[7]), int(cols[8]), int(cols[9]))
        word.line = tuple(cols[1:5])
        words.append(word)
    return words


def _letters(text):
    # OCR reads a capital I as a small l now and then: both count as one letter.
    return "".join(c for c in fold(text) if c.isalnum()).replace("l", "i")


def _lines(words):
    lines = {}
    for w in words:
        lines.setdefault(w.line, []).append(w)
    return list(lines.values())


def _ocr_variants(image):
    """Black-on-white readings of the image, twice as large, the likelier
    first: dark text (all but near white is ink, so light grey text counts),
    light text on a dark page (inverted), and light text on dark buttons and
    bubbles (light pixels amid dark ones, so that neither the page nor the
    ring around a button turns into ink)."""
    gray = ImageOps.grayscale(image)
    gray = gray.resize((gray.width * 2, gray.height * 2), Image.LANCZOS)
    dark_text = gray.point(lambda v: 0 if v < 200 else 255)
    inverted = ImageOps.invert(gray).point(lambda v: 0 if v < 200 else 255)
    dark = gray.point(lambda v: 255 if v < 140 else 0)
    inside_dark = dark.filter(ImageFilter.BoxBlur(10)).point(lambda v: 255 if v > 128 else 0)
    light = gray.point(lambda v: 255 if v > 170 else 0)
    on_dark = ImageOps.invert(ImageChops.multiply(light, inside_dark))
    mean = sum(i * n for i, n in enumerate(gray.histogram())) / (gray.width * gray.height)
    return [dark_text, on_dark, inverted] if mean >= 128 else [inverted, on_dark, dark_text]


def _png(image):
    import io
    buf = io.BytesIO()
    image.save(buf, "PNG")
    return buf.getvalue()
