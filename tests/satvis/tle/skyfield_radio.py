#!/usr/bin/python3
"""The radio columns of satvis against Skyfield on sampled times.

For every element set of verification-sample.tle (low, medium, high,
Molniya, deep space, geostationary) and two sites, satvis track with
--frequency, --subpoint and --sunlight every 301 s over the day of the
set's epoch, and satvis passes with the same options (the values at rise,
culmination and set), are compared with Skyfield (its propagator, Earth
and site, UT1 = UTC on both sides):

  - sub-satellite point: Skyfield's geographic_position_of the satellite,
    latitude and longitude within 1e-4 deg, height within 1 m;
  - Doppler shift: -f * range_rate / c from Skyfield's range rate, within
    what 1e-7 km/s of range rate makes at the carrier (plus the 0.001 Hz
    satvis prints); at the pass events, whose times are printed to the
    millisecond, within what 0.5 ms more makes (and the height within 5 m
    more);
  - sunlit: Skyfield has no Sun without a JPL ephemeris file, which Debian
    does not ship, so the Sun's direction is the Astronomical Almanac's
    low-precision formula (0.01 deg over 1950-2050), turned into GCRS by
    Skyfield's true equator and equinox of date. With it, Skyfield's own
    shadow test (intersect_line_and_sphere, as in its is_sunlit: a sphere of
    the equatorial radius) must agree wherever the line of sight to the Sun
    passes more than 30 km from that sphere's edge (the WGS-84 ellipsoid of
    satvis lies up to 21.4 km inside it at the poles); and the same line of
    sight against the ellipsoid must agree wherever it passes more than
    10 km from the ellipsoid's edge. Both states must occur;
  - the Sun's elevation at the site within 0.03 deg, and site_dark wherever
    the elevation is more than 0.05 deg from the threshold.

Usage: skyfield_radio.py SATVIS_BINARY TLE_FILE
Prints "N passed, N failed"; exit 0 all agree, 1 a difference, 77 Skyfield
is not installed. Run with Debian's /usr/bin/python3."""
import json
import math
import subprocess
import sys

try:
    import numpy as np
    from skyfield.api import EarthSatellite, load, wgs84
    from skyfield.framelib import true_equator_and_equinox_of_date
    from skyfield.geometry import intersect_line_and_sphere
except ImportError:
    print("Skyfield is not installed: skipped")
    sys.exit(77)

SITES = [(52.0, 4.5, 10.0), (-33.9, 151.2, 50.0)]
FREQUENCY = 2.2e9  # Hz
C = 299792.458  # km/s
STEP = 301  # s
DARK_BELOW = -6.0
SPHERE_RADIUS = 6378.1366  # km, Skyfield's ERAD
WGS84_A, WGS84_F = 6378.137, 1.0 / 298.257223563


def read_sets(path):
    lines = [l.rstrip("\n") for l in open(path) if l.strip()]
    sets = []
    for i, l in enumerate(lines):
        if l.startswith("1 "):
            name = lines[i - 1] if i > 0 and not lines[i - 1][:2] in ("1 ", "2 ") else ""
            sets.append((name, l, lines[i + 1]))
    return sets


def timescale_ut1_equal_utc():
    real = load.timescale(builtin=True)
    ts = load.timescale(builtin=True)
    ts.delta_t_function = lambda tt: real.tt_jd(tt).delta_t + real.tt_jd(tt).dut1
    return ts


def times(ts, texts):
    parts = [(int(x[0:4]), int(x[5:7]), int(x[8:10]), int(x[11:13]), int(x[14:16]), float(x[17:-1]))
             for x in texts]
    cols = list(zip(*parts))
    return ts.utc(np.array(cols[0]), np.array(cols[1]), np.array(cols[2]), np.array(cols[3]),
                  np.array(cols[4]), np.array(cols[5]))


def sun_of_date_km(t):
    """The Sun's apparent geocentric position, equator and equinox of date,
    km: the Astronomical Almanac's low-precision formula."""
    n = t.tt - 2451545.0
    L = np.radians(280.460 + 0.9856474 * n)
    g = np.radians(357.528 + 0.9856003 * n)
    lam = L + np.radians(1.915) * np.sin(g) + np.radians(0.020) * np.sin(2 * g)
    eps = np.radians(23.439 - 0.0000004 * n)
    r = (1.00014 - 0.01671 * np.cos(g) - 0.00014 * np.cos(2 * g)) * 149597870.7
    return np.array([r * np.cos(lam), r * np.cos(eps) * np.sin(lam), r * np.sin(eps) * np.sin(lam)])


