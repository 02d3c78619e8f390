"""Long runs of the six satvis tables against the reports of an earlier
build: runs the program in a scratch directory with a case's orbita.dat,
computes every table into its own report file in one run (the keystrokes of
run_tables.py), and compares the SHA-256 of each report and of what the
program wrote on standard output (the screen in its pipe form) with the
case's expected.sha256. The digests stand for reports of tens of megabytes
that are not kept in the repository; expected.sha256 says which build made
them.

usage: run_long_tables.py SATVIS CASE_DIR [--update]"""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

from run_tables import keystrokes

NAMES = ['table%d.txt' % line for line in range(1, 7)] + ['stdout']


def digests(satvis, case):
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(case, 'orbita.dat'), work)
        run = subprocess.run([satvis], cwd=work, input=keystrokes(), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=600)
        if run.returncode != 0:
            return None, 'exit status %d, stderr: %r' % (run.returncode, run.stderr[:300])
        found = {'stdout': hashlib.sha256(run.stdout).hexdigest()}
        for name in NAMES[:6]:
            path = os.path.join(work, name)
            if not os.path.exists(path):
                return None, '%s was not written' % name
            with open(path, 'rb') as f:
                found[name] = hashlib.sha256(f.read()).hexdigest()
        return found, None


def main():
    satvis, case = sys.argv[1], sys.argv[2]
    expected_path = os.path.join(case, 'expected.sha256')
    found, error = digests(satvis, case)
    if error:
        print(os.path.basename(case) + ': ' + error)
        return 1
    if '--update' in sys.argv[3:]:
        with open(expected_path) as f:
            comments = [line for line in f if line.startswith('#')] if os.path.exists(expected_path) else []
        with open(expected_path, 'w') as f:
            f.writelines(comments)
            for name in NAMES:
                f.write('%s  %s\n' % (found[name], name))
        return 0
    want = {}
    with open(expected_path) as f:
        for line in f:
            if line.strip() and not line.startswith('#'):
                digest, name = line.split()
                want[name] = digest
    failures = [name for name in NAMES if found[name] != want.get(name)]
    for name in failures:
        print('%s: %s differs from the earlier build\'s' % (os.path.basename(case), name))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
