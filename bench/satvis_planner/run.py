#!/usr/bin/python3
"""The station planner's job, timed side by side with Skyfield (Debian
python3-skyfield, installed by .ci/install-deps) in one run.

usage: run.py SATVIS [--sets 10000] [--sample 200] [--threads 8] [--runs 3]

1. A generated catalogue (catalogue.py) of every orbit class, one day at
   one site above 0 deg with --satellite all: satvis on one thread and on
   --threads N (the wall time of the whole run, process start included),
   and Skyfield's find_events on a sample of the same sets (every k-th set,
   so the same mix of classes); the time per set of each and their ratio.
   satvis also runs on the sample's own file, for the same sets.
2. A track of one day at 1 s steps of a low satellite of the catalogue:
   satvis track --format csv on one thread (process and output included)
   against Skyfield's altaz and distance for the same 86401 instants (one
   vectorised call); microseconds per step of each.
Times are the lowest of --runs runs; the machine's load (uptime) is
printed before and after, as the figures depend on it."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = (52.0, 4.5, 10.0)
FROM = "2026-06-26T00:00:00Z"


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def best(runs, job):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        job()
        times.append(time.perf_counter() - start)
    return min(times)


def satvis_passes(satvis, tle, threads, out):
    subprocess.run([satvis, "passes", "--tle", tle, "--satellite", "all", "--site", "%g,%g,%g" % SITE,
                    "--from", FROM, "--for", "1d", "--strict", "--format", "csv", "--threads", str(threads),
                    "--out", out], check=True)


def read_sets(path):
    with open(path) as f:
        lines = f.read().splitlines()
    return [(lines[k], lines[k + 1], lines[k + 2]) for k in range(0, len(lines), 3)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("satvis")
    parser.add_argument("--sets", type=int, default=10000)
    parser.add_argument("--sample", type=int, default=200)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    from skyfield.api import EarthSatellite, load as sky_load, wgs84

    print("load before: %s (%d cores)" % (load(), os.cpu_count()))
    ts = sky_load.timescale(builtin=True)
    site = wgs84.latlon(SITE[0], SITE[1], elevation_m=SITE[2])
    t0 = ts.utc(2026, 6, 26)
    t1 = ts.utc(2026, 6, 27)
    with tempfile.TemporaryDirectory(prefix="satvis_planner_bench_") as work:
        catalogue = os.path.join(work, "catalogue.tle")
        subprocess.run([sys.executable, os.path.join(HERE, "catalogue.py"), str(args.sets), catalogue], check=True)
        sets = read_sets(catalogue)
        step = max(1, len(sets) // args.sample)
        sample = sets[::step][:args.sample]
        sample_file = os.path.join(work, "sample.tle")
        with open(sample_file, "w") as f:
            f.write("".join("%s\n%s\n%s\n" % s for s in sample))
        out = os.path.join(work, "out.csv")

        one = best(args.runs, lambda: satvis_passes(args.satvis, catalogue, 1, out))
        with open(out) as f:
            passes = sum(1 for _ in f) - 1
        many = best(args.runs, lambda: satvis_passes(args.satvis, catalogue, args.threads, out))
        sample_one = best(args.runs, lambda: satvis_passes(args.satvis, sample_file, 1, out))
        satellites = [EarthSatellite(l1, l2, name, ts) for name, l1, l2 in sample]

        def skyfield_events():
            for sat in satellites:
                sat.find_events(site, t0, t1, altitude_degrees=0.0)
        sky = best(args.runs, skyfield_events)
        print("passes, 1 day, 1 site, --satellite all of %d generated sets (%d passes):" % (len(sets), passes))
        print("  satvis --threads 1         %8.3f s   %7.3f ms a set" % (one, 1e3 * one / len(sets)))
        print("  satvis --threads %-3d       %8.3f s   %7.3f ms a set" % (args.threads, many, 1e3 * many / len(sets)))
        print("  satvis --threads 1, sample %8.3f s   %7.3f ms a set (%d sets, one process)"
              % (sample_one, 1e3 * sample_one / len(sample), len(sample)))
        print("  skyfield find_events       %8.3f s   %7.3f ms a set (the same %d sets)"
              % (sky, 1e3 * sky / len(sample), len(sample)))
        print("  ratio per set, skyfield / satvis on one thread: %.1f (catalogue), %.1f (sample)"
              % ((sky / len(sample)) / (one / len(sets)), sky / sample_one))

        # A day's track at 1 s of the first low satellite.
        name, l1, l2 = next(s for s in sets if s[0].endswith("LEO"))
        one_set = os.path.join(work, "one.tle")
        with open(one_set, "w") as f:
            f.write("%s\n%s\n%s\n" % (name, l1, l2))
        steps = 86401
        track = best(args.runs, lambda: subprocess.run(
            [args.satvis, "track", "--tle", one_set, "--satellite", l1[2:7], "--site", "%g,%g,%g" % SITE,
             "--from", FROM, "--for", "1d", "--step", "1", "--format", "csv", "--threads", "1", "--out",
             out], check=True))
        sat = EarthSatellite(l1, l2, name, ts)
        times = ts.utc(2026, 6, 26, 0, 0, range(steps))

        def skyfield_track():
            topocentric = (sat - site).at(times)
            alt, az, distance = topocentric.altaz()
            return alt.degrees, az.degrees, distance.km
        sky_track = best(args.runs, skyfield_track)
        print("track of %s, 1 day at 1 s (%d steps):" % (name, steps))
        print("  satvis track --format csv  %8.3f s   %7.3f us a step (process and CSV included)"
              % (track, 1e6 * track / steps))
        print("  skyfield altaz, distance   %8.3f s   %7.3f us a step (one vectorised call)"
              % (sky_track, 1e6 * sky_track / steps))
        print("  ratio per step, skyfield / satvis: %.1f" % (sky_track / track))
    print("load after: %s" % load())


if __name__ == "__main__":
    main()
