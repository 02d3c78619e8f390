#!/usr/bin/env python3
"""The benchmark table of chansim: for the three benchmark workloads
(bench/workloads) and every shipped example (examples/*/diplom.ini), the
time per symbol on one thread and on all cores, the speed-up, the ratio to
the IT++ program (bench/itpp, workloads only), the ratio to the exact lower
bound (bench/exact_bound.cpp, workloads only) and the peak memory.

Every figure is the median of --runs whole-process runs after one warm-up;
the peak memory is the largest resident set of those runs (GNU time). With
--baseline another chansim build runs beside the first, in turn with it,
and its times on one thread and on all cores, each with the ratio new/old,
are added.

  bench/table.py --chansim build/bin/chansim [--itpp build/bin/itpp_link]
                 [--bound build/bin/exact_bound] [--baseline OLD_CHANSIM]
                 [--blocks 10000000] [--example-seconds 2.0] [--runs 3]
                 [--threads N] [--only NAME,NAME]
"""
import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare  # noqa: E402  (the timing helper shared with compare.py)
ROOT = os.path.dirname(HERE)
WORKLOADS = ("uncoded16", "uncoded4", "hadamard16")
SIGMA = compare.SIGMA
SEED = compare.SEED


def run_together(commands):
    """compare.run_together in a scratch folder of its own: wall seconds,
    the largest peak resident memory in KiB, and the first command's
    standard output."""
    workdir = tempfile.mkdtemp(prefix="chansim-table-")
    try:
        return compare.run_together(commands, workdir)
    finally:
        shutil.rmtree(workdir)


def measure(groups, runs):
    """Each group of commands (run together) in turn, runs times after a
    warm-up of each; per group the median wall time, the peak memory and the
    output of its last run."""
    for g in groups:
        run_together(g)
    times = [[] for _ in groups]
    peaks = [0 for _ in groups]
    outs = [b"" for _ in groups]
    for _ in range(runs):
        for i, g in enumerate(groups):
            t, peak, out = run_together(g)
            times[i].append(t)
            peaks[i] = max(peaks[i], peak)
            outs[i] = out
    return [(statistics.median(t), p, o) for t, p, o in zip(times, peaks, outs)]


def chansim_command(binary, config, blocks, threads):
    return [binary, config, "--threads", str(threads), "--format", "json", "--set", "M=%d" % blocks]


def split(blocks, parts):
    return [blocks // parts + (1 if i < blocks % parts else 0) for i in range(parts)]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--chansim", required=True)
    ap.add_argument("--itpp", help="the IT++ program (bench/itpp/setup.sh, target itpp_link)")
    ap.add_argument("--bound", help="the exact lower bound (target exact_bound)")
    ap.add_argument("--baseline", help="another chansim build, timed beside the first on one thread")
    ap.add_argument("--blocks", type=int, default=10000000, help="blocks of each workload")
    ap.add_argument("--example-seconds", type=float, default=2.0,
                    help="about how long one thread runs each example (its blocks are set from a short run)")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--threads", type=int, default=len(os.sched_getaffinity(0)),
                    help="the all-cores thread count (default: the CPUs this process may use)")
    ap.add_argument("--only", help="comma-separated workloads or examples to run")
    args = ap.parse_args()

    chansim = os.path.abspath(args.chansim)
    baseline = os.path.abspath(args.baseline) if args.baseline else None
    rows = [(w, os.path.join(HERE, "workloads", w, "diplom.ini"), args.blocks) for w in WORKLOADS]
    for name in sorted(os.listdir(os.path.join(ROOT, "examples"))):
        config = os.path.join(ROOT, "examples", name, "diplom.ini")
        if os.path.isfile(config):
            rows.append((name, config, None))
    if args.only:
        wanted = set(args.only.split(","))
        rows = [r for r in rows if r[0] in wanted]

    head = "%-40s %10s %10s %8s %8s %8s %9s" % ("workload or example", "ns/sym 1T", "ns/sym %dT" % args.threads,
                                                  "speed-up", "vs IT++", "vs bound", "peak KiB")
    if baseline:
        head += " %10s %8s %10s %8s" % ("old 1T", "new/old", "old %dT" % args.threads, "new/old")
    print("%d blocks a workload, about %.1f s on one thread an example; median of %d runs; load %s"
          % (args.blocks, args.example_seconds, args.runs, " ".join("%.2f" % x for x in os.getloadavg())))
    print(head)
    for name, config, blocks in rows:
        if blocks is None:
            # Blocks for the wanted time, from a run long enough that the
            # start-up does not count (ten times the blocks until it takes
            # 0.3 s or more).
            trial = 20000
            while True:
                t, _, _ = run_together([chansim_command(chansim, config, trial, 1)])
                if t >= 0.3 or trial * 10 > 2000000000:
                    break
                trial *= 10
            blocks = max(trial, min(2000000000, int(trial * args.example_seconds / max(t, 1e-3))))
        groups = [[chansim_command(chansim, config, blocks, 1)],
                  [chansim_command(chansim, config, blocks, args.threads)]]
        if baseline:
            groups.append([chansim_command(baseline, config, blocks, 1)])
            groups.append([chansim_command(baseline, config, blocks, args.threads)])
        peer = bound = None
        if name in WORKLOADS and args.itpp:
            peer = len(groups)
            groups.append([[os.path.abspath(args.itpp), name, str(blocks), SIGMA, str(SEED)]])
        if name in WORKLOADS and args.bound:
            bound = len(groups)
            groups.append([[os.path.abspath(args.bound), name, str(blocks), SIGMA, str(SEED)]])
        results = measure(groups, args.runs)
        symbols = json.loads(results[0][2])["symbols"]
        if json.loads(results[1][2])["symbols"] != symbols:
            sys.exit("table.py: %s: the all-cores run counts other symbols" % name)
        one, peak1, _ = results[0]
        many, peak_many, _ = results[1]
        ns1 = one * 1e9 / symbols
        nsm = many * 1e9 / symbols
        label = name if name in WORKLOADS else "%s (%d)" % (name, blocks)
        line = "%-40s %10.2f %10.2f %7.2fx" % (label, ns1, nsm, one / many)
        line += " %7.2fx" % (one / results[peer][0]) if peer is not None else " %8s" % "-"
        line += " %7.2fx" % (one / results[bound][0]) if bound is not None else " %8s" % "-"
        line += " %9d" % max(peak1, peak_many)
        if baseline:
            old, old_many = results[2][0], results[3][0]
            line += " %10.2f %7.2fx %10.2f %7.2fx" % (old * 1e9 / symbols, one / old,
                                                      old_many * 1e9 / symbols, many / old_many)
        print(line)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
