#!/usr/bin/python3
"""Passes of satvis against an independent implementation: Skyfield.

For several element sets of the propagator's verification set (low,
high, deep space; verification-sample.tle) and two sites, over the day
of each set's epoch, rise, culmination and set are found on Skyfield's
altitude (its propagator, Earth and site): a scan every 10 s, then the
rise and set bisected and the maximum refined by golden-section search
to a millisecond. satvis must list the same passes, with every time
within 1 s and every maximum elevation within 0.01 deg; and its track
(azimuth, elevation, range, range rate) must match Skyfield's every 15
minutes of six hours. A pass that only grazes the lowest elevation (its
maximum less than 0.05 deg above it) may be missed by either side and is
not required. Both sides take UT1 = UTC; a second, reported-only round
with Skyfield's own UT1 shows what that costs.

Usage: skyfield_passes.py SATVIS_BINARY TLE_FILE
Exit 0 all agree, 1 a difference (listed), 77 Skyfield is not installed.
Run with Debian's /usr/bin/python3, which has python3-skyfield.
"""
import json
import math
import subprocess
import sys

try:
    from skyfield.api import EarthSatellite, load, wgs84
except ImportError:
    print("Skyfield is not installed: skipped")
    sys.exit(77)

SITES = [(52.0, 4.5, 10.0), (-33.9, 151.2, 50.0)]
MIN_ELEVATION = 5.0
TIME_TOLERANCE = 1.0     # s
ELEVATION_TOLERANCE = 0.01  # deg
GRAZING = 0.05           # deg above the lowest elevation
DAY = 86400.0


def read_sets(path):
    lines = [l.rstrip("\n") for l in open(path) if l.strip()]
    sets = []
    for i, l in enumerate(lines):
        if l.startswith("1 "):
            name = lines[i - 1] if i > 0 and not lines[i - 1][:2] in ("1 ", "2 ") else ""
            sets.append((name, l, lines[i + 1]))
    return sets


def iso(t):
    return t.utc_strftime("%Y-%m-%dT%H:%M:%S") + "Z"


class Sky:
    def __init__(self, ts, sat, site):
        self.ts, self.sat, self.site = ts, sat, site
        self.diff = sat - site

    def alt(self, tt):
        return self.diff.at(self.ts.tt_jd(tt)).altaz()[0].degrees

    def refine_crossing(self, tt):
        """The time near tt where the altitude crosses the lowest elevation."""
        step = 10.0 / DAY
        lo, hi = tt - step, tt + step
        f = lambda x: self.alt(x) - MIN_ELEVATION
        flo, fhi = f(lo), f(hi)
        while flo * fhi > 0:  # widen until the crossing is bracketed
            lo, hi = lo - step, hi + step
            flo, fhi = f(lo), f(hi)
        for _ in range(60):
            mid = 0.5 * (lo + hi)
            fm = f(mid)
            if (fm < 0) == (flo < 0):
                lo, flo = mid, fm
            else:
                hi, fhi = mid, fm
            if (hi - lo) * DAY < 1e-4:
                break
        return 0.5 * (lo + hi)

    def refine_maximum(self, tt, width):
        lo, hi = tt - width, tt + width
        g = (math.sqrt(5.0) - 1.0) / 2.0
        x1, x2 = hi - g * (hi - lo), lo + g * (hi - lo)
        f1, f2 = self.alt(x1), self.alt(x2)
        while (hi - lo) * DAY > 1e-3:
            if f1 >= f2:
                hi, x2, f2 = x2, x1, f1
                x1 = hi - g * (hi - lo)
                f1 = self.alt(x1)
            else:
                lo, x1, f1 = x1, x2, f2
                x2 = lo + g * (hi - lo)
                f2 = self.alt(x2)
        x = 0.5 * (lo + hi)
        return x, self.alt(x)


