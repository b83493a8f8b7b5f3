"""End-to-end tests of the real app: the shipped Norvane.exe under Wine starts
PowerShell 7 with real WPF on a private X display; each check drives it with
the mouse and the keyboard and reads the screen back (tesseract), the files
on disk and the app's log, as a user would find them.

The checks follow one user through one run of the app, so each needs the
ones before it: after the first failure the rest are counted as failed, not
run. Prints one line a check and "realapp: N passed, N failed" (or one line
saying why the machine skips them); exit status 0 only when all passed.
On a failure the screen and the app's log are left in build/realapp/.
With --screen WxH (for instance 1366x768) the display has that size.
With --only NAME,NAME... only the start and the named checks run (method names).
"""
import datetime
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import traceback
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "realapp"))
import driver  # noqa: E402
import walk  # noqa: E402
from driver import Session, ocr_words, skip_reason, wait_until  # noqa: E402

FAILURES = os.path.join(ROOT, "build", "realapp")
DOWNLOADS = {
    "vacances.jpg": "Images", "film.mp4": "Vidéos", "chanson.mp3": "Musique",
    "devoir.pdf": "Documents", "photos.zip": "Archives", "installeur.msi": "Programmes",
}
PEER_REPLY = "Les volcans islandais dorment sous la glace."
# A reply in Markdown: bold and a list.
MARKDOWN_REPLY = "Trois **geysers** célèbres :\n\n- Strokkur\n- Geysir\n- Litli Geysir"
# A reply that takes 18 seconds to come, one piece every 1.5 s.
SLOW_PIECES = ["Les ", "geysers ", "islandais ", "jaillissent ", "souvent, ", "parfois ", "très ", "haut, ", "sous ",
               "un ", "ciel ", "froid."]

# The app answers in French whatever the culture of Windows: the real app runs
# under an English one. Wine reads it from the locale of its environment, where
# "C" is American English; UTF-8 keeps the files' accented names (a locale the
# host lacks would not).
WINE_LOCALE = "C.UTF-8"
FRENCH_DAYS = ["lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"]
FRENCH_MONTHS = ["janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
                 "novembre", "décembre"]
ENGLISH_DATE_WORDS = re.compile(r"(?i)\b(monday|tuesday|wednesday|thursday|friday|saturday|sunday|january|"
                                r"february|march|april|june|july|august|september|october|november|december)\b")

# How the app's log lines about a failed system query begin.
SYSTEM_QUERY = "Requete systeme"
# Lines of the app's log that say something went wrong. The launcher's last
# line carries "erreur=<nil>" when nothing did.
ERROR_LINE = re.compile(r"(?i)erreur|echec|exception|refus|illisible|impossible|introuvable|non (ecrit|supprime|"
                        r"enregistre|installe|efface|oublie)|ignore")