def rotate(R, v):
    return np.einsum("ij...,j...->i...", R, v)


def line_of_sight_margin(p, d):
    """How far (km) the line from p along d (towards the Sun) passes outside
    the unit-free sphere of the caller's radius: distance of closest
    approach to the centre; +inf when the Sun lies ahead of p."""
    pd = np.sum(p * d, axis=0)
    dd = np.sum(d * d, axis=0)
    closest = np.sqrt(np.maximum(np.sum(p * p, axis=0) - pd * pd / dd, 0.0))
    return np.where(pd >= 0.0, np.inf, closest)


def expected(ts, sat, site, t):
    """Skyfield's values at the times t, as arrays."""
    geocentric = sat.at(t)
    where = wgs84.geographic_position_of(geocentric)
    topocentric = (sat - site).at(t)
    rate = topocentric.frame_latlon_and_rates(site)[5].km_per_s
    sat_km = geocentric.position.km
    R = true_equator_and_equinox_of_date.rotation_at(t)  # GCRS -> of date
    sun_date = sun_of_date_km(t)
    sun_km = rotate(np.swapaxes(R, 0, 1), sun_date)  # of date -> GCRS
    # Skyfield's shadow test, as its is_sunlit does it, and its margin.
    earth_m = -sat_km * 1000.0
    near, far = intersect_line_and_sphere(sun_km * 1000.0 + earth_m, earth_m, SPHERE_RADIUS * 1000.0)
    sunlit_sphere = np.nan_to_num(far) <= 0
    margin_sphere = line_of_sight_margin(sat_km, sun_km - sat_km) - SPHERE_RADIUS
    # The same line of sight against the ellipsoid, about the true pole.
    stretch = np.array([[1.0], [1.0], [1.0 / (1.0 - WGS84_F)]])
    p = rotate(R, sat_km) * stretch
    d = (sun_date - rotate(R, sat_km)) * stretch
    margin_ellipsoid = line_of_sight_margin(p, d) - WGS84_A
    # The Sun from the site.
    site_km = site.at(t).position.km
    altaz = rotate(site.rotation_at(t), sun_km - site_km)
    sun_elevation = np.degrees(np.arcsin(altaz[2] / np.sqrt(np.sum(altaz * altaz, axis=0))))
    return {
        "latitude": where.latitude.degrees, "longitude": where.longitude.degrees,
        "height": where.elevation.km, "doppler": -FREQUENCY * rate / C,
        "sunlit_sphere": sunlit_sphere, "margin_sphere": margin_sphere,
        "margin_ellipsoid": margin_ellipsoid, "sun_elevation": sun_elevation,
    }


