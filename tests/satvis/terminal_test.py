#!/usr/bin/env python3
"""satvis on a real terminal, as a person sees it.

usage: terminal_test.py SATVIS CASES_DIR

Runs satvis in a detached tmux session of 80 x 25, sends keys as a terminal
sends them (arrow keys, Backspace, Enter, Ctrl-C) and reads the screen back
with capture-pane: the menu in readable Cyrillic inside its frame, the
highlight bar moving, the name editor, the report written, the closing
screen left visible and the terminal sane after the program ends.
Exit status 77 when tmux is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TMUX = shutil.which("tmux")
SOCKET = "satvis-test-%d" % os.getpid()
NOTICE = "Работа программы завершена."
failures = []


def tmux(*args, check=True):
    result = subprocess.run([TMUX, "-L", SOCKET, "-f", os.devnull] + list(args),
                            capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError("tmux %s: %s" % (" ".join(args), result.stderr))
    return result.stdout


def screen(session, escapes=False):
    args = ["capture-pane", "-p", "-t", session]
    if escapes:
        args.insert(1, "-e")
        return tmux(*args).split("\n") + [""] * 25
    rows = tmux(*args).split("\n")
    return [r.ljust(80) for r in rows] + [" " * 80] * (25 - len(rows))


def wait_for(session, predicate, what, timeout=15.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        rows = screen(session)
        if predicate(rows):
            return rows
        time.sleep(0.05)
    failures.append("timed out waiting for %s; screen:\n%s" % (what, "\n".join(screen(session))))
    raise TimeoutError(what)


def check(condition, message):
    if not condition:
        failures.append(message)


# The highlight bar is drawn on yellow: background 103 where the terminal
# has 16 colours, 43 where it has 8.
YELLOW_BACKGROUND = re.compile(r"\x1b\[(?:[0-9;]*;)?(?:103|43)m")


def highlighted_rows(session):
    rows = screen(session, escapes=True)
    return [k + 1 for k in range(6, 13) if k < len(rows) and YELLOW_BACKGROUND.search(rows[k])]


def wait_highlight(session, row):
    deadline = time.time() + 10
    while time.time() < deadline:
        if highlighted_rows(session) == [row]:
            return
        time.sleep(0.05)
    failures.append("highlight on rows %s, expected row %d" % (highlighted_rows(session), row))


def start(session, work, satvis):
    command = ("trap : INT; cd %s && %s; echo EXIT=$?; stty -a > stty.txt; sleep 600"
               % (work, satvis))
    tmux("new-session", "-d", "-s", session, "-x", "80", "-y", "25",
         "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", command)
    return wait_for(session, lambda rows: any("Выход" in r for r in rows), "the menu")


def sane_terminal(work, label):
    path = os.path.join(work, "stty.txt")
    deadline = time.time() + 10
    while time.time() < deadline and not (os.path.exists(path) and os.path.getsize(path) > 0):
        time.sleep(0.05)
    with open(path) as f:
        modes = f.read().split()
    for mode in ("icanon", "echo", "isig", "icrnl", "opost"):
        check(mode in modes, "%s: terminal mode %s not restored: %s" % (label, mode, modes))


def session_menu_name_report_exit(satvis, cases_dir, work):
    session = "main"
    rows = start(session, work, satvis)
    # The menu in readable Cyrillic, with the Latin c of its first line.
    menu = [rows[k][16:59] for k in range(6, 13)]
    check(menu[0] == " Раcсчет зон видимости".ljust(43), "menu line 1: %r" % menu[0])
    check(menu[1] == " Рассчет расстояния и радиальной скорости".ljust(43), "menu line 2: %r" % menu[1])
    check(menu[6] == " Выход".ljust(43), "menu line 7: %r" % menu[6])
    # The frame, its shadow and the background pattern.
    check(rows[5][14:61] == "╔" + "═" * 45 + "╗", "top of the frame: %r" % rows[5][14:62])
    check(all(rows[k][14] == "║" and rows[k][60] == "║" for k in range(6, 13)), "sides of the frame")
    check(rows[13][14:61] == "╚" + "═" * 45 + "╝", "bottom of the frame: %r" % rows[13][14:62])
    check(rows[0] == "░" * 80, "background pattern: %r" % rows[0])
    check(rows[14][15:62] == " " * 47 and rows[14][14] == "░", "shadow row: %r" % rows[14])

    # The highlight bar moves with the arrow keys and wraps at both ends.
    wait_highlight(session, 7)
    tmux("send-keys", "-t", session, "Down")
    wait_highlight(session, 8)
    tmux("send-keys", "-t", session, "Up")
    wait_highlight(session, 7)
    tmux("send-keys", "-t", session, "Up")
    wait_highlight(session, 13)
    tmux("send-keys", "-t", session, "Down")
    wait_highlight(session, 7)
    tmux("send-keys", "-t", session, "Down")
    wait_highlight(session, 8)

    # Range and radial velocity into "t2", typed as "t2x" and corrected.
    tmux("send-keys", "-t", session, "Enter")
    wait_for(session, lambda r: "Имя выходного файла:" in r[18], "the name prompt")
    tmux("send-keys", "-t", session, "-l", "t2x")
    wait_for(session, lambda r: r[18][43:46] == "t2x", "the name typed")
    tmux("send-keys", "-t", session, "BSpace")
    wait_for(session, lambda r: r[18][43:46] == "t2 ", "the Backspace")
    tmux("send-keys", "-t", session, "Enter")
    wait_for(session, lambda r: "Выход" in r[12] and os.path.exists(os.path.join(work, "t2")),
             "the menu after the calculation")
    time.sleep(0.2)
    with open(os.path.join(work, "t2"), "rb") as f:
        got = f.read()
    with open(os.path.join(cases_dir, "grid_no_visibility", "expected", "t2"), "rb") as f:
        want = f.read()
    check(got == want, "report t2 differs from the expected one")

    # Leave: Up from the first line reaches the exit line.
    wait_highlight(session, 7)
    tmux("send-keys", "-t", session, "Up")
    wait_highlight(session, 13)
    tmux("send-keys", "-t", session, "Enter")
    rows = wait_for(session, lambda r: any("EXIT=" in x for x in r), "the end of the program")
    check(rows[19].startswith("▀▀▀▀▀▀") and rows[20].startswith("▀▀▀▀▀▀"),
          "emblem: %r %r" % (rows[19], rows[20]))
    check(NOTICE in "\n".join(rows), "closing notice not visible")
    check("EXIT=0" in "\n".join(rows), "exit status: %r" % [r for r in rows if "EXIT" in r])
    check(not any("Выход" in r or "░" in r for r in rows), "the menu screen is still shown")
    coloured = screen(session, escapes=True)
    check(re.search(r"\x1b\[(?:[0-9;]*;)?44m", coloured[19]) is not None,
          "emblem stripe not on blue: %r" % coloured[19])
    sane_terminal(work, "after the exit line")
    tmux("kill-session", "-t", session)


def session_interrupt(satvis, work):
    session = "interrupt"
    os.remove(os.path.join(work, "stty.txt"))
    start(session, work, satvis)
    tmux("send-keys", "-t", session, "C-c")
    rows = wait_for(session, lambda r: any("EXIT=" in x for x in r), "the end after Ctrl-C")
    check("EXIT=130" in "\n".join(rows), "status after Ctrl-C: %r" % [r for r in rows if "EXIT" in r])
    check(not any("Выход" in r for r in rows), "the full screen is left on after Ctrl-C")
    sane_terminal(work, "after Ctrl-C")
    tmux("kill-session", "-t", session)


def main():
    if TMUX is None:
        print("tmux is not installed")
        return 77
    satvis, cases_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="satvis_terminal_") as work:
        with open(os.path.join(cases_dir, "_fixtures", "low_orbit.dat"), "rb") as f:
            lines = f.read().split(b"\r\n")
        # The antenna at the south pole sees nothing: the rows of table 2 are
        # known without any orbit calculation.
        lines[17] = b"-89.0"
        lines[35], lines[37], lines[39] = b"0", b"300", b"60"
        with open(os.path.join(work, "orbita.dat"), "wb") as f:
            f.write(b"\r\n".join(lines))
        try:
            session_menu_name_report_exit(satvis, cases_dir, work)
            session_interrupt(satvis, work)
        except TimeoutError:
            pass
        finally:
            tmux("kill-server", check=False)
    for failure in failures:
        print("FAILED: " + failure)
    print("terminal test %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