class Peer:
    """The loopback stand-in for an Ollama server that the app tests use."""

    def __init__(self):
        self.proc = subprocess.Popen(["node", os.path.join(ROOT, "tests", "app", "peers", "ai-peer.js"), "0",
                                      "127.0.0.1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.url = "http://127.0.0.1:%d" % json.loads(self.proc.stdout.readline())["port"]
        self.post("/_reset", {"reply": PEER_REPLY})

    def post(self, path, body):
        req = urllib.request.Request(self.url + path, json.dumps(body).encode(), {"Content-Type": "application/json"})
        return urllib.request.urlopen(req, timeout=10).read()

    def requests(self):
        return json.loads(urllib.request.urlopen(self.url + "/_requests", timeout=10).read())

    def close(self):
        self.proc.kill()
        self.proc.wait()


class Run:
    def __init__(self, s, peer):
        self.s, self.peer, self.main = s, peer, None

    # Each check: a docstring naming it, a body that raises on a fault.

    def start(self):
        """start: install prompt answered No, splash, login, guest, main window"""
        walk.start_portable(self.s)
        walk.wait_splash(self.s)
        login = walk.wait_login(self.s)
        assert_on_screen(login)
        # Tab reaches the Google button, ringed in light blue on the dark card.
        assert ring_pixels(self.s.screenshot(login.box)) < 50, "the focus ring's colour shows before any key"
        self.s.key("Tab")
        wait_until("a visible focus ring on the login", lambda: ring_pixels(self.s.screenshot(login.box)) > 150 or None, 10)
        self.main = walk.enter_as_guest(self.s, login)
        self.s.wait_text("Bonjour ! Qu'est-ce que je fais pour ton PC ?", self.main.box)
        self.s.wait_text("Invite", walk.sidebar(self.main))
        assert_on_screen(self.main)
        self.s.wait_log(r"Raccourci global actif : Ctrl\+Alt\+N", 10)

    def keyboard(self):
        """Shift+Enter adds a line, Escape clears, Enter sends, Up brings the request back, Ctrl+N starts anew"""
        s, main = self.s, self.main
        at = walk.composer(s, main)
        area = (main.x + 300, at[1] - 110, main.x + main.w - 60, at[1] + 40)
        s.type("ligne un")
        s.key("shift+Return")
        s.type("ligne deux")
        s.wait_text("ligne deux", area, 10)
        assert s.find_text("ligne un", area), "Shift+Enter sent the first line or replaced it"
        s.key("Escape")
        s.wait_text("Écris ta demande", area, 10)
        s.type("quelle heure est-il")
        s.key("Return")
        s.wait_text("Il est", main.box, 20)
        s.key("Up")
        s.wait_text("quelle heure est-il", area, 10)
        s.key("Escape")
        s.wait_text("Écris ta demande", area, 10)
        s.key("ctrl+n")
        s.wait_text("Range mes téléchargements", main.box, 10)
        assert not s.find_text("Il est", main.box), "Ctrl+N left the chat as it was"

    def french_date(self):
        """under an English Windows culture, "on est quel jour" is answered in French"""
        s, main = self.s, self.main
        out = subprocess.run([driver.WINE, "reg", "query", r"HKCU\Control Panel\International", "/v", "LocaleName"],
                             env=s.env(), capture_output=True, text=True).stdout
        assert re.search(r"LocaleName\s+REG_SZ\s+en-", out), f"Windows' culture is not English: {out.strip()!r}"
        walk.send(s, main, "on est quel jour")
        today = datetime.date.today()
        walk.wait_bubble(s, main, f"{FRENCH_DAYS[today.weekday()]} {today.day} {FRENCH_MONTHS[today.month - 1]} {today.year}", 20)
        english = [w.text for w in ocr_words(s.screenshot(main.box)) if ENGLISH_DATE_WORDS.search(w.text)]
        assert not english, f"English words of a date in the chat: {english}"

    def timer(self):
        """a timer ends while the user types: a bubble, and no box takes the keys"""
        s, main = self.s, self.main
        walk.send(s, main, "minuteur de 4 secondes")
        s.wait_text("Minuteur", main.box, 10)
        at = walk.composer(s, main)
        area = (main.x + 300, at[1] - 110, main.x + main.w - 60, at[1] + 40)
        # About eight seconds of typing, the end of the timer in the middle.
        s.xdo("type", "--delay", "180", "je tape encore une phrase pendant la fin")
        s.wait_text("Minuteur fini", main.box, 20)
        boxes = [w for w in s.windows() if w.title != walk.MAIN]
        assert not boxes, f"windows opened at the timer's end: {[w.title for w in boxes]}"
        s.wait_text("pendant la fin", area, 10)
        s.key("Escape")

    def pills(self):
        """the AI badge, the top bar's buttons and the suggestion chips are pills with half-circle ends"""
        main = self.main
        top = (main.x + main.w // 2, main.y, main.x + main.w, main.y + 80)
        chips = (main.x + 300, main.y + main.h - 200, main.x + main.w, main.y + main.h - 120)
        faults = walk.pill_faults(self.s, top, ["IA connectée", "Paramètres", "Sombre"])
        faults += walk.pill_faults(self.s, chips, ["Range mes fichiers", "Mode jeu"])
        assert not faults, "not pills:\n  " + "\n  ".join(faults)

    def sort_downloads(self):
        """"range mes téléchargements", Yes: every file in its category folder, the journal written"""
        s, main = self.s, self.main
        folder = os.path.join(s.home, "Downloads")
        walk.send(s, main, "range mes téléchargements")
        box = walk.confirm_box(s, main)
        s.wait_text(f"Ranger {len(DOWNLOADS)} fichier(s)", box.box)
        walk.answer(s, box, yes=True)
        walk.watch_overlay(s, "Je range tes fichiers")
        walk.wait_bubble(s, main, f"{len(DOWNLOADS)} fichier(s) rangé(s)")
        left = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
        assert left == [], f"files left unsorted: {left}"
        for name, category in DOWNLOADS.items():
            assert os.path.isfile(os.path.join(folder, category, name)), f"{name} is not in {category}/"
        with open(os.path.join(s.data, "journal.json"), encoding="utf-8-sig") as f:
            moves = json.load(f)["moves"]
        moved = sorted(m["de"].rsplit("\\", 1)[-1] for m in moves)
        assert moved == sorted(DOWNLOADS), f"the journal lists {moved}"

    def undo_sort(self):
        """"annule le rangement": every file back in Downloads, the journal gone"""
        s, main = self.s, self.main
        folder = os.path.join(s.home, "Downloads")
        walk.send(s, main, "annule le rangement")
        walk.wait_bubble(s, main, f"{len(DOWNLOADS)} fichier(s) remis à leur place")
        for name, category in DOWNLOADS.items():
            assert os.path.isfile(os.path.join(folder, name)), f"{name} is not back"
            assert not os.path.exists(os.path.join(folder, category, name)), f"{name} is still in {category}/"
        assert not os.path.exists(os.path.join(s.data, "journal.json")), "the journal is still there"

    def stop_sort(self):
        """a sort of 8,000 files shows its count and "Arrêter"; stopped, it says how many moved, and the undo puts them back"""
        s, main = self.s, self.main
        folder = os.path.join(s.home, "Downloads")
        for i in range(8000):
            with open(os.path.join(folder, f"lot-{i:05d}.txt"), "w") as f:
                f.write(str(i))
        loose = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
        count = len(loose)

        def sorted_files():
            return sum(len(files) for at, _, files in os.walk(folder) if at != folder)

        walk.send(s, main, "range mes téléchargements")
        box = walk.confirm_box(s, main)
        s.wait_text(f"Ranger {count} fichier(s)", box.box)
        walk.answer(s, box, yes=True)
        overlay = s.wait_window("Norvane", walk.OVERLAY_SIZE, timeout=60)
        s.wait_text(f"/ {count // 1000} {count % 1000:03d}", overlay.box, 60)
        s.click_text("Arrêter", overlay.box)
        s.wait_text("Rangement arrêté", main.box, 120)
        moved = sorted_files()
        assert 0 < moved < count, f"{moved} of {count} files sorted after the stop"
        with open(os.path.join(s.data, "journal.json"), encoding="utf-8-sig") as f:
            moves = json.load(f)["moves"]
        assert len(moves) == moved, f"the journal lists {len(moves)} moves for {moved} files sorted"
        walk.wait_bubble(s, main, f"{moved} fichier(s) rangé(s) sur {count}")
        walk.send(s, main, "annule le rangement")
        walk.wait_bubble(s, main, f"{moved} fichier(s) remis à leur place", 300)
        back = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
        assert back == loose, f"{len(back)} of {count} files back"
        for i in range(8000):
            os.remove(os.path.join(folder, f"lot-{i:05d}.txt"))

    def ollama_reply(self):
        """a request no rule takes is answered by the loopback Ollama peer, in the chat"""
        s, main = self.s, self.main
        question = "parle-moi des volcans d'Islande"
        walk.send(s, main, question)
        walk.wait_bubble(s, main, PEER_REPLY)
        chats = [r for r in self.peer.requests() if r.get("path") == "/api/chat"]
        assert chats, "the peer got no chat request"
        sent = chats[-1].get("json") or json.loads(chats[-1].get("body") or "{}")
        assert sent["messages"][-1]["content"] == question, f"the peer got {sent['messages'][-1]}"

    def markdown_reply(self):
        """an AI reply in Markdown shows without its marks, and its copy button copies it as it reads"""
        s, main = self.s, self.main
        self.peer.post("/_reset", {"reply": MARKDOWN_REPLY})
        walk.send(s, main, "quels geysers voir ?")
        text = s.wait_text_box("Trois geysers célèbres", main.box)
        s.wait_text("Litli Geysir", main.box)
        marks = [w.text for w in ocr_words(s.screenshot(main.box)) if "*" in w.text]
        assert not marks, f"Markdown marks on screen: {marks}"
        # The reply's copy button, at the right of its head row, then a paste in the composer.
        s.click_text("Copier", (main.x, text[1] - 60, main.x + main.w, text[1]), 10)
        x, y = walk.composer(s, main)
        s.key("ctrl+v")
        # The pasted reply holds several lines: the composer grows upwards.
        line = (main.x, y - 150, main.x + main.w, y + 40)
        s.wait_text("Trois geysers célèbres", line, 10)
        pasted = [w.text for w in ocr_words(s.screenshot(line)) if "*" in w.text]
        s.key("ctrl+a", "BackSpace")
        assert not pasted, f"the copy holds Markdown marks: {pasted}"
        self.peer.post("/_reset", {"reply": PEER_REPLY})

    def copy_selection(self):
        """a word of a reply selected with the mouse is copied by Ctrl+C"""
        s, main = self.s, self.main
        # Something else on the clipboard first: the whole reply, copied before, holds the word too.
        walk.composer(s, main)
        s.type("rien de copié")
        s.key("ctrl+a", "ctrl+c", "BackSpace")
        # The chat moves while the composer shrinks back to one line: a place read before
        # then is a blank between bubbles.
        x, y = wait_still_text(s, "Strokkur", main.box, 20)
        s.xdo("mousemove", "--sync", str(x), str(y), "click", "--repeat", "2", "1")
        s.key("ctrl+c")
        cx, cy = walk.composer(s, main)
        s.key("ctrl+v")
        line = (main.x, cy - 25, main.x + main.w, cy + 25)
        s.wait_text("Strokkur", line, 10)
        s.key("ctrl+a", "BackSpace")

    def escape_stops_reply(self):
        """Escape while a slow reply is written stops it where it is, the request being typed kept"""
        s, main, peer = self.s, self.main, self.peer
        # 36 s of reply: reading the screen takes seconds, and Escape must come well before the end.
        peer.post("/_reset", {"pieces": SLOW_PIECES, "delayMs": 3000, "reply": "".join(SLOW_PIECES)})
        chats = lambda: [r for r in peer.requests() if r.get("path") == "/api/chat"]
        walk.send(s, main, "parle-moi des geysers")
        s.wait_text("Les geysers", main.box, 30)
        at = walk.composer(s, main)
        s.type("et les volcans")
        s.key("Escape")
        wait_until("the peer's connection closed by Escape", lambda: chats()[-1].get("closedEarly") or None, 10)
        assert not chats()[-1].get("complete"), "the reply was over before Escape"
        area = (main.x + 300, at[1] - 110, main.x + main.w - 60, at[1] + 40)
        s.wait_text("et les volcans", area, 10)
        s.key("ctrl+a", "BackSpace")
        time.sleep(6)
        assert not s.find_text("un ciel froid", main.box), "the reply went on after Escape"
        assert s.find_text("Les geysers", main.box), "the words that came before Escape are gone"
        assert not s.find_text("Arrêter", main.box), "the stopped reply still shows its stop button"
        self.peer.post("/_reset", {"reply": PEER_REPLY})

    def theme(self):
        """the theme button darkens the main window and brings it back"""
        s, main = self.s, self.main
        light = luminance(s.screenshot(main.box))
        walk.toggle_theme(s, main, "Clair")
        dark = wait_until("a dark main window", lambda: luminance(s.screenshot(main.box)) < 80 or None, 20)
        walk.toggle_theme(s, main, "Sombre")
        wait_until("a light main window again", lambda: luminance(s.screenshot(main.box)) > 150 or None, 20)
        assert light > 150, f"the light theme's mean luminance is {light:.0f}"

    def slow_reply(self):
        """while the AI takes twenty seconds, its reply grows on screen, the theme changes and a second request is answered"""
        s, main, peer = self.s, self.main, self.peer
        peer.post("/_reset", {"pieces": SLOW_PIECES, "delayMs": 1500, "reply": "".join(SLOW_PIECES)})
        streaming = lambda: [r for r in peer.requests() if r.get("path") == "/api/chat" and r.get("complete") is False]
        walk.send(s, main, "raconte-moi les geysers")
        s.wait_text("Les geysers", main.box, 30)
        assert not s.find_text("un ciel froid", main.box), "the whole reply showed at once"
        walk.toggle_theme(s, main, "Clair")
        wait_until("a dark main window", lambda: luminance(s.screenshot(main.box)) < 80 or None, 20)
        assert streaming(), "the reply was over before the theme changed"
        walk.send(s, main, "quelle heure est-il")
        s.wait_text("Il est", main.box, 20)
        assert streaming(), "the reply was over before the second request was answered"
        walk.wait_bubble(s, main, "un ciel froid.", 60)
        assert not streaming(), "the peer still streams after the whole reply showed"
        walk.toggle_theme(s, main, "Sombre")
        wait_until("a light main window again", lambda: luminance(s.screenshot(main.box)) > 150 or None, 20)

    def system_queries_then_later(self):
        """"baisse la luminosité" and "donne-moi les infos du pc" are answered in French, and a request two minutes after each still is"""
        s, main = self.s, self.main
        walk.send(s, main, "baisse la luminosité")
        wait_any(s, main, ["non réglable", "régler la luminosité", "Luminosité :"])
        walk.send(s, main, "donne-moi les infos du pc")
        # Under Wine the system's query layer is broken: the French failure, never .NET's text.
        wait_any(s, main, ["Processeur", "informations du PC"])
        assert not s.find_text("initializer", main.box), "the chat shows .NET's error text"
        # One wait for both: it starts after the second query, so each is two minutes behind.
        wait_answered_later(s, main, "combien font 7 x 8", "56")

    def settings(self):
        """the settings window opens, shows the guest account, its buttons are pills, and it closes"""
        win = walk.open_settings(self.s, self.main)
        self.s.wait_text("Connecté : Invite", win.box)
        assert_on_screen(win)
        assert self.s.find_text("Enregistrer", win.box), "the save button is not in view"
        faults = walk.pill_faults(self.s, win.box, ["Oublier les comptes Google", "Réglages IA"])
        walk.cancel(self.s, win)
        assert not faults, "not pills:\n  " + "\n  ".join(faults)

    def ai_settings(self):
        """the AI settings window opens on the configured Ollama, its buttons are pills, and it closes"""
        win = walk.open_ai_settings(self.s, self.main)
        self.s.wait_text(self.peer.url.split("//")[1], win.box)
        assert_on_screen(win)
        assert self.s.find_text("Enregistrer", win.box), "the save button is not in view"
        # The fields scroll under the buttons, which stay where they are.
        walk.scroll_to_text(self.s, win, "Tester")
        faults = walk.pill_faults(self.s, win.box, ["Tester", "Annuler", "Enregistrer"])
        walk.cancel(self.s, win)
        assert not faults, "not pills:\n  " + "\n  ".join(faults)

    def close(self):
        """closing the main window ends the exe with code 0, and the log holds no error line"""
        walk.close_main(self.s, self.main)
        code = self.s.wait_exit()
        assert code == 0, f"the exe ended with code {code}"
        lines = self.s.log_lines()
        assert any("Fenetre fermee normalement" in l for l in lines), "the log does not say the window closed"
        # CIM does not work under Wine: the system queries' own lines say so and are expected.
        errors = [l for l in lines if ERROR_LINE.search(l.replace("erreur=<nil>", "")) and SYSTEM_QUERY not in l]
        assert not errors, "error lines in the log:\n  " + "\n  ".join(errors)

    CHECKS = [start, keyboard, french_date, timer, pills, sort_downloads, undo_sort, stop_sort, ollama_reply, markdown_reply, copy_selection,
              theme, escape_stops_reply, slow_reply,
              system_queries_then_later, settings, ai_settings, close]
    # Checks that leave the app as they found it: after one of them fails the
    # run goes on, as long as the main window is the only one left.
    LOOKS = {pills, settings, ai_settings}


def assert_on_screen(win):
    """The window lies inside the screen: nothing of it (its top bar first) is cut off."""
    w, h = driver.SCREEN
    assert win.x >= 0 and win.y >= 0 and win.x + win.w <= w and win.y + win.h <= h, \
        f"{win.title} at {win.x},{win.y} {win.w}x{win.h} is not inside the {w}x{h} screen"


def ring_pixels(image):
    """How many pixels have the focus ring's colour, #7DD3FC."""
    rgb = image.convert("RGB")
    return sum(n for n, (r, g, b) in rgb.getcolors(1 << 20) if abs(r - 125) < 24 and abs(g - 211) < 24 and abs(b - 252) < 24)


def wait_still_text(s, phrase, box, timeout=20):
    """Where phrase stands on screen once two readings in a row find it at the same place."""
    seen = []

    def still():
        seen.append(s.find_text(phrase, box))
        return seen[-1] if len(seen) > 1 and seen[-1] and seen[-1] == seen[-2] else None
    return wait_until(f"the text {phrase!r} at rest on screen", still, timeout)


def wait_any(s, main, phrases, timeout=30):
    """Waits until one of the phrases shows in the chat."""
    return wait_until(f"one of {phrases!r} on screen",
                      lambda: next((p for p in phrases if s.find_text(p, main.box)), None), timeout)


def wait_answered_later(s, main, request, answer, later=120):
    """Waits, then sends a request: the window must still take input and answer it."""
    time.sleep(later)
    walk.send(s, main, request)
    walk.wait_bubble(s, main, answer, 30)


def luminance(image):
    gray = image.convert("L")
    return sum(i * n for i, n in enumerate(gray.histogram())) / (gray.width * gray.height)


def main():
    if "--screen" in sys.argv:
        driver.SCREEN = tuple(int(n) for n in sys.argv[sys.argv.index("--screen") + 1].split("x"))
    reason = skip_reason()
    if reason:
        print(f"realapp: skipped: {reason}, so the real app cannot run under Wine here")
        return 0
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    passed = failed = 0
    s = Session()
    session_env = s.env
    s.env = lambda: dict(session_env(), LANG=WINE_LOCALE, LC_ALL=WINE_LOCALE)
    peer = Peer()
    try:
        walk.seed_downloads(s, DOWNLOADS)
        os.makedirs(s.data, exist_ok=True)
        with open(os.path.join(s.data, "ia-config.json"), "w", encoding="utf-8") as f:
            json.dump({"provider": "ollama", "baseUrl": peer.url, "model": "llama3.1:latest"}, f)
        run = Run(s, peer)
        broken = None
        checks = Run.CHECKS
        if "--only" in sys.argv:
            names = sys.argv[sys.argv.index("--only") + 1].split(",")
            checks = [c for c in Run.CHECKS if c is Run.start or c.__name__ in names]
        for check in checks:
            name = check.__doc__
            if broken:
                print(f"not run: {name} (after {broken})")
                failed += 1
                continue
            started = time.monotonic()
            try:
                check(run)
                print(f"ok: {name} ({time.monotonic() - started:.0f} s)", flush=True)
                passed += 1
            except Exception as e:
                failed += 1
                if check not in Run.LOOKS or [w.title for w in s.windows()] != [walk.MAIN]:
                    broken = name.split(":")[0]
                print(f"FAILED: {name}\n  {type(e).__name__}: {e}", flush=True)
                traceback.print_exc(limit=3)
                keep_evidence(s)
    finally:
        peer.close()
        s.close()
    print(f"realapp: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


def keep_evidence(s):
    os.makedirs(FAILURES, exist_ok=True)
    s.screenshot().save(os.path.join(FAILURES, "screen.png"))
    if os.path.exists(s.log_path):
        shutil.copy(s.log_path, os.path.join(FAILURES, "Norvane-log.txt"))
    print(f"  the screen and the app's log are in {FAILURES}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
