"""Independent check of the expected satvis reports: every row of the six
expected tables of a case is recomputed with the double-precision model of
physics.py (written from the physics, sharing no code and no formula
layout with the program) and compared within tolerances that cover the
program's single-precision storage:

  table 1  the zones are the reference zones in the same order, each entry
           and exit within zone_tolerance + 0.05 s (plus the 7 printed
           digits) of the time the elevation crosses min_elevation, the
           duration = exit - entry;
  tables 2-6  a row shows values exactly when the reference elevation (no
           tilt) is at or above min_elevation (rows within 1e-4 rad of it
           are not judged); the row times are the float running sum of the
           step;
  table 2  E equals the Kepler solution modulo 2 pi within 2e-5 rad, the
           range from the antenna at its own radius within 0.05 km, the
           radial velocity within 1e-3 km/s of the central difference;
  table 3  azimuth (from north towards west) and elevation, in the tilted
           horizon frame, within 0.005 deg;
  table 4  their rates within 1e-4 deg/s + 0.1 %;
  table 5  the exact difference of the distances to the two antennas, within
           L psi / 2 where the far-field value is used (psi below the
           parallax limit), else within 3e-7 rho + 1e-4 km (float cos psi);
  table 6  the central difference of that exact difference (of the
           far-field value L cos alpha below the parallax limit), within
           1e-5 km/s + 0.1 %.

usage: check_tables.py CASE_DIR   (exit status 0 when every row agrees)"""

import math
import os
import struct
import sys

sys.dont_write_bytecode = True   # keep the source tree clean
import physics as P  # noqa: E402

NOT_VISIBLE = 'Нет видимости!'


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def read_table(path):
    with open(path, 'rb') as f:
        data = f.read()
    assert data.endswith(b'\r\n'), path
    return data.decode('cp866').split('\r\n')[:-1]


def printed(x):
    """Resolution of a value printed with 7 significant digits."""
    return abs(x) * 1e-6 + 1e-30


class Checker:
    def __init__(self, case):
        self.case = os.path.basename(case.rstrip('/'))
        self.o = P.read_orbita(os.path.join(case, 'orbita.dat'))
        self.dir = os.path.join(case, 'expected')
        self.errors = []
        self.judged = 0

    def fail(self, table, line, text):
        self.errors.append('%s table %d line %d: %s' % (self.case, table, line, text))

    def near(self, table, line, name, got, want, tol):
        self.judged += 1
        if not abs(got - want) <= tol:
            self.fail(table, line, '%s %.9g, expected %.9g (tolerance %.3g)' % (name, got, want, tol))

    def zones(self):
        o = self.o
        lines = read_table(os.path.join(self.dir, 'table1.txt'))
        rows = [l.split() for l in lines[3:]]
        exact = P.zones(o, o['zone_start'], o['zone_end'])
        if not exact:
            if rows != [['Зон', 'видимости', 'нет!']]:
                self.fail(1, 4, 'expected no zones')
            return
        if len(rows) != len(exact):
            self.fail(1, 4, '%d zones, expected %d' % (len(rows), len(exact)))
            return
        tol = o['zone_tolerance'] + 0.05
        for k, (row, (entry, exit)) in enumerate(zip(rows, exact)):
            n, e, x, d = int(row[0]), float(row[1]), float(row[2]), float(row[3])
            if n != k + 1:
                self.fail(1, k + 4, 'zone number %d' % n)
            self.near(1, k + 4, 'entry', e, entry, tol + printed(e))
            self.near(1, k + 4, 'exit', x, exit, tol + printed(x))
            self.near(1, k + 4, 'duration', d, x - e, printed(x) + printed(e) + printed(d))

    def grid(self, table):
        o = self.o
        lines = read_table(os.path.join(self.dir, 'table%d.txt' % table))
        first = 2 if table == 4 else 1   # the long header of table 4 is followed by a blank line
        rows = lines[first:]
        start, end, step = o['table_start'], o['table_end'], o['table_step']
        n = math.trunc((end + step - start) / step)
        if len(rows) != n:
            self.fail(table, first + 1, '%d rows, expected %d' % (len(rows), n))
        t32 = f32(start)
        L = o['b_len']
        for k, text in enumerate(rows):
            line = first + 1 + k
            t = float(text.split()[0])
            self.near(table, line, 'time', t, t32, printed(t32))
            t32 = f32(t32 + f32(step))
            el0 = P.elevation(o, t, 0.0)
            shown = NOT_VISIBLE not in text
            if abs(el0 - o['min_el']) > 1e-4 and shown != (el0 >= o['min_el']):
                self.fail(table, line, 'visibility %s, elevation %.6f deg' % (shown, math.degrees(el0)))
            if not shown:
                continue
            v = [float(x) for x in text.split()[1:]]
            if table == 2:
                E = P.kepler(o, t) % (2 * math.pi)
                dE = (v[0] - E + math.pi) % (2 * math.pi) - math.pi
                self.near(table, line, 'eccentric anomaly', dE, 0.0, 2e-5)
                self.near(table, line, 'range', v[1], P.slant_range(o, t), 0.05)
                self.near(table, line, 'radial velocity', v[2],
                          P.rate(lambda x: P.slant_range(o, x), t), 1e-3)
            elif table == 3:
                az = math.degrees(P.azimuth(o, t, o['tilt']))
                daz = (v[0] - az + 180) % 360 - 180
                self.near(table, line, 'azimuth', daz, 0.0, 0.005)
                self.near(table, line, 'elevation', v[1], math.degrees(P.elevation(o, t, o['tilt'])), 0.005)
            elif table == 4:
                az_rate = math.degrees(P.angle_rate(lambda x: P.azimuth(o, x, o['tilt']), t))
                el_rate = math.degrees(P.rate(lambda x: P.elevation(o, x, o['tilt']), t))
                self.near(table, line, 'azimuth rate', v[0], az_rate, 1e-4 + 1e-3 * abs(az_rate))
                self.near(table, line, 'elevation rate', v[1], el_rate, 1e-4 + 1e-3 * abs(el_rate))
            elif table == 5:
                psi = P.parallax(o, t)
                rho = P.norm(P.sight(o, t))
                tol = L * psi / 2 if psi < 1.25 * P.PARALLAX_ANGLE else 3e-7 * rho + 1e-4
                self.near(table, line, 'range difference', v[0], P.range_difference(o, t), tol + 1e-6)
            elif table == 6:
                # below the parallax limit the program differentiates the
                # far-field value; near the limit either may be in use
                psi = P.parallax(o, t) / P.PARALLAX_ANGLE
                exact = P.rate(lambda x: P.range_difference(o, x), t)
                far = P.rate(lambda x: P.far_field_difference(o, x), t)
                want = exact if psi >= 1.25 else far if psi <= 0.75 else (
                    exact if abs(v[0] - exact) < abs(v[0] - far) else far)
                self.near(table, line, 'range-rate difference', v[0], want, 1e-5 + 1e-3 * abs(want))


def main():
    c = Checker(sys.argv[1])
    c.zones()
    for table in range(2, 7):
        c.grid(table)
    for e in c.errors:
        print(e)
    print('%s: %d values judged, %d disagree' % (c.case, c.judged, len(c.errors)))
    return 1 if c.errors else 0


if __name__ == '__main__':
    sys.exit(main())
