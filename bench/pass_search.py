#!/usr/bin/env python3
"""The element-set pass search, the rate-bounded finder against the
fixed-step scan, side by side in one process: build/bin/satvis_pass_bench
runs each pair of benchmarks (one day of passes at one site, five orbit
classes) in random interleaved order, repeated; this prints the median
wall time of each side and their ratio.

usage: pass_search.py [SATVIS_PASS_BENCH] [REPETITIONS]"""
import json
import statistics
import subprocess
import sys


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/bin/satvis_pass_bench"
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    run = subprocess.run([binary, "--benchmark_format=json",
                          "--benchmark_repetitions=%d" % repetitions,
                          "--benchmark_enable_random_interleaving=true",
                          "--benchmark_min_time=0.05"],
                         capture_output=True, text=True, check=True)
    times, passes = {}, {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        side, case = b["run_name"].split("/", 1)
        times.setdefault(case, {}).setdefault(side, []).append(b["real_time"])
        passes.setdefault(case, {})[side] = int(round(b["passes"]))
    print("%-16s %12s %12s %8s   passes (new, fixed-step)" % ("orbit", "new ms", "fixed ms",
                                                               "ratio"))
    for case, sides in times.items():
        new, old = statistics.median(sides["New"]), statistics.median(sides["Sampled"])
        print("%-16s %12.3f %12.3f %8.3f   %d, %d" % (case, new, old, new / old,
                                                      passes[case]["New"],
                                                      passes[case]["Sampled"]))


if __name__ == "__main__":
    main()
