#!/usr/bin/env python3
"""Run random configurations through the simulator and the reference model
and compare standard output bytes, exit status and the first line of
standard error.

usage: crosscheck.py CHANSIM REFMODEL [--count K] [--seed S] [--show N]
                     [--timeout SEC] [--keep DIR]
Exit status 0 when every compared configuration agrees. A run that does
not end within the timeout settles nothing: a configuration on which either
program times out (both included) is counted apart and fails the check.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_configs  # noqa: E402


def skipped(text):
    """Configuration classes left out of the comparison (see FINDINGS.md)."""
    return None


def run(binary, cfg, timeout):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, 'diplom.ini'), 'w', newline='') as f:
            f.write(cfg)
        try:
            p = subprocess.run([binary], cwd=d, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return ('timeout', b'', b'')
        return (p.returncode, p.stdout, stop_status(p.stderr))


def stop_status(stderr):
    """The status named by the run-time stop line, if any. The program's stop
    lines also name the model and entry involved, and it writes warnings and
    a reserved-model summary that the reference model does not; only the
    status is compared."""
    for line in stderr.split(b'\n'):
        m = re.match(rb'^chansim: .*\(status (-?\d+)\)$', line)
        if m:
            return m.group(1)
    return b''


def first_diff(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('chansim')
    ap.add_argument('refmodel')
    ap.add_argument('--count', type=int, default=300)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--show', type=int, default=3)
    ap.add_argument('--timeout', type=float, default=20)
    ap.add_argument('--keep', default=None, help='write disagreeing configurations here')
    ap.add_argument('--mode', choices=['reader', 'soft', 'wide', 'edge'], default=None,
                    help='only configurations of one kind (default: the usual mix)')
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    a = ap.parse_args()
    bad = 0
    skip = 0
    timed_out = 0
    statuses = collections.Counter()

    def one(seed):
        cfg = gen_configs.gen(seed, a.mode)
        if skipped(cfg):
            return seed, cfg, None, None
        return seed, cfg, run(a.chansim, cfg, a.timeout), run(a.refmodel, cfg, a.timeout)

    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        results = list(ex.map(one, range(a.seed, a.seed + a.count)))
    for seed, cfg, r1, r2 in results:
        if r1 is None:
            skip += 1
            continue
        statuses[r1[0]] += 1
        if r1[0] == 'timeout' or r2[0] == 'timeout':
            timed_out += 1
            if a.keep:
                os.makedirs(a.keep, exist_ok=True)
                with open(os.path.join(a.keep, 'timeout%d.ini' % seed), 'w', newline='') as f:
                    f.write(cfg)
            print('=== configuration seed %d: program %s, model %s (timeout %g s)'
                  % (seed, r1[0], r2[0], a.timeout))
            continue
        if r1 != r2:
            bad += 1
            if a.keep:
                os.makedirs(a.keep, exist_ok=True)
                with open(os.path.join(a.keep, 'cfg%d.ini' % seed), 'w', newline='') as f:
                    f.write(cfg)
            if bad <= a.show:
                print('=== configuration seed %d differs' % seed)
                print(cfg.replace('\r\n', '\n'))
                print('program: status %s, stderr %r' % (r1[0], r1[2]))
                print('model:   status %s, stderr %r' % (r2[0], r2[2]))
                k = first_diff(r1[1], r2[1])
                print('stdout lengths %d / %d, first difference at byte %d' % (len(r1[1]), len(r2[1]), k))
                print('program: %r' % r1[1][max(0, k - 80):k + 200])
                print('model:   %r' % r2[1][max(0, k - 80):k + 200])
    print('program exit statuses: %s' % dict(sorted(statuses.items(), key=str)))
    print('%d configurations, %d differ, %d timed out, %d skipped'
          % (a.count, bad, timed_out, skip))
    return 1 if bad or timed_out else 0


if __name__ == '__main__':
    sys.exit(main())
