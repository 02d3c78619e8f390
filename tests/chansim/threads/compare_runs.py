#!/usr/bin/env python3
"""Threads and block ranges against the one-thread run, byte for byte.

usage: compare_runs.py CHANSIM [--count K] [--seed S] [--jobs J]
                       [--mode threads|shards] [--workloads DIR]

threads: random configurations (the cross-check's mix over every selector
value, links made only of models whose blocks split by jump-ahead, and links
of the models that carry state, whose chunks start from the state pass)
with M large enough that every thread of the
default count gets blocks, run with --threads 1, with the default thread
count and with --threads 3; standard output, exit status and standard
error must agree, and so must the counts of the JSON record (with --threads 5).
shards: the same links, run whole and as three or four ranges (--blocks
--counts, with varying --threads) merged by `chansim merge`; standard
output and exit status must agree (for a link that writes while running,
whose lines no counts file keeps, the report lines; a run that stops is left
out).
Both modes draw links that write while running too (a placeholder of every
family, selector values outside their lists, other signal types, the extra
statistics, the reserved interference components), some of them stopping.
--workloads DIR (repeatable): every DIR/*/diplom.ini is run in both modes as well.
Exit status 0 when everything agrees.
"""
import argparse
import concurrent.futures
import glob
import json
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'crosscheck'))
import gen_configs  # noqa: E402

CORES = len(os.sched_getaffinity(0))
# At least 64 blocks for each thread of the default count, and some over,
# so that the shares differ in size.
SPLIT_M = 64 * max(CORES, 3) + 37


def split_link(seed):
    """A link made only of models whose blocks split, with values that
    reach the edges (noise off, noise so large that a rare draw overflows, late windows)."""
    r = random.Random(seed)
    if r.random() < 0.15:
        v2, ns, ju = gen_configs.code(r)  # any code, the refused ones included
    else:
        v2, ns, ju = r.choice([(1, 1, 2), (1, 2, 4), (1, 3, 8), (1, 4, 16), (2, 4, 8), (2, 5, 16),
                               (4, 4, 4), (4, 8, 8), (4, 16, 16), (6, 5, 8)])
    v1 = r.choice([1, 4, 4, 5, 5, 7])
    rec = {'NS': ns, 'JU': ju, 'V[2]': v2, 'M': SPLIT_M + r.randint(0, 200),
           'IX': r.choice([r.randint(1, 2 ** 31 - 2)] * 6 + [0, -r.randint(1, 2 ** 31 - 1), 2147483647]),
           'V[1]': v1, 'V[3]': 1, 'V[4]': r.choice([0, 1]), 'V[6]': r.choice([1, 1, 3]),
           'V[7]': r.choice([1, 1, 2, 3, 4, 5]), 'V[8]': r.randint(1, 5), 'V[9]': r.choice([1, 1, 2]),
           'V[10]': 0}
    if rec['V[8]'] == 5 and r.random() < 0.5:
        rec['V[3]'] = r.choice([2, 3, 4])  # one offset, drawn at the first symbol and held
    A = {}
    if v1 == 4:
        w = [r.random() for _ in range(max(1, min(ju, 20)))]
        s = sum(w) * r.choice([1, 1, 1, 1.1, 0.8])
        for i, x in enumerate(w):
            A[i + 1] = x / s
        if r.random() < 0.05:  # a sum that overflows for the rare draws past A[1]
            A[1] = 0.995
            for i in range(2, len(w) + 1):
                A[i] = -1.7e38
    elif v1 == 5:
        A[1] = r.uniform(0, 1)
    elif v1 == 1:  # the sine: start phase, step per block, quantiser range
        A[1] = r.uniform(-4, 4); A[2] = r.choice([r.uniform(-2, 2), 0.5, 1e30])
        A[5] = r.uniform(1.5, 2.2); A[6] = r.uniform(-0.2, 0.5)
    else:
        A[1] = r.randint(-1, ju + 1)
    A[131] = r.choice([0, 0, 0, 0.2, -0.3, 0.5, -1, 1.2])
    A[132] = r.choice([0, 0.02, 0.1]); A[133] = r.uniform(-1, 1); A[134] = r.uniform(0, 1.5)
    A[135] = r.randint(0, 2); A[136] = r.randint(0, 2)
    A[151] = r.choice([0, 0.1, 0.4, 0.7, 1.0, 2.0, r.uniform(0, 1.5), 5e37 if r.random() < 0.1 else 0.5])
    A[161] = r.choice([10, 4, 0.5]); A[162] = r.uniform(0, 1); A[163] = r.uniform(-1, 1); A[164] = r.uniform(0, 0.5)
    if rec['V[7]'] == 5:
        A[174] = r.choice([0.25, 0.5, 1.0, 0.2])
        A[171] = A[174] * r.randint(0, 4)
    else:
        A[171] = r.choice([1, 1, 0.5, 0.8, 2, 3])
        A[174] = r.uniform(0, 1)
    A[172] = r.choice([0, 0, 0.5, -1, 1]); A[173] = r.uniform(0, 1)
    A[191] = r.choice([0, 0, 0.1, -0.2]); A[192] = r.uniform(0, 1); A[193] = -r.uniform(0, 1)
    lines = ['Split link %d' % seed] + ['@%s=%s;' % (k, v) for k, v in rec.items()]
    lines += ['@A[%d]=%s;' % (k, gen_configs.fmt(r, v)) for k, v in sorted(A.items())]
    return '\r\n'.join(lines) + '\r\n'


