#!/usr/bin/env python3
"""Runs chansim on one case folder and compares what it printed.

usage: run_case.py CHANSIM CASE_DIR

The program runs in a fresh temporary directory holding a copy of the
case's diplom.ini (if it has one). Standard output is compared byte for
byte with the case's `expected`, the exit status with `status`, and, when
the case has `expected_stderr`, the first line of standard error with it.
Standard input is the case's `stdin` file, or empty.
"""
import os
import shutil
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 600


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def show(data):
    """Printable form of CP866 output for failure messages."""
    return data.decode('cp866', errors='replace')


def main():
    program, case = sys.argv[1], sys.argv[2]
    expected = read(os.path.join(case, 'expected'))
    status = int(read(os.path.join(case, 'status')).decode().strip())
    stdin_path = os.path.join(case, 'stdin')
    stdin_data = read(stdin_path) if os.path.exists(stdin_path) else b''
    stderr_path = os.path.join(case, 'expected_stderr')

    with tempfile.TemporaryDirectory(prefix='chansim-case-') as work:
        ini = os.path.join(case, 'diplom.ini')
        if os.path.exists(ini):
            shutil.copyfile(ini, os.path.join(work, 'diplom.ini'))
        run = subprocess.run([program], cwd=work, input=stdin_data,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=TIMEOUT_SECONDS)

    failures = []
    if run.returncode != status:
        failures.append('exit status %d, expected %d' % (run.returncode, status))
    if run.stdout != expected:
        failures.append('standard output differs\n--- expected:\n%r\n--- got:\n%r\n'
                        '--- expected (text):\n%s\n--- got (text):\n%s'
                        % (expected, run.stdout, show(expected), show(run.stdout)))
    if os.path.exists(stderr_path):
        want = read(stderr_path).decode().splitlines()
        got = run.stderr.decode(errors='replace').splitlines()
        want_first = want[0] if want else ''
        got_first = got[0] if got else ''
        if want_first != got_first:
            failures.append('first line of standard error %r, expected %r'
                            % (got_first, want_first))
    if failures:
        print('FAIL %s' % os.path.basename(case.rstrip('/')))
        for f in failures:
            print(f)
        if run.stderr:
            print('--- standard error:\n' + run.stderr.decode(errors='replace'))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
