#!/usr/bin/env python3
"""The exact lower bound (bench/exact_bound.cpp) counts what chansim counts:
the three benchmark workloads at several seeds, lengths and deviations,
chansim on one thread and on three. Counts only; nothing here is timed.

  bound_counts_test.py CHANSIM EXACT_BOUND
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIELDS = ("blocks", "symbols", "symbol_errors", "word_errors", "refusals")
CASES = [
    # (blocks, seed, sigma)
    (1, 12345, "0.7"),
    (7, 1, "0.7"),
    (2000, 2147483646, "0.7"),
    (30000, 12345, "0.7"),
    (5000, 777, "1.3"),
    (5000, 4242, "0.25"),
]


def chansim_counts(chansim, workload, blocks, seed, sigma, threads):
    config = os.path.join(HERE, "workloads", workload, "diplom.ini")
    out = subprocess.run([chansim, config, "--threads", str(threads), "--format", "json",
                          "--set", "M=%d" % blocks, "--seed", str(seed), "--set", "A[151]=" + sigma],
                         stdin=subprocess.DEVNULL, capture_output=True, check=True).stdout
    record = json.loads(out)
    return {f: record[f] for f in FIELDS}


def bound_counts(bound, workload, blocks, seed, sigma):
    out = subprocess.run([bound, workload, str(blocks), sigma, str(seed)], stdin=subprocess.DEVNULL,
                         capture_output=True, check=True, text=True).stdout.split()
    return {out[i]: int(out[i + 1]) for i in range(0, len(out), 2)}


def main():
    chansim, bound = sys.argv[1], sys.argv[2]
    failed = 0
    for workload in ("uncoded16", "uncoded4", "hadamard16"):
        for blocks, seed, sigma in CASES:
            expected = bound_counts(bound, workload, blocks, seed, sigma)
            for threads in (1, 3):
                got = chansim_counts(chansim, workload, blocks, seed, sigma, threads)
                if got != expected:
                    failed += 1
                    print("%s M=%d seed %d sigma %s threads %d: chansim %s, bound %s"
                          % (workload, blocks, seed, sigma, threads, got, expected))
    print("%d passed, %d failed" % (3 * len(CASES) * 2 - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
