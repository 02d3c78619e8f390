#!/usr/bin/python3
"""The station planner's job, timed side by side with Skyfield (Debian
python3-skyfield, installed by .ci/install-deps) in one run.

usage: run.py SATVIS [--before OTHER_SATVIS] [--sets 10000] [--sample 200]
              [--threads N] [--runs 3]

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
--before times a second satvis build (the previous one) on the same jobs in
the same run, for a before/after ratio; both must write the same bytes.
--threads defaults to every core. Times are the lowest of --runs runs; peak
memory is the largest resident set of any run of the job (GNU time); the machine's load (uptime) is printed before and after, as the
figures depend on it. The table at the end sums it up."""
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


PEAK_KB = {}


def run(command, key):
    """Runs a child to its end under GNU time (whose own start is in the
    time, a millisecond or so, the same for both builds); keeps the largest
    resident set of key's runs. (The rusage of a child that Python forks
    would count the interpreter's pages it had before its exec.)"""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".rss") as rss:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name] + command, check=True)
        PEAK_KB[key] = max(PEAK_KB.get(key, 0), int(rss.read().split()[-1]))


def satvis_passes(satvis, tle, threads, out, key):
    run([satvis, "passes", "--tle", tle, "--satellite", "all", "--site", "%g,%g,%g" % SITE,
         "--from", FROM, "--for", "1d", "--strict", "--format", "csv", "--threads", str(threads),
         "--out", out], key)


