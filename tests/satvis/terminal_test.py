#!/usr/bin/env python3
"""satvis on a real terminal, as a person sees it.

usage: terminal_test.py SATVIS CASES_DIR

Runs satvis in a detached tmux session of 80 x 25, sends keys as a terminal
sends them (arrow keys, Backspace, Enter, Ctrl-C) and reads the screen back
with capture-pane: the menu in readable Cyrillic inside its frame, the
highlight bar moving, the name editor, the report written, the closing
screen left visible and the terminal sane after the program ends. Then
other sizes: a terminal below 80 x 25 shows one line that says so and waits
(Esc leaves), a larger one shows the screen centred in the background
pattern, and a change of size redraws the whole screen in the menu and
while a table runs.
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


def screen(session, escapes=False, size=(80, 25)):
    width, height = size
    args = ["capture-pane", "-p", "-t", session]
    if escapes:
        args.insert(1, "-e")
        return tmux(*args).split("\n") + [""] * height
    rows = tmux(*args).split("\n")
    return [r.ljust(width) for r in rows] + [" " * width] * (height - len(rows))


def wait_for(session, predicate, what, timeout=15.0, size=(80, 25)):
    deadline = time.time() + timeout
    while time.time() < deadline:
        rows = screen(session, size=size)
        if predicate(rows):
            return rows
        time.sleep(0.05)
    failures.append("timed out waiting for %s; screen:\n%s"
                    % (what, "\n".join(screen(session, size=size))))
    raise TimeoutError(what)


def check(condition, message):
    if not condition:
        failures.append(message)


# The highlight bar is drawn on yellow: background 103 where the terminal
# has 16 colours, 43 where it has 8.
YELLOW_BACKGROUND = re.compile(r"\x1b\[(?:[0-9;]*;)?(?:103|43)m")


def highlighted_rows(session, top=0):
    """Menu rows (1 to 25 of the program's screen) on the highlight colour,
    the screen's first row being terminal row top + 1."""
    rows = screen(session, escapes=True, size=(80, 25 + top))
    return [k + 1 - top for k in range(6 + top, 13 + top)
            if k < len(rows) and YELLOW_BACKGROUND.search(rows[k])]


def wait_highlight(session, row, top=0):
    deadline = time.time() + 10
    while time.time() < deadline:
        if highlighted_rows(session, top) == [row]:
            return
        time.sleep(0.05)
    failures.append("highlight on rows %s, expected row %d" % (highlighted_rows(session, top), row))


def launch(session, work, satvis, width, height):
    command = ("trap : INT; cd %s && %s; echo EXIT=$?; stty -a > stty.txt; sleep 600"
               % (work, satvis))
    tmux("new-session", "-d", "-s", session, "-x", str(width), "-y", str(height),
         "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", command)


def start(session, work, satvis):
    launch(session, work, satvis, 80, 25)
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


def resize(session, width, height):
    tmux("resize-window", "-t", session, "-x", str(width), "-y", str(height))


def menu_at(rows, top, left):
    """The menu window of the program's screen with its cell (1, 1) at
    terminal row top + 1, column left + 1: frame, lines, shadow."""
    r = lambda k: rows[top + k] if top + k < len(rows) else ""
    return (r(5)[left + 14:left + 61] == "╔" + "═" * 45 + "╗"
            and r(6)[left + 16:left + 59] == " Раcсчет зон видимости".ljust(43)
            and r(12)[left + 16:left + 59] == " Выход".ljust(43)
            and r(13)[left + 14:left + 61] == "╚" + "═" * 45 + "╝"
            and r(14)[left + 15:left + 62] == " " * 47)


def too_small_line(rows, width, height):
    text = " ".join(r.strip() for r in rows if r.strip()).replace("\u00a0", " ")
    return ("Терминал %d × %d" % (width, height) in text and "80 × 25" in text
            and "Выход" not in text and "░" not in text)


def session_small_terminal(satvis, work):
    session = "small"
    os.remove(os.path.join(work, "stty.txt"))
    launch(session, work, satvis, 60, 20)
    wait_for(session, lambda r: too_small_line(r, 60, 20), "the too-small line", size=(60, 20))
    # Keys are not taken while the screen cannot be shown.
    tmux("send-keys", "-t", session, "Enter")
    time.sleep(0.3)
    check(too_small_line(screen(session, size=(60, 20)), 60, 20), "a key while too small")
    # Large enough: the whole screen, the menu on line 1 as at the start.
    resize(session, 80, 25)
    wait_for(session, lambda r: menu_at(r, 0, 0), "the menu at 80 x 25")
    wait_highlight(session, 7)
    tmux("send-keys", "-t", session, "Down")
    wait_highlight(session, 8)
    # Too narrow only, then Esc leaves as the exit line does.
    resize(session, 79, 30)
    wait_for(session, lambda r: too_small_line(r, 79, 30), "the too-small line at 79 x 30",
             size=(79, 30))
    tmux("send-keys", "-t", session, "Escape")
    rows = wait_for(session, lambda r: any("EXIT=" in x for x in r), "the end after Esc",
                    size=(79, 30))
    check("EXIT=0" in "\n".join(rows), "status after Esc: %r" % [r for r in rows if "EXIT" in r])
    check(NOTICE in "\n".join(rows), "closing notice after Esc")
    sane_terminal(work, "after Esc on a small terminal")
    tmux("kill-session", "-t", session)


def session_interrupt_small(satvis, work):
    session = "interrupt_small"
    os.remove(os.path.join(work, "stty.txt"))
    launch(session, work, satvis, 40, 10)
    wait_for(session, lambda r: too_small_line(r, 40, 10), "the too-small line at 40 x 10",
             size=(40, 10))
    tmux("send-keys", "-t", session, "C-c")
    rows = wait_for(session, lambda r: any("EXIT=" in x for x in r), "the end after Ctrl-C",
                    size=(40, 10))
    check("EXIT=130" in "\n".join(rows), "status after Ctrl-C on a small terminal: %r" % rows)
    sane_terminal(work, "after Ctrl-C on a small terminal")
    tmux("kill-session", "-t", session)


def session_large_terminal(satvis, work):
    session = "large"
    launch(session, work, satvis, 100, 31)
    # Centred: 10 columns and 3 rows of background pattern before the screen.
    rows = wait_for(session, lambda r: menu_at(r, 3, 10), "the centred menu", size=(100, 31))
    check(rows[0] == "░" * 100 and rows[30] == "░" * 100, "pattern above and below the screen")
    check(all(rows[k][:10] == "░" * 10 and rows[k][90:] == "░" * 10 for k in range(31)),
          "pattern left and right of the screen")
    check(rows[27][10:90] == " " * 80, "the screen's last row: %r" % rows[27])
    wait_highlight(session, 7, top=3)
    tmux("send-keys", "-t", session, "Down", "Down")
    wait_highlight(session, 9, top=3)
    # Resized in the menu: drawn anew whole, centred again, the same line lit.
    resize(session, 120, 40)
    wait_for(session, lambda r: menu_at(r, 7, 20), "the menu re-centred at 120 x 40",
             size=(120, 40))
    wait_highlight(session, 9, top=7)
    resize(session, 80, 25)
    wait_for(session, lambda r: menu_at(r, 0, 0) and r[0] == "░" * 80, "the menu at 80 x 25")
    wait_highlight(session, 9)
    tmux("send-keys", "-t", session, "Up", "Up", "Up", "Enter")
    wait_for(session, lambda r: any("EXIT=0" in x for x in r), "the end from the exit line")
    tmux("kill-session", "-t", session)


def session_resize_during_table(satvis, work, rows_count):
    session = "table"
    launch(session, work, satvis, 80, 25)
    wait_for(session, lambda r: menu_at(r, 0, 0), "the menu")
    tmux("send-keys", "-t", session, "Down", "Enter")
    wait_for(session, lambda r: "Имя выходного файла:" in r[18], "the name prompt")
    tmux("send-keys", "-t", session, "-l", "long")
    tmux("send-keys", "-t", session, "Enter")
    wait_for(session, lambda r: "Выполненно" in r[19], "the progress window")
    resize(session, 70, 24)
    wait_for(session, lambda r: too_small_line(r, 70, 24), "the too-small line during the table",
             size=(70, 24))
    resize(session, 90, 29)
    # The progress window, centred (2 rows, 5 columns of pattern before the
    # screen), while the table goes on; then the menu again.
    rows = wait_for(session, lambda r: "Выполненно" in r[21] or menu_at(r, 2, 5),
                    "the screen after growing", size=(90, 29))
    if "Выполненно" in rows[21]:
        check(rows[20][5 + 25:5 + 49] == "╔" + "═" * 22 + "╗",
              "progress window frame: %r" % rows[20])
    # The menu stays on the screen during a calculation; the progress window
    # goes when the menu is drawn again.
    wait_for(session, lambda r: menu_at(r, 2, 5) and "Выполненно" not in r[21],
             "the menu after the table", timeout=120, size=(90, 29))
    time.sleep(0.2)
    with open(os.path.join(work, "long"), "rb") as f:
        got = f.read()
    want = expected_no_visibility_table(rows_count)
    check(got == want, "the report written while the terminal changed size differs (%d bytes, "
          "expected %d)" % (len(got), len(want)))
    tmux("send-keys", "-t", session, "Up", "Enter")
    wait_for(session, lambda r: any("EXIT=0" in x for x in r), "the end", size=(90, 29))
    tmux("kill-session", "-t", session)


def expected_no_visibility_table(rows_count):
    """Table 2 for an antenna that never sees the satellite, times 0, 1, 2 ...
    s: the header, then each time with the no-visibility text."""
    header = "Текущее время,сек. Эксц. аномалия. Расстояние,км. Рад. скорость, км/с."
    text = "     Нет видимости!  "
    lines = [" " + header]
    for t in range(rows_count):
        number = "0.000000E+00" if t == 0 else "%d.000000" % t
        lines.append(" " + number.rjust(15) + text)
    return ("\r\n".join(lines) + "\r\n").encode("cp866")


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
        # A table long enough to be resized while it runs: 0 to 399 999 s by 1 s.
        long_rows = 400000
        lines[35], lines[37], lines[39] = b"0", b"%d" % (long_rows - 1), b"1"
        long_work = os.path.join(work, "long_table")
        os.mkdir(long_work)
        with open(os.path.join(long_work, "orbita.dat"), "wb") as f:
            f.write(b"\r\n".join(lines))
        try:
            # A session that outlives the others, so that the server does
            # not exit (and race the next session's start) between them.
            tmux("new-session", "-d", "-s", "keeper", "sleep 600")
            session_menu_name_report_exit(satvis, cases_dir, work)
            session_interrupt(satvis, work)
            session_small_terminal(satvis, work)
            session_interrupt_small(satvis, work)
            session_large_terminal(satvis, work)
            session_resize_during_table(satvis, long_work, long_rows)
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
