"""Start-up of the real app under Wine (tools/wine-app), each figure beside its
floor measured in the same run: the minimal launcher starting the same
PowerShell on bench/startup-floor.ps1, a bare WPF window of the splash's title
and size, then one of the login's. A later start of a portable copy, as the
launcher benchmark takes it.

Per round: Norvane.exe started -> splash window, -> login window, the gap
between the splash going and the login coming (negative: the login was on
screen first), and "Continuer en invité" clicked -> main window, with the same
gap for the login. The floor's rounds give start -> bare window and Wine's own
close delay of a modal window (timed inside the floor's PowerShell). Windows
are polled as fast as xdotool answers (some 20 to 60 ms). Writes one JSON
record to argv[1]; argv[2] is the floor launcher."""
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "realapp"))
import walk  # noqa: E402
from driver import WINE, WINESERVER, write_session_record  # noqa: E402

ROUNDS = 5
FLOOR_EXE = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "bench", "floor-launcher.exe")


def seen(s, title, size=None):
    return s.window(title, size) is not None


def poll(s, what, check, timeout=90):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return time.monotonic()
        time.sleep(0.01)
    raise RuntimeError(f"timed out waiting for {what}")


def end_app(s, proc):
    subprocess.run([WINESERVER, "-k"], env=s.env(), check=False)
    proc.wait(30)


def floor_round(s):
    exe_dir = os.path.join(s.drive_c, "floor")
    os.makedirs(exe_dir, exist_ok=True)
    shutil.copy(FLOOR_EXE, os.path.join(exe_dir, "Norvane.exe"))
    times = os.path.join(s.roaming, "Norvane", "floor-times.txt")
    if os.path.exists(times):
        os.remove(times)
    t0 = time.monotonic()
    proc = subprocess.Popen([WINE, "C:\\floor\\Norvane.exe"], env=s.env(), cwd=s.tmp,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first = poll(s, "the bare window", lambda: seen(s, "Norvane", walk.SPLASH_SIZE))
    proc.wait(60)
    with open(times) as f:
        close = [float(line.split()[1]) / 1000 for line in f if line.startswith("closeMs ")]
    subprocess.run([WINESERVER, "-w"], env=s.env(), check=False)
    return first - t0, close


def app_round(s):
    t0 = time.monotonic()
    proc = s.start_app()
    splash = poll(s, "the splash", lambda: seen(s, "Norvane", walk.SPLASH_SIZE))
    # The splash going and the login coming, whichever comes first.
    login = splash_gone = None
    while login is None or splash_gone is None:
        now = time.monotonic()
        if login is None and seen(s, walk.LOGIN):
            login = now
        if splash_gone is None and not seen(s, "Norvane", walk.SPLASH_SIZE):
            splash_gone = now
        if now - t0 > 90:
            raise RuntimeError("timed out waiting for the login window")
        time.sleep(0.01)
    box = s.window(walk.LOGIN).box
    s.wait_text("Continuer en invité", box)
    s.click_text("Continuer en invité", s.window(walk.LOGIN).box)
    t1 = time.monotonic()
    main = login_gone = None
    while main is None or login_gone is None:
        now = time.monotonic()
        if main is None and seen(s, walk.MAIN):
            main = now
        if login_gone is None and not seen(s, walk.LOGIN):
            login_gone = now
        if now - t1 > 90:
            raise RuntimeError("timed out waiting for the main window")
        time.sleep(0.01)
    end_app(s, proc)
    return {"splashS": splash - t0, "loginS": login - t0, "splashGapS": login - splash_gone,
            "mainS": main - t1, "loginGapS": main - login_gone}


def measure(s):
    choice = os.path.join(s.roaming, "Norvane")
    os.makedirs(choice, exist_ok=True)
    with open(os.path.join(choice, "install-choice.txt"), "w") as f:
        f.write("portable")
    record = {"rounds": ROUNDS, "floorWindowS": [], "floorCloseS": [],
              "splashS": [], "loginS": [], "splashGapS": [], "mainS": [], "loginGapS": []}
    # The two in turn, so that a change in the machine's load falls on both alike.
    for _ in range(ROUNDS):
        window, close = floor_round(s)
        record["floorWindowS"].append(window)
        record["floorCloseS"].extend(close)
        for key, value in app_round(s).items():
            record[key].append(value)
    return record


if __name__ == "__main__":
    write_session_record(sys.argv[1], measure)