def stateful_link(seed):
    """A link with the models that carry state from block to block (every
    selector value of every family that writes nothing, and the additive
    components), so that its chunks start from the state pass; values that
    reach the edges (noise so large that a rare draw overflows, processes
    that grow, lock loops that lose and regain lock)."""
    r = random.Random(seed * 7919 + 13)
    v2, ns, ju = r.choice([(1, 1, 2), (1, 2, 4), (1, 4, 16), (2, 4, 8), (2, 5, 16), (4, 8, 8),
                           (4, 16, 16), (6, 5, 8)])
    rec = {'NS': ns, 'JU': ju, 'V[2]': v2, 'M': SPLIT_M + r.randint(0, 300),
           'IX': r.choice([r.randint(1, 2 ** 31 - 2)] * 6 + [-r.randint(1, 2 ** 31 - 1)]),
           'V[1]': r.randint(1, 7), 'V[3]': r.randint(1, 4), 'V[4]': r.randint(0, 3),
           'V[6]': r.choice([1, 2, 2, 3]), 'V[7]': r.randint(1, 7), 'V[8]': r.randint(1, 5),
           'V[9]': r.choice([1, 1, 2]), 'V[10]': 0}
    A = {}
    for i in range(1, min(ju, 20) + 1):
        A[i] = r.choice([1.0 / ju, 1.0 / ju, 0.5 / ju])  # given probabilities (V[1] = 4)
    if rec['V[1]'] in (1, 2, 3, 6):  # sine, Gauss-Markov, Rice, Markov symbols
        A[1] = r.uniform(-1, 1); A[2] = r.uniform(0.05, 0.8)
        A[3] = r.choice([r.uniform(0.5, 0.99), r.uniform(0, 1), 1.05 if r.random() < 0.1 else 0.9])
        A[4] = r.uniform(0, 1); A[5] = r.uniform(1, 2.5); A[6] = r.uniform(-2, 0.5)
    elif rec['V[1]'] in (5, 7):
        A[1] = r.choice([r.uniform(0, 1), r.randint(1, ju)])
    A[131] = r.choice([0, 0, 0.2, -0.3])
    A[132] = r.choice([0.02, 0.1, 0.3]); A[133] = r.uniform(0.5, 0.99); A[134] = r.uniform(0, 1.2)
    A[135] = r.randint(0, 3); A[136] = r.randint(0, 3)
    A[141] = r.uniform(0, 0.1); A[142] = r.uniform(0.5, 0.99); A[143] = r.uniform(0, 0.3)
    A[144] = r.choice([0, 0.1]); A[145] = r.uniform(0, 1); A[146] = r.randint(0, 3)
    A[147] = r.randint(0, 3); A[148] = r.uniform(0, 1)
    # One link in eight stops: a noise draw beyond about 3.4 deviations
    # overflows the stored sample (205), somewhere in the run.
    A[151] = 5e37 if r.random() < 0.125 else r.choice([0, 0.2, 0.4, 0.5, 0.8])
    if r.random() < 0.3:
        A[152] = r.uniform(0.1, 1); A[153] = r.uniform(-3, 3)
    if r.random() < 0.3:
        A[155] = r.uniform(0.01, 0.3); A[156] = r.uniform(0.5, 3); A[157] = r.uniform(0, 1)
    if r.random() < 0.3:
        A[201] = r.uniform(0.5, 2); A[202] = r.uniform(0.1, 1); A[203] = r.uniform(0.05, 0.5)
        A[204] = r.uniform(1, 5); A[205] = A[204] + r.uniform(0, 10)
    if r.random() < 0.3:
        A[206] = r.uniform(0.1, 1); A[207] = r.uniform(0.01, 2)
    A[161] = r.choice([0.7071, 0.3, 4]); A[162] = r.uniform(0.5, 0.999); A[163] = r.uniform(0, 1)
    A[164] = r.uniform(0, 0.5)
    if rec['V[7]'] in (5, 7):
        A[174] = r.choice([0.25, 0.5, 0.2])
        A[171] = A[174] * r.randint(1, 4)
    else:
        A[171] = r.choice([1, 0.5, 0.8, 2, 10])
        A[174] = r.uniform(0, 1)
    A[172] = r.choice([0, 0, 0.5]); A[173] = r.uniform(0, 1)
    A[191] = r.choice([0, 0, 0.1])
    lines = ['Stateful link %d' % seed] + ['@%s=%s;' % (k, v) for k, v in rec.items()]
    lines += ['@A[%d]=%s;' % (k, gen_configs.fmt(r, v)) for k, v in sorted(A.items())]
    return '\r\n'.join(lines) + '\r\n'