def skyfield_passes(ts, sat, site, t0, t1):
    """Rise, culmination and set on Skyfield's altitude: a scan every 10 s
    (Skyfield's own find_events can miss the rise or set of slow deep-space
    passes), crossings bisected, the highest sample of each pass refined."""
    import numpy
    sky = Sky(ts, sat, site)
    step = 10.0 / DAY
    n = int(round((t1.tt - t0.tt) / step))
    grid = t0.tt + step * numpy.arange(n + 1)
    grid[-1] = t1.tt
    alt = sky.diff.at(ts.tt_jd(grid)).altaz()[0].degrees
    up = alt >= MIN_ELEVATION
    passes, current = [], None
    for k in range(n + 1):
        if up[k] and current is None:
            rise = None if k == 0 else sky.refine_crossing(0.5 * (grid[k - 1] + grid[k]))
            current = {"rise": rise, "first": k}
        if current is not None and (not up[k] or k == n):
            if not up[k]:
                current["set"] = sky.refine_crossing(0.5 * (grid[k - 1] + grid[k]))
                last = k - 1
            else:
                current["set"] = None
                last = k
            best = max(range(current["first"], last + 1), key=lambda j: alt[j])
            current["culmination"], current["max_elevation"] = None, None
            # A highest sample at a cut end of the window is no culmination.
            cut = (best == 0 and current["rise"] is None) or (best == n and current["set"] is None)
            if not cut:
                x, el = sky.refine_maximum(grid[best], step)
                current["culmination"], current["max_elevation"] = x, el
            passes.append(current)
            current = None
    return passes


