"""A long chat in the real app under Wine: runs
bench/long-chat.ps1 in the PowerShell 7 for Windows of a fresh
tools/wine-app prefix, its main window shown on a private X display. Writes
that script's JSON record to argv[1], or {"skipped": why} / {"failed": why}."""
import json
import os
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "realapp"))
from driver import WINE, write_session_record  # noqa: E402

PS = "C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def measure(s):
    inner = os.path.join(s.tmp, "long-chat.json")
    env = s.env()
    env["NORVANE_LOG"] = winpath(os.path.join(s.tmp, "Norvane-log.txt"))
    env.pop("APPDATA", None)
    env.pop("USERPROFILE", None)
    cmd = shlex.join([WINE, PS, "-NoProfile", "-NonInteractive", "-File",
                      winpath(os.path.join(ROOT, "bench", "long-chat.ps1")), "-Out", winpath(inner)])
    # Started from a Linux shell, this PowerShell needs a terminal.
    run = subprocess.run(["timeout", "5400", "script", "-qec", "stty cols 200; " + cmd, "/dev/null"],
                         env=env, cwd=s.tmp, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                         errors="replace")
    sys.stdout.write(run.stdout)
    sys.stderr.write(run.stderr)
    if os.path.exists(inner):
        with open(inner, encoding="utf-8-sig") as f:
            return json.load(f)
    tail = [l.strip() for l in run.stdout.replace("\r", "").splitlines() if l.strip()][-3:]
    return {"failed": f"exit {run.returncode}: " + " / ".join(tail)}


if __name__ == "__main__":
    write_session_record(sys.argv[1], measure)