# What makes a link write while its blocks run, one of each kind: a
# placeholder value of every family (the code's at the start of the run),
# selector values outside their lists (the message, then status 1), signal
# types other than 1 and 2, the extra statistics, the reserved interference
# components.
WRITERS = [
    ('V[1]', [8, 10, 12]), ('V[2]', [7, 10]), ('V[6]', [4, 8]), ('V[4]', [4, 7]),
    ('V[3]', [5, 10]), ('V[7]', [8, 13, 18]), ('V[8]', [6, 10]),
    ('V[1]', [0, 13]), ('V[6]', [0, 9]), ('V[4]', [-1, 8]), ('V[3]', [0, 11]),
    ('V[7]', [0, 40]), ('V[8]', [0, 11]),
    ('V[9]', [0, 3, 7, -2]), ('V[10]', [1, 2]), ('A[158]', [1]), ('A[159]', [0.5]),
]


def writing_link(seed):
    """A split or stateful link with one or two models that write while the
    blocks run; one in four also stops somewhere in the run (a noise draw
    that overflows the stored sample), so that the lines before a stop and
    none after it are tested too."""
    r = random.Random(seed * 104729 + 7)
    cfg = split_link(seed) if r.random() < 0.5 else stateful_link(seed)
    extra = []
    for _ in range(r.choice([1, 1, 2])):
        name, values = r.choice(WRITERS)
        extra.append('@%s=%s;' % (name, r.choice(values)))
    if r.random() < 0.25:
        extra.append('@A[151]=5E37;')
    # Every symbol can write two lines: fewer symbols keep the output short.
    cfg = re.sub(r'@M=(\d+);', '@M=%d;' % (SPLIT_M + r.randint(0, 200)), cfg, count=1)
    return cfg.replace('Split link', 'Writing link').replace('Stateful link', 'Writing link') + \
        '\r\n'.join(extra) + '\r\n'


