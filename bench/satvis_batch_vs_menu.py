#!/usr/bin/env python3
"""Whole-process time of one satvis table computed from the command line
against the same table computed through the menu (keys on standard input,
the screen to /dev/null), side by side: the runs alternate, and the ratio
is taken pair by pair.

usage: satvis_batch_vs_menu.py SATVIS [TABLE 1..6] [ROWS] [RUNS]

The orbit is the shipped example's with its time grid stretched to ROWS
rows (default 10^6) of one second; the reports of both ways are compared
byte for byte first."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    satvis = os.path.abspath(sys.argv[1])
    table = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 1000000
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    with tempfile.TemporaryDirectory(prefix='satvis_bench_') as work:
        with open(os.path.join(HERE, '..', 'examples', 'satvis', 'orbita.dat'), 'rb') as f:
            lines = f.read().split(b'\r\n')
        lines[35], lines[37], lines[39] = b'0.0', b'%d.0' % (rows - 1), b'1.0'
        with open(os.path.join(work, 'orbita.dat'), 'wb') as f:
            f.write(b'\r\n'.join(lines))
        keys = b'\0P' * (table - 1) + b'\rmenu.txt\r'
        batch = [satvis, '--table', str(table), '--out', 'batch.txt']

        def run_menu():
            subprocess.run([satvis], cwd=work, input=keys, stdout=subprocess.DEVNULL, check=True)

        def run_batch():
            subprocess.run(batch, cwd=work, check=True)

        run_menu()
        run_batch()
        same = open(os.path.join(work, 'menu.txt'), 'rb').read() == \
            open(os.path.join(work, 'batch.txt'), 'rb').read()
        print('table %d, %d rows: reports %s' % (table, rows, 'identical' if same else 'DIFFER'))
        menu_times, batch_times = [], []
        for _ in range(runs):
            for run, times in ((run_menu, menu_times), (run_batch, batch_times)):
                start = time.perf_counter()
                run()
                times.append(time.perf_counter() - start)
        ratios = [b / m for b, m in zip(batch_times, menu_times)]
        print('menu   median %.3f s (%.2f us/row)' % (statistics.median(menu_times),
                                                     1e6 * statistics.median(menu_times) / rows))
        print('batch  median %.3f s (%.2f us/row)' % (statistics.median(batch_times),
                                                     1e6 * statistics.median(batch_times) / rows))
        print('batch/menu median ratio %.3f (min %.3f, max %.3f)'
              % (statistics.median(ratios), min(ratios), max(ratios)))
    return 0 if same else 1


if __name__ == '__main__':
    sys.exit(main())