def satvis_passes(binary, tle, number, site, t0, t1):
    args = [binary, "passes", "--tle", tle, "--satellite", str(number),
            "--site", "%.6f,%.6f,%.3f" % site, "--min-elevation", str(MIN_ELEVATION),
            "--from", t0, "--to", t1, "--format", "json"]
    run = subprocess.run(args, capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(" ".join(args) + ": status %d: %s" % (run.returncode, run.stderr))
    return json.loads(run.stdout)


def timescale_ut1_equal_utc():
    """Skyfield's timescale with UT1 = UTC, as satvis takes it."""
    real = load.timescale(builtin=True)
    ts = load.timescale(builtin=True)
    ts.delta_t_function = lambda tt: real.tt_jd(tt).delta_t + real.tt_jd(tt).dut1
    return ts


def compare_tracks(binary, tle, ts):
    """satvis track against Skyfield's altaz and range rate, every 15 min for
    six hours from each epoch's midnight, from both sites: angles within
    1e-5 deg (azimuth scaled by the cosine of the elevation), range within
    1e-5 km, range rate within 1e-6 km/s (satvis prints 6 and 9 decimals)."""
    failures, rows_compared = [], 0
    for name, l1, l2 in read_sets(tle):
        sat = EarthSatellite(l1, l2, name, ts)
        y, m, d = sat.epoch.utc[:3]
        for lat, lon, h in SITES:
            site = wgs84.latlon(lat, lon, elevation_m=h)
            args = [binary, "track", "--tle", tle, "--satellite", str(int(l1[2:7])),
                    "--site", "%.6f,%.6f,%.3f" % (lat, lon, h),
                    "--from", "%04d-%02d-%02dT00:00:00Z" % (y, m, d),
                    "--to", "%04d-%02d-%02dT06:00:00Z" % (y, m, d), "--step", "900",
                    "--format", "json"]
            run = subprocess.run(args, capture_output=True, text=True)
            if run.returncode != 0:
                failures.append("%s: track status %d: %s" % (name, run.returncode, run.stderr))
                continue
            for row in json.loads(run.stdout)["rows"]:
                date, clock = row["time"][:-1].split("T")
                yy, mm, dd = map(int, date.split("-"))
                hh, mi, ss = clock.split(":")
                t = ts.utc(yy, mm, dd, int(hh), int(mi), float(ss))
                position = (sat - site).at(t)
                alt, az, distance = position.altaz()
                rate = position.frame_latlon_and_rates(site)[5].km_per_s
                turn = abs(az.degrees - row["azimuth"])
                turn = min(turn, 360.0 - turn) * math.cos(alt.radians)
                worst = max(abs(alt.degrees - row["elevation"]), turn)
                if worst > 1e-5 or abs(distance.km - row["range"]) > 1e-5 or \
                        abs(rate - row["range_rate"]) > 1e-6:
                    failures.append("%s from %.1f,%.1f at %s: track differs" % (name, lat, lon,
                                                                             row["time"]))
                rows_compared += 1
    print("track: %d rows compared" % rows_compared)
    return failures, rows_compared


def main():
    binary, tle = sys.argv[1], sys.argv[2]
    # The same Earth model on both sides (UT1 = UTC) is what is required;
    # with Skyfield's own UT1 the differences show what taking UT1 = UTC
    # costs, printed only.
    same_earth = timescale_ut1_equal_utc()
    track_failures, _ = compare_tracks(binary, tle, same_earth)
    for f in track_failures:
        print("DIFFERENCE: " + f)
    status = compare(binary, tle, same_earth, True, len(track_failures))
    print("With Skyfield's UT1 (the cost of UT1 = UTC in satvis):")
    compare(binary, tle, load.timescale(builtin=True), False)
    return status


def compare(binary, tle, ts, required_to_agree, earlier_failures=0):
    failures, compared = [], 0
    largest = {"time": 0.0, "elevation": 0.0}
    for name, l1, l2 in read_sets(tle):
        sat = EarthSatellite(l1, l2, name, ts)
        number = int(l1[2:7])
        # The day that starts at the epoch's midnight, UTC.
        y, m, d = sat.epoch.utc[:3]
        t0, t1 = ts.utc(y, m, d), ts.utc(y, m, d + 1)
        for lat, lon, h in SITES:
            site = wgs84.latlon(lat, lon, elevation_m=h)
            theirs = skyfield_passes(ts, sat, site, t0, t1)
            ours = satvis_passes(binary, tle, number, (lat, lon, h), iso(t0), iso(t1))["passes"]
            label = "%s (%d) from %.1f,%.1f" % (name, number, lat, lon)

            def required(p, key):
                return p[key] is None or p[key] - MIN_ELEVATION >= GRAZING

            def to_tt(text):
                if text is None:
                    return None
                date, clock = text[:-1].split("T")
                yy, mm, dd = map(int, date.split("-"))
                hh, mi, ss = clock.split(":")
                return ts.utc(yy, mm, dd, int(hh), int(mi), float(ss)).tt

            mine = [{"rise": to_tt(p["entry_time"]), "culmination": to_tt(p["culmination_time"]),
                     "set": to_tt(p["exit_time"]), "max_elevation": p["max_elevation"]}
                    for p in ours]
            a = [p for p in theirs if required(p, "max_elevation")]
            b = [p for p in mine if required(p, "max_elevation")]
            if len(a) != len(b):
                failures.append("%s: Skyfield %d passes, satvis %d" % (label, len(a), len(b)))
                continue
            for k, (p, q) in enumerate(zip(a, b), 1):
                for key in ("rise", "culmination", "set"):
                    if (p[key] is None) != (q[key] is None):
                        failures.append("%s pass %d: %s known to only one side" % (label, k, key))
                        continue
                    if p[key] is None:
                        continue
                    dt = abs(p[key] - q[key]) * DAY
                    largest["time"] = max(largest["time"], dt)
                    if dt > TIME_TOLERANCE:
                        failures.append("%s pass %d: %s differs by %.3f s" % (label, k, key, dt))
                if q["max_elevation"] is not None and p["max_elevation"] is not None:
                    de = abs(p["max_elevation"] - q["max_elevation"])
                    largest["elevation"] = max(largest["elevation"], de)
                    if de > ELEVATION_TOLERANCE:
                        failures.append("%s pass %d: maximum elevation differs by %.5f deg"
                                        % (label, k, de))
                compared += 1
            if required_to_agree:
                print("%s: %d passes agree" % (label, len(a))
                      if not failures or not failures[-1].startswith(label)
                      else "%s: differences" % label)
    for f in failures:
        print(("DIFFERENCE: " if required_to_agree else "  ") + f)
    print("largest differences: %.3f s in time, %.5f deg in maximum elevation"
          % (largest["time"], largest["elevation"]))
    if not required_to_agree:
        return 0
    print("%d passed, %d failed" % (compared, len(failures) + earlier_failures))
    return 1 if failures or earlier_failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