class Tally:
    def __init__(self):
        self.failures, self.compared, self.states = [], 0, set()
        self.worst = {"latitude": 0.0, "longitude": 0.0, "height": 0.0, "doppler": 0.0,
                      "sun_elevation": 0.0}
        self.sunlit_compared = 0

    def check(self, label, rows, e, rounded=0.0):
        """rounded: how far (s) the times of rows may lie from the instants
        their values belong to (the pass events are printed to the ms)."""
        doppler_tolerance = FREQUENCY * (1e-7 + 0.2 * rounded) / C + 1e-3  # 0.2 km/s^2
        height_tolerance = 1e-3 + 10.0 * rounded  # 10 km/s
        for k, row in enumerate(rows):
            where = "%s at %s" % (label, row["time"])
            dlat = abs(row["subpoint_latitude"] - e["latitude"][k])
            dlon = abs(row["subpoint_longitude"] - e["longitude"][k])
            dlon = min(dlon, 360.0 - dlon)
            dh = abs(row["subpoint_height"] - e["height"][k])
            dd = abs(row["doppler"] - e["doppler"][k])
            de = abs(row["sun_elevation"] - e["sun_elevation"][k])
            for key, value in (("latitude", dlat), ("longitude", dlon), ("height", dh),
                               ("doppler", dd), ("sun_elevation", de)):
                self.worst[key] = max(self.worst[key], value)
            if dlat > 1e-4 or dlon > 1e-4:
                self.failures.append("%s: sub-satellite point differs by %.2e, %.2e deg" % (where, dlat, dlon))
            if dh > height_tolerance:
                self.failures.append("%s: height differs by %.4f km" % (where, dh))
            if dd > doppler_tolerance:
                self.failures.append("%s: Doppler differs by %.4f Hz" % (where, dd))
            if de > 0.03:
                self.failures.append("%s: Sun elevation differs by %.4f deg" % (where, de))
            if abs(e["sun_elevation"][k] - DARK_BELOW) > 0.05 and \
                    row["site_dark"] != bool(e["sun_elevation"][k] < DARK_BELOW):
                self.failures.append("%s: site_dark %s" % (where, row["site_dark"]))
            if abs(e["margin_sphere"][k]) > 30.0:
                self.sunlit_compared += 1
                if row["sunlit"] != bool(e["sunlit_sphere"][k]):
                    self.failures.append("%s: sunlit %s, Skyfield's shadow test says %s (%.1f km "
                                         "from the edge)" % (where, row["sunlit"], e["sunlit_sphere"][k],
                                                             e["margin_sphere"][k]))
            if abs(e["margin_ellipsoid"][k]) > 10.0 and row["sunlit"] != bool(e["margin_ellipsoid"][k] > 0):
                self.failures.append("%s: sunlit %s against the ellipsoid's shadow (%.1f km from "
                                     "the edge)" % (where, row["sunlit"], e["margin_ellipsoid"][k]))
            self.states.add(row["sunlit"])
            self.compared += 1


def run(binary, args):
    result = subprocess.run([binary] + args, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(" ".join(args) + ": status %d: %s" % (result.returncode, result.stderr))
    return json.loads(result.stdout)


def main():
    binary, tle = sys.argv[1], sys.argv[2]
    ts = timescale_ut1_equal_utc()
    tally = Tally()
    radio = ["--frequency", "%.1f" % FREQUENCY, "--subpoint", "--sunlight", "--format", "json"]
    for name, l1, l2 in read_sets(tle):
        sat = EarthSatellite(l1, l2, name, ts)
        y, m, d = sat.epoch.utc[:3]
        window = ["--from", "%04d-%02d-%02dT00:00:00Z" % (y, m, d),
                  "--to", "%04d-%02d-%02dT23:59:59Z" % (y, m, d)]
        for lat, lon, h in SITES:
            site = wgs84.latlon(lat, lon, elevation_m=h)
            common = ["--tle", tle, "--satellite", str(int(l1[2:7])),
                      "--site", "%.6f,%.6f,%.3f" % (lat, lon, h)] + window + radio
            label = "%s from %.1f,%.1f" % (name, lat, lon)
            rows = run(binary, ["track"] + common + ["--step", str(STEP)])["rows"]
            tally.check(label, rows, expected(ts, sat, site, times(ts, [r["time"] for r in rows])))
            events = []
            for p in run(binary, ["passes"] + common + ["--min-elevation", "5"])["passes"]:
                for event in ("entry", "culmination", "exit"):
                    if p[event + "_time"] is None:
                        continue
                    events.append({"time": p[event + "_time"]} |
                                  {key: p[event + "_" + key] for key in
                                   ("doppler", "subpoint_latitude", "subpoint_longitude",
                                    "subpoint_height", "sunlit", "sun_elevation", "site_dark")})
            if events:
                tally.check(label + " (pass events)", events,
                            expected(ts, sat, site, times(ts, [e["time"] for e in events])), 0.0005)
    if tally.states != {True, False}:
        tally.failures.append("the samples are all %s: no shadow was tested" % tally.states)
    for f in tally.failures:
        print("DIFFERENCE: " + f)
    print("%d samples, sunlit compared with Skyfield's shadow test at %d; largest differences: "
          "latitude %.1e deg, longitude %.1e deg, height %.1e km, Doppler %.4f Hz, Sun elevation "
          "%.4f deg" % (tally.compared, tally.sunlit_compared, tally.worst["latitude"],
                        tally.worst["longitude"], tally.worst["height"], tally.worst["doppler"],
                        tally.worst["sun_elevation"]))
    failed = len(tally.failures)
    print("%d passed, %d failed" % (max(tally.compared - failed, 0), failed))
    return 1 if failed or tally.compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
