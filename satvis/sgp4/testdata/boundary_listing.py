#!/usr/bin/python3
"""Writes boundary.tle and boundary.out: element sets on both sides of the
boundary between the near-Earth (SGP4) and deep-space (SDP4) branches,
a period of 225 minutes, propagated by an independent implementation, the
pure-Python propagator of Debian's python3-sgp4 (WGS-72, the improved mode).

usage: /usr/bin/python3 boundary_listing.py   (in this folder)

The verification set has no orbit with a period between 225 and 295
minutes; these sets do: 224 min (near-Earth), 226 and 239 min (deep-space),
so that a boundary moved in either direction shows. The listing has the
layout of tcppver.out: "NUMBER xx", then minutes, TEME position (km) and
velocity (km/s), every 360 min over three days."""

from sgp4.api import Satrec, WGS72


def checksum(line):
    total = sum(int(c) if c.isdigit() else (1 if c == '-' else 0) for c in line[:68])
    return line[:68] + str(total % 10)


# catalogue number, period (min), inclination (deg), eccentricity (7 digits)
SETS = [(90224, 224.0, 30.0, '1000000'), (90226, 226.0, 63.4, '0500000'),
        (90239, 239.0, 10.0, '2000000')]

with open('boundary.tle', 'w') as tle, open('boundary.out', 'w') as out:
    for number, period, inclination, eccentricity in SETS:
        name = 'BOUNDARY %.0f MIN' % period
        line1 = checksum('1 %05dU 06001A   06177.50000000  .00000000  00000-0  10000-4 0  999'
                         % number)
        line2 = checksum('2 %05d %8.4f 120.0000 %s  45.0000 315.0000 %11.8f    10'
                         % (number, inclination, eccentricity, 1440.0 / period))
        tle.write('%s\n%s\n%s\n' % (name, line1, line2))
        satellite = Satrec.twoline2rv(line1, line2, WGS72)
        assert satellite.method == ('n' if period < 225.0 else 'd'), name
        out.write('%d xx\n' % number)
        for k in range(13):
            minutes = 360.0 * k
            error, r, v = satellite.sgp4_tsince(minutes)
            assert error == 0, (name, minutes, error)
            out.write('%17.8f %16.8f %16.8f %16.8f %12.9f %12.9f %12.9f\n'
                      % ((minutes,) + tuple(r) + tuple(v)))
