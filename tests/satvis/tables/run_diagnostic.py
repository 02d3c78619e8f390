"""Whole-program test of the zone search's diagnostic stop. The case's
zone search starts at a float time right at the edge of a pass (the
satellite is setting), far enough from perigee (273788.21875 s) that the
scan's Kepler solution
(reduced mean anomaly) finds the satellite in view while the boundary
search's own solution (unreduced, relative tolerance) does not, and the
probe step (0.001 s) is below the float resolution of the time, so the
earlier and later start times are the same point. The program must then
print the diagnostic (expected_stdout_tail, CP866, computed separately
with exact decimal arithmetic from the float inputs), end with status 1,
and leave the report with what it held: the three header lines of the
zone table, as in the low case's table1.txt.

usage: run_diagnostic.py SATVIS CASE_DIR HEADER_SOURCE"""

import os
import shutil
import subprocess
import sys
import tempfile


def main():
    satvis, case, header_source = sys.argv[1:4]
    failures = []
    with open(os.path.join(case, 'expected_stdout_tail'), 'rb') as f:
        tail = f.read()
    with open(header_source, 'rb') as f:
        header = b''.join(line + b'\r\n' for line in f.read().split(b'\r\n')[:3])
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(case, 'orbita.dat'), work)
        run = subprocess.run([satvis], cwd=work, input=b'\rzones.txt\r', stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=60)
        if run.returncode != 1:
            failures.append('exit status %d, expected 1' % run.returncode)
        if not run.stdout.endswith(tail):
            failures.append('standard output ends with %r' % run.stdout[-len(tail):])
        report = os.path.join(work, 'zones.txt')
        if not os.path.exists(report):
            failures.append('the report file is missing')
        else:
            with open(report, 'rb') as f:
                got = f.read()
            if got != header:
                failures.append('report holds %r, expected the three header lines' % got)
    for f in failures:
        print('diagnostic: ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