def writes_while_running(binary, cfg):
    """Whether `chansim check` says the link's models write while the blocks
    run (their lines, kept by chunk, come out in block order)."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, 'diplom.ini'), 'w', newline='') as f:
            f.write(cfg)
        p = run(binary, d, ['check', 'diplom.ini'], 30)
    return p is not None and b'the lines that its models write kept by chunk' in p[1]


def mixed(seed):
    """The cross-check's configuration with its M raised (a run that does
    not split stays on one thread; the point is that it stays the same)."""
    cfg = gen_configs.gen(seed)
    return re.sub(r'@M=(\d+);', lambda m: '@M=%d;' % max(int(m.group(1)), SPLIT_M), cfg, count=1)


def run(binary, folder, args, timeout):
    try:
        p = subprocess.run([binary] + args, cwd=folder, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return (p.returncode, p.stdout, p.stderr)


def compare_threads(binary, cfg, timeout, extra=()):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, 'diplom.ini'), 'w', newline='') as f:
            f.write(cfg)
        extra = list(extra)
        one = run(binary, d, ['--threads', '1'] + extra, timeout)
        if one is None:
            return 'skipped'
        if b'internal fault' in one[2]:
            return 'internal fault: %s' % one[2][:200]
        for args in (extra, ['--threads', '3'] + extra):
            other = run(binary, d, args, timeout)
            if other != one:
                return 'differs with %s: status %s vs %s' % (
                    args or 'the default thread count', one[0], other and other[0])
        if one[0] == 0:
            # The JSON record's counts (everything but the time taken and
            # the command line that asked for the threads).
            records = []
            for args in (['--threads', '1'], ['--threads', '5']):
                out = run(binary, d, args + extra + ['--format', 'json'], timeout)
                if out is None:
                    return 'skipped'
                record = json.loads(out[1]) if out[0] == 0 else out[0]
                if isinstance(record, dict):
                    for key in ('seconds', 'blocks_per_second', 'command_line'):
                        record.pop(key, None)
                records.append(record)
            if records[0] != records[1]:
                return 'JSON records differ with --threads 5'
    return 'same'


def compare_shards(binary, cfg, seed, timeout, extra=()):
    r = random.Random(seed)
    extra = list(extra)
    with tempfile.TemporaryDirectory() as d:
        ini = os.path.join(d, 'diplom.ini')
        with open(ini, 'w', newline='') as f:
            f.write(cfg)
        whole = run(binary, d, extra, timeout)
        if whole is None:
            return 'skipped'
        if b'internal fault' in whole[2]:
            return 'internal fault: %s' % whole[2][:200]
        if whole[0] != 0:
            return 'stopped'  # a run that stops has no whole report to rebuild
        # A link that writes while running prints lines that no counts file
        # keeps: the merge gives its report lines (the last three) alone.
        writes = writes_while_running(binary, cfg)
        found = re.search(r'@M=(\d+);', cfg)
        if found is None:
            return 'skipped'  # M written in another form
        m = int(found.group(1))
        cuts = sorted(r.sample(range(1, m), min(m - 1, r.randint(2, 3))))
        bounds = [0] + cuts + [m]
        files = []
        for i in range(len(bounds) - 1):
            name = 'part%d.json' % i
            args = ['diplom.ini', '--blocks', '%d:%d' % (bounds[i] + 1, bounds[i + 1]),
                    '--counts', name, '--threads', str(r.choice([1, 2, 5]))] + extra
            shard = run(binary, d, args, timeout)
            if shard is None or shard[0] != 0:
                return 'shard %s failed: %s' % (args, shard and shard[2][:200])
            files.append(name)
        r.shuffle(files)
        merged = run(binary, d, ['merge'] + files, timeout)
        if merged is None:
            return 'merge differs: none'
        if writes:
            report = lambda out: out.split(b'\n')[-4:]
            if merged[0] != whole[0] or report(merged[1]) != report(whole[1]):
                return 'merge differs from the report lines: status %s' % merged[0]
            return 'same'
        if (merged[0], merged[1]) != (whole[0], whole[1]):
            return 'merge differs: status %s' % (merged and merged[0])
    return 'same'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('chansim')
    ap.add_argument('--count', type=int, default=60)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--jobs', type=int, default=4)
    ap.add_argument('--mode', choices=['threads', 'shards'], default='threads')
    ap.add_argument('--workloads', action='append', default=[],
                    help='a folder of DIR/diplom.ini links; may be given more than once')
    ap.add_argument('--timeout', type=float, default=30)
    a = ap.parse_args()

    jobs = []
    # Every third split link draws its Gaussian numbers in the normal form
    # (two draws each instead of twelve).
    normal = ['--noise', 'normal']
    for s in range(a.seed, a.seed + a.count):
        extra = normal if s % 3 == 0 else []
        jobs.append(('split link %d%s' % (s, ' ' + ' '.join(extra) if extra else ''), split_link(s), s, extra))
        jobs.append(('stateful link %d%s' % (s, ' ' + ' '.join(extra) if extra else ''),
                     stateful_link(s), s, extra))
        jobs.append(('mixed %d' % s, mixed(s), s, []))
        jobs.append(('writing link %d' % s, writing_link(s), s, []))
    # Every writer of the table once, on a split and a stateful link in
    # turn, every third one stopping somewhere in the run as well.
    k = 0
    for name, values in WRITERS:
        for value in values:
            base = split_link(a.seed + k) if k % 2 == 0 else stateful_link(a.seed + k)
            cfg = base + '@%s=%s;\r\n' % (name, value)
            if k % 3 == 2:
                cfg += '@A[151]=5E37;\r\n'
            jobs.append(('writer %s=%s' % (name, value), cfg, a.seed + k, []))
            k += 1
    for folder in a.workloads:
        for ini in sorted(glob.glob(os.path.join(folder, '*', 'diplom.ini'))):
            with open(ini, newline='') as f:
                jobs.append((os.path.basename(os.path.dirname(ini)), f.read(), 1, []))

    def one(job):
        name, cfg, seed, extra = job
        if a.mode == 'threads':
            return name, cfg, compare_threads(a.chansim, cfg, a.timeout, extra)
        return name, cfg, compare_shards(a.chansim, cfg, seed, a.timeout, extra)

    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        results = list(ex.map(one, jobs))
    fine = ('same', 'skipped', 'stopped')
    bad = [(n, c, o) for n, c, o in results if o not in fine]
    tally = {}
    for _, _, o in results:
        key = o if o in fine else 'different'
        tally[key] = tally.get(key, 0) + 1
    print('%s: %s (%d cores)' % (a.mode, ', '.join('%s %d' % kv for kv in sorted(tally.items())), CORES))
    for name, cfg, outcome in bad[:3]:
        print('--- %s: %s\n%s' % (name, outcome, cfg))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
