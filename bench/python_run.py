#!/usr/bin/env python3
"""A chansim run through satlink.chansim against the chansim command line on
the same blocks, side by side: the runs alternate and the ratio is taken pair
by pair.

usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_run.py build/bin/chansim [RUNS] [M] [THREADS]

The command line's time is the engine's own "seconds" of its JSON record
(the blocks alone, without the process's start and reading) and, apart, the
whole process. The module's time is the call link.run() alone, the link
built beforehand; its fixed cost is the call for a link of one block (the
thread started and joined, the record and report texts made)."""
import json
import os
import statistics
import subprocess
import sys
import time

from satlink import chansim

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "examples", "uncoded-gauss", "diplom.ini")


def command_line(program, m, threads):
    start = time.perf_counter()
    done = subprocess.run([program, EXAMPLE, "--set", "M=%d" % m, "--threads", str(threads), "--format", "json"],
                          capture_output=True, check=True)
    whole = time.perf_counter() - start
    return json.loads(done.stdout)["seconds"], whole, json.loads(done.stdout)["word_errors"]


def module(link, threads):
    start = time.perf_counter()
    r = link.run(threads=threads)
    return time.perf_counter() - start, r.word_errors


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    m = int(sys.argv[3]) if len(sys.argv) > 3 else 2000000
    threads = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    link = chansim.Link.from_file(EXAMPLE, set={"M": m})
    one = chansim.Link.from_file(EXAMPLE, set={"M": 1})
    ratios, cli_run, cli_whole, py_run = [], [], [], []
    for _ in range(runs):
        engine, whole, errors_cli = command_line(program, m, threads)
        seconds, errors_py = module(link, threads)
        assert errors_cli == errors_py
        cli_run.append(engine)
        cli_whole.append(whole)
        py_run.append(seconds)
        ratios.append(seconds / engine)
    fixed = min(module(one, threads)[0] for _ in range(200))
    print("M = %d blocks, %d thread(s), %d pairs" % (m, threads, runs))
    print("command line: run %.4f s (engine's seconds, median), whole process %.4f s"
          % (statistics.median(cli_run), statistics.median(cli_whole)))
    print("module:       run %.4f s (link.run, median)" % statistics.median(py_run))
    print("ratio module / command line run: median %.3f (%.3f to %.3f)"
          % (statistics.median(ratios), min(ratios), max(ratios)))
    print("module fixed cost (a one-block run, best of 200): %.3f ms" % (fixed * 1e3))


if __name__ == "__main__":
    main()
