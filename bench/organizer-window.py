"""10,000 files sorted in the real window under Wine (tools/wine-app): the app
started as a guest, "range mes téléchargements" answered Yes, then the next
request, a theme change and the undo, each timed until the screen shows it.
Checks that every file went to its folder and came back, and that the overlay
showed the count of files done. Windows are polled every 0.25 s (the driver's
step), so each figure is good to about that. With NORVANE_STALL_PROBE set, the
app times the longest gap of a 10 ms timer of its interface thread from the Yes
to the last bubble, for the sort and for the undo, and logs it: the longest the
window could not answer.
Writes one JSON record to argv[1], or {"skipped": why} / {"failed": why}."""
import os
import re
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "realapp"))
import walk  # noqa: E402
from driver import write_session_record, find_in_image  # noqa: E402

os.environ["NORVANE_STALL_PROBE"] = "1"
PROBE = re.compile(r"Sonde du rangement \((sort|undo), \d+ fichier\(s\)\) : plus longue attente de l'interface (\d+) ms")

FILES = 10000
KINDS = ["jpg", "pdf", "mp4", "mp3", "zip", "txt", "docx", "png", "exe", "xyz"]


def seed(folder):
    os.makedirs(folder, exist_ok=True)
    for i in range(FILES):
        with open(os.path.join(folder, f"fichier-{i:05d}.{KINDS[i % len(KINDS)]}"), "wb") as f:
            f.write(b"x" * 64)


def loose_files(folder):
    return sum(1 for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))


def stalls(line):
    """From the probe's line: the longest gap of all; the longest but the one in
    which the overlay was closed (under Wine without a window manager, hiding
    a window waits up to 2 s for one to withdraw it); and the longest while the
    moves ran once the overlay's own animation (the first 1.8 s) was over."""
    gaps = [(int(g), int(t)) for g, t in re.findall(r"attente (\d+)@(\d+)", line)]
    marks = dict((n, int(t)) for n, t in re.findall(r" (debut|parti|fini|ferme|cache|bulles) (\d+)", line))
    longest = int(PROBE.search(line).group(2))
    closing = (marks.get("ferme", 0), marks.get("cache", 0))
    others = [g for g, t in gaps if not (t - g <= closing[1] and t >= closing[0])]
    moving = [g for g, t in gaps if 1800 <= t <= marks.get("fini", 0)]
    return longest, max(others, default=0), max(moving, default=0)


def timed_reply(s, main):
    t0 = time.monotonic()
    walk.send(s, main, "quelle heure est-il")
    s.wait_text("Il est", main.box, 120)
    return time.monotonic() - t0


def timed_theme(s, main):
    t0 = time.monotonic()
    walk.toggle_theme(s, main, "Clair")
    took = time.monotonic() - t0
    walk.toggle_theme(s, main, "Sombre")
    return took


def measure(s):
    folder = os.path.join(s.home, "Downloads")
    seed(folder)
    walk.start_portable(s)
    walk.wait_splash(s)
    main = walk.enter_as_guest(s, walk.wait_login(s))
    record = {"files": FILES}
    # The same request and theme change before the sort: what the driver's own
    # steps (finding the composer, typing, reading the screen) cost.
    record["replyBeforeS"] = timed_reply(s, main)
    record["themeBeforeS"] = timed_theme(s, main)

    walk.send(s, main, "range mes téléchargements")
    box = walk.confirm_box(s, main)
    s.wait_text(f"Ranger {FILES} fichier(s)", box.box, 120)
    t0 = time.monotonic()
    walk.answer(s, box, yes=True)
    # The overlay stays up with the count of files done: "1 234 / 10 000".
    overlay = s.wait_window("Norvane", walk.OVERLAY_SIZE, timeout=60)
    frames = s.watch(overlay, limit=20, interval=0.3)
    walk.wait_bubble(s, main, f"{FILES} fichier(s) rangé(s)", 900)
    record["sortS"] = time.monotonic() - t0
    # Read once the sort is timed: the count shows "1 234 / 10 000", under it the stop button.
    record["progressShown"] = any(find_in_image(f, "/ 10 000") for f in frames)
    record["stopShown"] = any(find_in_image(f, "Arrêter") for f in frames)
    line = s.wait_log(PROBE.pattern.replace("(sort|undo)", "sort"), 60)
    record["sortStallMs"], record["sortStallOpenMs"], record["sortStallMovingMs"] = stalls(line)
    record["sortProbe"] = line
    # The count bubble stands for all but the first 30 files.
    record["countBubbleShown"] = bool(s.find_text(f"et {FILES - 30} autre(s) fichier(s)", main.box))
    record["leftLoose"] = loose_files(folder)

    record["nextReplyS"] = timed_reply(s, main)
    record["themeS"] = timed_theme(s, main)

    t0 = time.monotonic()
    walk.send(s, main, "annule le rangement")
    walk.wait_bubble(s, main, f"{FILES} fichier(s) remis à leur place", 900)
    record["undoS"] = time.monotonic() - t0
    line = s.wait_log(PROBE.pattern.replace("(sort|undo)", "undo"), 60)
    record["undoStallMs"], record["undoStallOpenMs"], record["undoStallMovingMs"] = stalls(line)
    record["undoProbe"] = line
    record["backLoose"] = loose_files(folder)
    return record


if __name__ == "__main__":
    write_session_record(sys.argv[1], measure)
