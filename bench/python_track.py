#!/usr/bin/env python3
"""A one-day track of 86,400 times at 1 s steps through satlink.satvis.track
against the satvis command line's track of the same day (--step 1, CSV to a
file), side by side: the runs alternate and the ratio is taken pair by pair.

usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_track.py build/bin/satvis [RUNS]

The command line's time is a whole process; its fixed cost (start, reading
the set, writing two rows) is measured with a two-row track and given apart,
so that its time per row is (day - two rows) / 86,399. The module's time is
the call alone (times already a datetime64 array), and also with the times
made from ISO texts, which is a conversion per time in Python."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

from satlink import satvis

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "tests", "satvis", "tle", "verification-sample.tle")
SITE = (52.0, 4.5, 10.0)
START = "2006-06-26T00:00:00Z"
ROWS = 86400


def cli_seconds(program, end, out):
    args = [program, "track", "--tle", SAMPLE, "--satellite", "28057", "--site", "52,4.5,10", "--from", START,
            "--to", end, "--step", "1", "--format", "csv", "--out", out]
    t = time.perf_counter()
    subprocess.run(args, check=True)
    return time.perf_counter() - t


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    source = [s for s in satvis.read_elements(SAMPLE) if s.catalogue_number == 28057][-1]
    site = satvis.Site(*SITE)
    times = np.datetime64(START[:-1], "ns") + np.arange(ROWS) * np.timedelta64(1, "s")
    texts = [satvis.format_utc(t, 0) for t in times[:10000]]
    last = satvis.format_utc(times[-1], 0)
    cli, fixed, module, ratio, text_rate = [], [], [], [], []
    with tempfile.TemporaryDirectory(prefix="satlink_bench_") as work:
        out = os.path.join(work, "track.csv")
        for _ in range(runs):
            whole = cli_seconds(program, last, out)
            one = cli_seconds(program, "2006-06-26T00:00:01Z", out)
            t = time.perf_counter()
            track = satvis.track(source, site, times)
            mine = time.perf_counter() - t
            t = time.perf_counter()
            satvis.track(source, site, texts)
            text_rate.append((time.perf_counter() - t) / len(texts))
            per_row_cli = (whole - one) / (ROWS - 1)
            cli.append(per_row_cli)
            fixed.append(one)
            module.append(mine / ROWS)
            ratio.append((mine / ROWS) / per_row_cli)
        assert len(track) == ROWS
    print("load average %.2f %.2f %.2f, %d runs, medians:" % (os.getloadavg() + (runs,)))
    print("  command line: %.3f us a row (CSV written), fixed cost %.1f ms a process"
          % (statistics.median(cli) * 1e6, statistics.median(fixed) * 1e3))
    print("  satlink.satvis.track, datetime64 times: %.3f us a row" % (statistics.median(module) * 1e6))
    print("  module / command line per row: %.3f (pair by pair; min %.3f, max %.3f)"
          % (statistics.median(ratio), min(ratio), max(ratio)))
    print("  satlink.satvis.track, ISO texts: %.3f us a row" % (statistics.median(text_rate) * 1e6))


if __name__ == "__main__":
    main()
