#!/usr/bin/python3
"""The schedule writer of satvis (several satellites or sites), two builds
side by side in one run: each job is run by both in turn (A B A B ...,
--runs pairs), the outputs compared byte for byte, and the median wall time
of each side and the median of the pair-by-pair ratios printed, with the
machine's load before and after.

usage: satvis_schedule.py SATVIS OTHER_SATVIS [--runs 9] [--sets 2000]

Jobs, on one thread, over a generated catalogue (satvis_planner/catalogue.py):
  track-csv, track-json, track-text  four satellites over two sites, 6 h at
                                     1 s steps (172,808 rows)
  passes-csv                         every set over one site for a day
Times are of the whole process (start and output file included)."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FROM = "2026-06-26T00:00:00Z"


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def jobs(tle):
    track = ["track", "--tle", tle, "--satellite", "10001,10002,10003,10004", "--site", "52,4.5,10",
             "--site", "south=-20,30,1500", "--from", FROM, "--for", "6h", "--step", "1", "--threads", "1"]
    return [("track-csv", track + ["--format", "csv"]),
            ("track-json", track + ["--format", "json"]),
            ("track-text", track + ["--format", "text"]),
            ("passes-csv", ["passes", "--tle", tle, "--satellite", "all", "--site", "52,4.5,10", "--from", FROM,
                            "--for", "1d", "--format", "csv", "--threads", "1"])]


def timed(command, out):
    start = time.perf_counter()
    subprocess.run(command + ["--out", out], check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("satvis")
    parser.add_argument("other")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--sets", type=int, default=2000)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        tle = os.path.join(folder, "catalogue.tle")
        subprocess.run([sys.executable, os.path.join(HERE, "satvis_planner", "catalogue.py"), str(args.sets), tle],
                       check=True)
        print("load before: " + load())
        print("%-12s %10s %10s %8s %8s %8s" % ("job", "A s", "B s", "A/B", "min", "max"))
        for name, job in jobs(tle):
            a_out, b_out = os.path.join(folder, "a.out"), os.path.join(folder, "b.out")
            timed([args.satvis] + job, a_out)  # warm-up of both
            timed([args.other] + job, b_out)
            with open(a_out, "rb") as f, open(b_out, "rb") as g:
                if f.read() != g.read():
                    sys.exit("%s: the two builds write different bytes" % name)
            a, b, ratios = [], [], []
            for _ in range(args.runs):
                a.append(timed([args.satvis] + job, a_out))
                b.append(timed([args.other] + job, b_out))
                ratios.append(a[-1] / b[-1])
            print("%-12s %10.4f %10.4f %8.3f %8.3f %8.3f" % (name, statistics.median(a), statistics.median(b),
                                                             statistics.median(ratios), min(ratios), max(ratios)))
        print("load after: " + load())


if __name__ == "__main__":
    main()
