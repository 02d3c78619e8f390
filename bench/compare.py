#!/usr/bin/env python3
"""Side-by-side timing of chansim and the IT++ program on the three
benchmark workloads (bench/workloads/*/diplom.ini).

Each program runs as a whole process, in turn, several times; the median
wall time gives ns/symbol, and the peak resident memory of the largest
process is shown. With one thread both run one process; with all cores
chansim runs with --threads N and the IT++ program, which has no threads,
runs as N processes of M/N blocks each at once (independent seeds).

  bench/compare.py --chansim build/bin/chansim --itpp build/bin/itpp_link
                   [--baseline OTHER_CHANSIM] [--blocks 1000000] [--runs 3]
                   [--threads N] [--workloads uncoded16,uncoded4,hadamard16]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SYMBOLS_PER_BLOCK = {"uncoded16": 16, "uncoded4": 4, "hadamard16": 16}
SIGMA = "0.7"
SEED = 12345
TIME = "/usr/bin/time"


def workload_dir(name, blocks, root):
    """A folder holding the workload's diplom.ini with M set to blocks."""
    with open(os.path.join(HERE, "workloads", name, "diplom.ini"), "rb") as f:
        text = f.read()
    text, n = re.subn(rb"@M=\d+;", b"@M=%d;" % blocks, text)
    if n != 1:
        sys.exit("compare.py: no single M record in workload " + name)
    path = os.path.join(root, name)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, "diplom.ini"), "wb") as f:
        f.write(text)
    return path


def run_together(commands, cwd):
    """Starts every command at once; returns wall seconds, the largest peak
    resident memory in KiB, and the first command's output."""
    # GNU time reports each program's own peak; the resource usage of a
    # child of this interpreter would include the interpreter's image.
    reports = [os.path.join(cwd, "peak.%d" % i) for i in range(len(commands))]
    start = time.perf_counter()
    procs = [subprocess.Popen([TIME, "-f", "%M", "-o", r] + c, cwd=cwd, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
             for c, r in zip(commands, reports)]
    outputs = [p.communicate()[0] for p in procs]
    elapsed = time.perf_counter() - start
    peak = 0
    for p, c, r in zip(procs, commands, reports):
        if p.returncode != 0:
            sys.exit("compare.py: %s ended with status %d" % (" ".join(c), p.returncode))
        with open(r) as f:
            peak = max(peak, int(f.read().split()[-1]))
    return elapsed, peak, outputs[0]


def measure(commands, cwd, runs):
    times, peaks, out = [], [], b""
    run_together(commands, cwd)  # warm-up
    for _ in range(runs):
        t, peak, out = run_together(commands, cwd)
        times.append(t)
        peaks.append(peak)
    return statistics.median(times), max(peaks), out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--chansim", required=True)
    ap.add_argument("--itpp", required=True)
    ap.add_argument("--baseline", help="another chansim build, timed beside the first")
    ap.add_argument("--blocks", type=int, default=1000000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--threads", type=int, default=len(os.sched_getaffinity(0)),
                    help="the all-cores thread count (default: the CPUs this process may use)")
    ap.add_argument("--workloads", default="uncoded16,uncoded4,hadamard16")
    args = ap.parse_args()

    programs = [("chansim", os.path.abspath(args.chansim))]
    if args.baseline:
        programs.append(("baseline", os.path.abspath(args.baseline)))
    itpp = os.path.abspath(args.itpp)
    root = tempfile.mkdtemp(prefix="chansim-compare-")
    try:
        print("%-11s %7s %-9s %12s %9s %12s" % ("workload", "threads", "program", "ns/symbol",
                                                "peak KiB", "vs IT++"))
        for name in args.workloads.split(","):
            cwd = workload_dir(name, args.blocks, root)
            symbols = args.blocks * SYMBOLS_PER_BLOCK[name]
            for threads in sorted({1, args.threads}):
                share = args.blocks // threads
                itpp_cmds = [[itpp, name, str(share + (1 if i < args.blocks % threads else 0)), SIGMA,
                              str(SEED + i)] for i in range(threads)]
                t_itpp, peak_itpp, _ = measure(itpp_cmds, cwd, args.runs)
                ns_itpp = t_itpp * 1e9 / symbols
                for label, binary in programs:
                    t, peak, _ = measure([[binary, "--threads", str(threads)]], cwd, args.runs)
                    ns = t * 1e9 / symbols
                    print("%-11s %7d %-9s %12.1f %9d %11.2fx" % (name, threads, label, ns, peak, ns / ns_itpp))
                print("%-11s %7d %-9s %12.1f %9d %12s" % (name, threads, "IT++", ns_itpp, peak_itpp, ""))
                sys.stdout.flush()
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
