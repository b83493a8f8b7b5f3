"""Start-up of the real app under Wine (tools/wine-app): the time from starting
Norvane.exe to its splash window, to the login window, and from the guest
choice to the main window. A later start of a portable copy, as the launcher
benchmark takes it. Windows are polled every 0.25 s (the driver's step), so
each figure is good to about that. Writes one JSON record to argv[1]."""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "realapp"))
import walk  # noqa: E402
from driver import WINESERVER, write_session_record  # noqa: E402

RUNS = 3


def measure(s):
    choice = os.path.join(s.roaming, "Norvane")
    os.makedirs(choice, exist_ok=True)
    with open(os.path.join(choice, "install-choice.txt"), "w") as f:
        f.write("portable")
    splash, login, main_window = [], [], []
    for _ in range(RUNS):
        t0 = time.monotonic()
        s.start_app()
        walk.wait_splash(s)
        splash.append(time.monotonic() - t0)
        window = s.wait_window(walk.LOGIN)
        login.append(time.monotonic() - t0)
        s.wait_text("Continuer en invité", window.box)
        window = s.window(walk.LOGIN)
        s.click_text("Continuer en invité", window.box)
        t1 = time.monotonic()
        s.wait_window(walk.MAIN)
        main_window.append(time.monotonic() - t1)
        subprocess.run([WINESERVER, "-k"], env=s.env(), check=False)
        s.app.wait(30)
    return {"splashS": splash, "loginS": login, "mainS": main_window}


if __name__ == "__main__":
    write_session_record(sys.argv[1], measure)