def same_bytes(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        return f.read() == g.read()


def read_sets(path):
    with open(path) as f:
        lines = f.read().splitlines()
    return [(lines[k], lines[k + 1], lines[k + 2]) for k in range(0, len(lines), 3)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("satvis")
    parser.add_argument("--before", help="another satvis build, timed on the same jobs")
    parser.add_argument("--sets", type=int, default=10000)
    parser.add_argument("--sample", type=int, default=200)
    parser.add_argument("--threads", type=int, default=os.cpu_count())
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
        builds = [("satvis", args.satvis)] + ([("before", args.before)] if args.before else [])
        one, many, sample_one, track = {}, {}, {}, {}
        outputs = {}
        for label, program in builds:
            one[label] = best(args.runs, lambda: satvis_passes(program, catalogue, 1, out, (label, "one")))
            outputs[label] = os.path.join(work, label + ".csv")
            os.replace(out, outputs[label])
            many[label] = best(args.runs, lambda: satvis_passes(program, catalogue, args.threads, out,
                                                                (label, "many")))
            if not same_bytes(out, outputs[label]):
                raise SystemExit("%s: --threads %d writes other bytes than --threads 1" % (program, args.threads))
            sample_one[label] = best(args.runs, lambda: satvis_passes(program, sample_file, 1, out,
                                                                      (label, "sample")))
        if args.before and not same_bytes(outputs["satvis"], outputs["before"]):
            raise SystemExit("the two builds write other pass lists")
        with open(outputs["satvis"]) as f:
            passes = sum(1 for _ in f) - 1
        satellites = [EarthSatellite(l1, l2, name, ts) for name, l1, l2 in sample]

        def skyfield_events():
            for sat in satellites:
                sat.find_events(site, t0, t1, altitude_degrees=0.0)
        sky = best(args.runs, skyfield_events)
        print("passes, 1 day, 1 site, --satellite all of %d generated sets (%d passes):" % (len(sets), passes))
        for label, _ in builds:
            print("  %-7s --threads 1         %8.3f s   %7.3f ms a set" % (label, one[label], 1e3 * one[label] / len(sets)))
            print("  %-7s --threads %-3d       %8.3f s   %7.3f ms a set"
                  % (label, args.threads, many[label], 1e3 * many[label] / len(sets)))
            print("  %-7s --threads 1, sample %8.3f s   %7.3f ms a set (%d sets, one process)"
                  % (label, sample_one[label], 1e3 * sample_one[label] / len(sample), len(sample)))
        print("  skyfield find_events       %8.3f s   %7.3f ms a set (the same %d sets)"
              % (sky, 1e3 * sky / len(sample), len(sample)))

        # A day's track at 1 s of the first low satellite.
        name, l1, l2 = next(s for s in sets if s[0].endswith("LEO"))
        one_set = os.path.join(work, "one.tle")
        with open(one_set, "w") as f:
            f.write("%s\n%s\n%s\n" % (name, l1, l2))
        steps = 86401
        for label, program in builds:
            track[label] = best(args.runs, lambda: run(
                [program, "track", "--tle", one_set, "--satellite", l1[2:7], "--site", "%g,%g,%g" % SITE,
                 "--from", FROM, "--for", "1d", "--step", "1", "--format", "csv", "--threads", "1", "--out",
                 os.path.join(work, label + ".track.csv")], (label, "track")))
        if args.before and not same_bytes(os.path.join(work, "satvis.track.csv"),
                                          os.path.join(work, "before.track.csv")):
            raise SystemExit("the two builds write other tracks")
        sat = EarthSatellite(l1, l2, name, ts)
        times = ts.utc(2026, 6, 26, 0, 0, range(steps))

        def skyfield_track():
            topocentric = (sat - site).at(times)
            alt, az, distance = topocentric.altaz()
            return alt.degrees, az.degrees, distance.km
        sky_track = best(args.runs, skyfield_track)
        print("track of %s, 1 day at 1 s (%d steps):" % (name, steps))
        for label, _ in builds:
            print("  %-7s track --format csv  %8.3f s   %7.3f us a step (process and CSV included)"
                  % (label, track[label], 1e6 * track[label] / steps))
        print("  skyfield altaz, distance   %8.3f s   %7.3f us a step (one vectorised call)"
              % (sky_track, 1e6 * sky_track / steps))

        sky_set = sky / len(sample)
        print()
        print("| job | %s | Skyfield | Skyfield / satvis |%s" % (
            " | ".join(label for label, _ in builds), " satvis / before |" if args.before else ""))
        print("|---|%s---|---|%s" % ("---|" * len(builds), "---|" if args.before else ""))

        def line(job, values, unit, scale, sky_value=None, lower_better=True):
            cells = " | ".join("%.3f %s" % (scale * values[label], unit) for label, _ in builds)
            sky_cell = "%.3f %s" % (scale * sky_value, unit) if sky_value is not None else ""
            ratio = "%.1f" % (sky_value / values["satvis"]) if sky_value is not None else ""
            change = (" %.2f |" % (values["before"] / values["satvis"])) if args.before else ""
            print("| %s | %s | %s | %s |%s" % (job, cells, sky_cell, ratio, change))
        line("passes, one thread, per set (%d sets, one process)" % len(sets),
             {k: v / len(sets) for k, v in one.items()}, "ms", 1e3, sky_set)
        line("passes, one thread, per set (the %d sampled sets)" % len(sample),
             {k: v / len(sample) for k, v in sample_one.items()}, "ms", 1e3, sky_set)
        line("passes, --threads %d, %d sets, wall (process included)" % (args.threads, len(sets)), many, "s", 1.0)
        line("track, 1 day at 1 s, per step (process and CSV included)",
             {k: v / steps for k, v in track.items()}, "us", 1e6, sky_track / steps)
        for label, _ in builds:
            print("peak memory of %s: passes one thread %.0f MB, --threads %d %.0f MB, track %.0f MB" % (
                label, PEAK_KB[(label, "one")] / 1024.0, args.threads, PEAK_KB[(label, "many")] / 1024.0,
                PEAK_KB[(label, "track")] / 1024.0))
        print("ratio per set, skyfield / satvis on one thread: %.1f (catalogue), %.1f (sample)"
              % (sky_set / (one["satvis"] / len(sets)), sky / sample_one["satvis"]))
    print("load after: %s" % load())


if __name__ == "__main__":
    main()
