"""Whole-program benchmark of the satvis tables: each of the six menu
calculations over 10^6 rows (tables 2 to 6: 0 to 999 999 s by 1 s; table 1:
10^6 steps of the zone scan over 10^7 s) in a scratch directory, the
keystrokes on standard input and the screen's pipe form thrown away, as
whole processes timed by the system (/usr/bin/time: wall, user, system
seconds and peak resident memory). With a second build the two are run in
turn, A B A B ..., and the ratio is taken run by run.

usage: /usr/bin/python3 bench/satvis_tables/run.py SATVIS [OTHER_SATVIS] [--runs N] [--tables 2,3]
prints, per table: median microseconds per row of each build, the median
ratio (first / other), peak memory."""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROWS = 1000000


def once(satvis, table, work):
    keys = b'P' * (table - 1) + b'\rout\rH\r'
    with open(os.path.join(work, 'keys'), 'wb') as f:
        f.write(keys)
    report = os.path.join(work, 'time.txt')
    with open(os.path.join(work, 'keys'), 'rb') as keys_in:
        subprocess.run(['/usr/bin/time', '-o', report, '-f', '%e %U %S %M', satvis], cwd=work,
                       stdin=keys_in, stdout=subprocess.DEVNULL, check=True)
    with open(report) as f:
        wall, user, system, peak = f.read().split()[-4:]
    return float(wall), float(user), float(system), int(peak)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('satvis')
    parser.add_argument('other', nargs='?')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--tables', default='1,2,3,4,5,6')
    args = parser.parse_args()
    builds = [os.path.abspath(args.satvis)] + ([os.path.abspath(args.other)] if args.other else [])
    with tempfile.TemporaryDirectory(prefix='satvis_bench_') as work:
        shutil.copy(os.path.join(HERE, 'orbita.dat'), work)
        for table in [int(x) for x in args.tables.split(',')]:
            times = [[] for _ in builds]
            peaks = [[] for _ in builds]
            once(builds[0], table, work)  # warm-up
            for _ in range(args.runs):
                for k, build in enumerate(builds):
                    wall, _, _, peak = once(build, table, work)
                    times[k].append(wall)
                    peaks[k].append(peak)
            line = 'table %d:' % table
            for k in range(len(builds)):
                line += '  %s %.2f us/row (%d KB)' % ('AB'[k], statistics.median(times[k]) * 1e6 / ROWS,
                                                    max(peaks[k]))
            if len(builds) == 2:
                ratios = [a / b for a, b in zip(times[0], times[1])]
                line += '  A/B %.3f' % statistics.median(ratios)
            print(line, flush=True)


if __name__ == '__main__':
    main()
