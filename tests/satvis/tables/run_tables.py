"""Whole-program test of the six satvis tables: runs the built program in a
scratch directory with a case's orbita.dat, drives the menu by keystrokes
on standard input (not a terminal, so keys are the bytes as they come:
"P" moves the highlight down, "H" up, CR chooses and ends the file name),
computes every table into its own report file in one run, leaves through
the exit line, and compares each report byte for byte with the case's
expected/table<k>.txt. The expected files were verified against an
independent model by check_tables.py (see there).

usage: run_tables.py SATVIS CASE_DIR [--update]"""

import os
import shutil
import subprocess
import sys
import tempfile


def keystrokes():
    keys = b''
    for line in range(1, 7):
        keys += b'P' * (line - 1) + b'\r' + b'table%d.txt' % line + b'\r'
    return keys + b'H\r'   # up from line 1 is the exit line


def main():
    satvis, case = sys.argv[1], sys.argv[2]
    update = '--update' in sys.argv[3:]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(case, 'orbita.dat'), work)
        run = subprocess.run([satvis], cwd=work, input=keystrokes(), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=120)
        if run.returncode != 0:
            failures.append('exit status %d, stderr: %r' % (run.returncode, run.stderr[:300]))
        for line in range(1, 7):
            name = 'table%d.txt' % line
            produced = os.path.join(work, name)
            expected = os.path.join(case, 'expected', name)
            if not os.path.exists(produced):
                failures.append('%s was not written' % name)
                continue
            with open(produced, 'rb') as f:
                got = f.read()
            if update:
                os.makedirs(os.path.dirname(expected), exist_ok=True)
                with open(expected, 'wb') as f:
                    f.write(got)
                continue
            with open(expected, 'rb') as f:
                want = f.read()
            if got != want:
                got_lines, want_lines = got.split(b'\r\n'), want.split(b'\r\n')
                for k, (g, w) in enumerate(zip(got_lines, want_lines)):
                    if g != w:
                        failures.append('%s line %d:\n  got  %r\n  want %r' % (name, k + 1, g, w))
                        break
                else:
                    failures.append('%s: %d lines, expected %d' % (name, len(got_lines), len(want_lines)))
    for f in failures:
        print(os.path.basename(case) + ': ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
