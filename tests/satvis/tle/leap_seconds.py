#!/usr/bin/python3
"""satvis tracks across leap seconds against Debian's python3-sgp4.

Element sets count the time since their epoch as the difference of UTC
dates with days of 86,400 s: a leap second between the epoch and the row
is not counted, and an epoch's day fraction on a day that ends in a leap
second is a fraction of 86,400 s. python3-sgp4 follows that convention
(its jday() reckons every day as 86,400 s). This test writes element sets
with epochs on leap-second days and on the days before them, from the
first leap second of 1972 to the last of 2016 (and two of the 1960s, when
UTC seconds ran at another rate and TAI - UTC stepped by fractions of a
second), runs `satvis track --format json` over a window that holds the
leap second, and computes every row again from the row's own UTC label:
python3-sgp4 at jday() of the label, the turn by the Greenwich mean
sidereal time of 1982 (UT1 = UTC, as satvis takes it) and the look angles
from the WGS-84 site. Azimuth (scaled by the cosine of the elevation) and
elevation must agree within 2e-6 deg, range within 2e-6 km, range rate
within 2e-8 km/s, where the JSON rows print 6 and 9 decimals. Before 1972
the UTC second was not the SI second, so a label, rounded to the
millisecond, is up to half a millisecond from its row: there the bounds
are 1e-4 deg, 5e-3 km and 1e-5 km/s (before the element sets' convention
was followed the rows were off by 0.003 deg and 0.3 km there, and by up to
0.05 deg and 5 km across the leap seconds). It also
checks the epoch that the pass list's header prints: on a leap-second
day, 16366.50000000 is 12:00:00.000; and the rise and set times of the
example's passes on either side of the leap second against the reference
elevation (they were 1 s late after it).

Usage: leap_seconds.py SATVIS_BINARY
Exit 0 all agree, 1 a difference (listed), 77 python3-sgp4 is missing.
Run with Debian's /usr/bin/python3, which has python3-sgp4.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

try:
    from sgp4.api import WGS72, Satrec, jday
except ImportError:
    print("python3-sgp4 is not installed: skipped")
    sys.exit(77)

DAY = 86400.0

# The example of the issue that found the fault: a low orbit whose epoch is
# the morning of 2015-06-30, seen over the leap second at the end of that day.
EXAMPLE = ("1 90002U 99025A   15181.20000000  .00001000  00000-0  30000-4 0    16",
           "2 90002  98.2000  30.0000 0010000  10.0000 200.0000 14.30000000 10008")

# Days that end in a leap second, 1972-2016 (the table of TAI - UTC).
LEAP_DAYS = ["1972-06-30", "1972-12-31", "1973-12-31", "1974-12-31", "1975-12-31",
             "1976-12-31", "1977-12-31", "1978-12-31", "1979-12-31", "1981-06-30",
             "1982-06-30", "1983-06-30", "1985-06-30", "1987-12-31", "1989-12-31",
             "1990-12-31", "1992-06-30", "1993-06-30", "1994-06-30", "1995-12-31",
             "1997-06-30", "1998-12-31", "2005-12-31", "2008-12-31", "2012-06-30",
             "2015-06-30", "2016-12-31"]


def checksum(line):
    s = sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68])
    return line[:68] + str(s % 10)


def element_set(number, epoch_year, epoch_day, second_line_body):
    """Two lines of a low orbit (or another, from second_line_body: columns
    9-63 of line 2) with the epoch given; checksums computed."""
    l1 = "1 %05dU 99025A   %02d%012.8f  .00001000  00000-0  30000-4 0    1" % (
        number, epoch_year % 100, epoch_day)
    l2 = "2 %05d %s 1000" % (number, second_line_body)
    return checksum(l1.ljust(68)), checksum(l2.ljust(68))


LOW = " 98.2000  30.0000 0010000  10.0000 200.0000 14.30000000"
MOLNIYA = " 64.1586 279.0717 6877146 264.7651  20.2257  2.00491383"
GEO = "  0.0500  90.0000 0002000  10.0000 200.0000  1.00270000"


def day_of_year(date):
    y, m, d = map(int, date.split("-"))
    days = [31, 29 if (y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)) else 28,
            31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    return y, sum(days[:m - 1]) + d


def next_day(date):
    y, m, d = map(int, date.split("-"))
    return "%04d-01-01" % (y + 1) if m == 12 else "%04d-07-01" % y


STRICT = (2e-6, 2e-6, 2e-8)   # deg, km, km/s
RUBBER = (1e-4, 5e-3, 1e-5)   # half a millisecond of motion


def cases():
    """(label, l1, l2, site, from, to, step, bounds of angle, range and range rate)."""
    out = [("the example of the issue", EXAMPLE[0], EXAMPLE[1], (-20.0, 30.0, 1500.0),
            "2015-06-30T22:00:00Z", "2015-07-01T02:00:00Z", 15, STRICT)]
    number = 90100
    for k, date in enumerate(LEAP_DAYS):
        y, doy = day_of_year(date)
        after = next_day(date)
        body = [LOW, MOLNIYA, GEO][k % 3]
        site = [(52.0, 4.5, 10.0), (-33.9, 151.2, 50.0), (0.0, 120.0, 0.0)][k % 3]
        # Epoch at noon of the leap-second day (a fraction of 86,400 s), and a
        # second set whose epoch is two days before, so that the leap second
        # lies between the epoch and every row after it.
        for epoch_day in (doy + 0.5, doy - 2 + 0.3125):
            number += 1
            l1, l2 = element_set(number, y, epoch_day, body)
            out.append(("%s, epoch day %.4f" % (date, epoch_day), l1, l2, site,
                        date + "T23:50:00Z", after + "T00:10:00Z", 30, STRICT))
    # The 1960s: UTC seconds at another rate than TAI's and a step of TAI - UTC
    # by -0.1 s at 1968-02-01 00:00 (labels rounded to the millisecond).
    l1, l2 = element_set(90090, 1968, 16.25, LOW)
    out.append(("1968-01-31 and the step of TAI - UTC", l1, l2, (52.0, 4.5, 10.0),
                "1968-01-31T23:40:00Z", "1968-02-01T00:20:00Z", 30, RUBBER))
    l1, l2 = element_set(90091, 1965, 200.75, LOW)
    out.append(("1965, UTC seconds at another rate", l1, l2, (0.0, 0.0, 0.0),
                "1965-07-25T00:00:00Z", "1965-07-25T00:30:00Z", 30, RUBBER))
    return out


# The Earth as satvis takes it: WGS-84 site, UT1 = UTC, no polar motion.
WGS84_A, WGS84_F = 6378.137, 1.0 / 298.257223563
DJ00, DJC, DS2R = 2451545.0, 36525.0, 7.272205216643039903848712e-5


def gmst82(d1, d2):
    a, b, c, d = 24110.54841 - DAY / 2.0, 8640184.812866, 0.093104, -6.2e-6
    if d1 > d2:
        d1, d2 = d2, d1
    t = (d1 + (d2 - DJ00)) / DJC
    f = DAY * (math.fmod(d1, 1.0) + math.fmod(d2, 1.0))
    g = math.fmod(DS2R * ((a + (b + (c + d * t) * t) * t) + f), 2.0 * math.pi)
    return g + 2.0 * math.pi if g < 0.0 else g


def sidereal_rate(d1, d2):
    t = ((d1 - DJ00) + d2) / DJC
    turns = 1.0 + (8640184.812866 + 2.0 * 0.093104 * t - 3.0 * 6.2e-6 * t * t) / (DJC * DAY)
    return turns * 2.0 * math.pi / DAY


def site_frame(lat, lon, height_m):
    phi, lam = math.radians(lat), math.radians(lon)
    e2 = WGS84_F * (2.0 - WGS84_F)
    n = WGS84_A / math.sqrt(1.0 - e2 * math.sin(phi) ** 2)
    h = height_m / 1000.0
    pos = ((n + h) * math.cos(phi) * math.cos(lam), (n + h) * math.cos(phi) * math.sin(lam),
           (n * (1.0 - e2) + h) * math.sin(phi))
    east = (-math.sin(lam), math.cos(lam), 0.0)
    north = (-math.sin(phi) * math.cos(lam), -math.sin(phi) * math.sin(lam), math.cos(phi))
    up = (math.cos(phi) * math.cos(lam), math.cos(phi) * math.sin(lam), math.sin(phi))
    return pos, east, north, up


def reference_row(sat, site, label):
    """Azimuth, elevation, range, range rate at the UTC label of a row."""
    date, clock = label[:-1].split("T")
    y, m, d = map(int, date.split("-"))
    hh, mi, ss = clock.split(":")
    jd, fr = jday(y, m, d, int(hh), int(mi), float(ss))
    error, r, v = sat.sgp4(jd, fr)
    if error:
        raise RuntimeError("python3-sgp4 error %d at %s" % (error, label))
    theta, omega = gmst82(jd, fr), sidereal_rate(jd, fr)
    c, s = math.cos(theta), math.sin(theta)
    p = (c * r[0] + s * r[1], -s * r[0] + c * r[1], r[2])
    w = (c * v[0] + s * v[1] + omega * p[1], -s * v[0] + c * v[1] - omega * p[0], v[2])
    pos, east, north, up = site
    rho = [p[i] - pos[i] for i in range(3)]
    e = sum(rho[i] * east[i] for i in range(3))
    n = sum(rho[i] * north[i] for i in range(3))
    u = sum(rho[i] * up[i] for i in range(3))
    distance = math.sqrt(sum(x * x for x in rho))
    azimuth = math.degrees(math.atan2(e, n)) % 360.0
    elevation = math.degrees(math.atan2(u, math.hypot(e, n)))
    rate = sum(rho[i] * w[i] for i in range(3)) / distance
    return azimuth, elevation, distance, rate


def elevation_at(sat, site, y, m, d, seconds):
    """Reference elevation at a UTC date and seconds of that day."""
    h = int(seconds // 3600.0)
    mi = int((seconds - 3600.0 * h) // 60.0)
    return reference_row(sat, site, "%04d-%02d-%02dT%02d:%02d:%09.6fZ" % (
        y, m, d, h, mi, seconds - 3600.0 * h - 60.0 * mi))[1]


def check_pass_times(binary, work, failures):
    """Rise and set of the example's passes on the day after the leap
    second against the reference elevation, bisected to 1e-4 s in UTC:
    within 2 ms (satvis bisects to 1 ms and prints milliseconds)."""
    path = os.path.join(work, "example.tle")
    with open(path, "w") as f:
        f.write(EXAMPLE[0] + "\n" + EXAMPLE[1] + "\n")
    sat = Satrec.twoline2rv(EXAMPLE[0], EXAMPLE[1], WGS72)
    site = site_frame(-20.0, 30.0, 1500.0)
    run = subprocess.run([binary, "passes", "--tle", path, "--satellite", "90002", "--site",
                          "-20,30,1500", "--min-elevation", "10", "--from", "2015-06-30T12:00:00Z",
                          "--to", "2015-07-01T12:00:00Z", "--format", "json"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        failures.append("passes of the example: status %d: %s" % (run.returncode, run.stderr))
        return 0
    compared = 0
    for p in json.loads(run.stdout)["passes"]:
        for key in ("entry_time", "exit_time"):
            date, clock = p[key][:-1].split("T")
            y, m, d = map(int, date.split("-"))
            hh, mi, ss = clock.split(":")
            t = 3600.0 * int(hh) + 60.0 * int(mi) + float(ss)
            f = lambda x: elevation_at(sat, site, y, m, d, x) - 10.0
            lo, hi = t - 3.0, t + 3.0
            if (f(lo) < 0.0) == (f(hi) < 0.0):
                failures.append("example pass %d: no %s within 3 s of %s" % (p["number"], key,
                                                                          p[key]))
                continue
            rising = f(lo) < 0.0
            while hi - lo > 1e-4:
                mid = 0.5 * (lo + hi)
                if (f(mid) < 0.0) == rising:
                    lo = mid
                else:
                    hi = mid
            off = abs(0.5 * (lo + hi) - t)
            print("example pass %d %-10s %s  %.4f s from the reference" % (p["number"], key,
                                                                          p[key], off))
            if off > 2e-3:
                failures.append("example pass %d: %s %s is %.3f s off" % (p["number"], key, p[key],
                                                                        off))
            compared += 1
    return compared


def main():
    binary = sys.argv[1]
    failures, rows, worst = [], 0, {"angle": 0.0, "range": 0.0}
    with tempfile.TemporaryDirectory(prefix="satvis_leap_") as work:
        for label, l1, l2, (lat, lon, h), t0, t1, step, bounds in cases():
            path = os.path.join(work, "set.tle")
            with open(path, "w") as f:
                f.write(l1 + "\n" + l2 + "\n")
            sat = Satrec.twoline2rv(l1, l2, WGS72)
            site = site_frame(lat, lon, h)
            number = l1[2:7].strip()
            run = subprocess.run([binary, "track", "--tle", path, "--satellite", number, "--site",
                                  "%s,%s,%s" % (lat, lon, h), "--from", t0, "--to", t1, "--step",
                                  str(step), "--format", "json"], capture_output=True, text=True)
            if run.returncode != 0:
                failures.append("%s: status %d: %s" % (label, run.returncode, run.stderr.strip()))
                continue
            case_worst, case_far = 0.0, 0.0
            for row in json.loads(run.stdout)["rows"]:
                az, el, rng, rate = reference_row(sat, site, row["time"])
                turn = abs(az - row["azimuth"])
                turn = min(turn, 360.0 - turn) * math.cos(math.radians(el))
                angle = max(turn, abs(el - row["elevation"]))
                far = abs(rng - row["range"])
                worst["angle"] = max(worst["angle"], angle)
                worst["range"] = max(worst["range"], far)
                case_worst, case_far = max(case_worst, angle), max(case_far, far)
                if angle > bounds[0] or far > bounds[1] or \
                        abs(rate - row["range_rate"]) > bounds[2]:
                    failures.append("%s at %s: %.6f deg, %.6f km, %.9f km/s off" % (
                        label, row["time"], angle, far, abs(rate - row["range_rate"])))
                rows += 1
            print("%-40s %4d rows, largest %.2e deg, %.2e km" % (
                label, len(json.loads(run.stdout)["rows"]), case_worst, case_far))
        if check_pass_times(binary, work, failures) != 8:
            failures.append("the example's pass list has not the 4 passes of its window")
        # The epoch printed for a set whose epoch is noon of a leap-second day.
        l1, l2 = element_set(90200, 2016, 366.5, LOW)
        path = os.path.join(work, "noon.tle")
        with open(path, "w") as f:
            f.write(l1 + "\n" + l2 + "\n")
        run = subprocess.run([binary, "passes", "--tle", path, "--satellite", "90200", "--site",
                              "52,4.5,10", "--from", "2016-12-31T00:00:00Z", "--to",
                              "2017-01-01T00:00:00Z", "--format", "json"],
                             capture_output=True, text=True)
        epoch = json.loads(run.stdout)["satellite"]["epoch"] if run.returncode == 0 else run.stderr
        if epoch != "2016-12-31T12:00:00.000Z":
            failures.append("epoch 16366.50000000 printed as %s, not 2016-12-31T12:00:00.000Z"
                            % epoch)
    for f in failures[:40]:
        print("DIFFERENCE: " + f)
    print("largest differences: %.2e deg, %.2e km over %d rows" % (worst["angle"], worst["range"],
                                                                   rows))
    print("%d rows, %d failed" % (rows, len(failures)))
    return 1 if failures or rows == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
