"""Independent two-body model of the satvis geometry, in plain double
precision, written from the physics (not from the program's formulas):
Kepler's equation solved to machine precision, the perifocal position
turned by Rz(node - w t) Rx(i) Rz(omega) into the Earth-fixed frame, the
antennas on a sphere, the local north / west / up frame with its vertical
tilted northwards, and time derivatives by central differences of the
positions. Used by check_tables.py to verify the expected report files."""

import math

MU = 396428.8125          # the model's gravitational parameter, km^3/s^2
EARTH_RADIUS = 6371.0
EARTH_RATE = 7.2722054e-5
PARALLAX_ANGLE = math.acos(0.99999952)   # near/far field switch of the differences


def read_orbita(path):
    """Values stand first on lines 4..55 at fixed line numbers."""
    with open(path, 'rb') as f:
        lines = f.read().replace(b'\r\n', b'\n').split(b'\n')

    def value(n):
        item = lines[n - 1].split()[0].split(b',')[0].decode('ascii')
        return float(item.replace('D', 'E').replace('d', 'e'))

    rad = math.radians
    return {
        'node': rad(value(4)), 'omega': rad(value(6)), 'incl': rad(value(8)),
        'e': value(10), 'tau': value(12), 'a': value(14),
        'lat': rad(value(18)), 'lon': rad(value(20)), 'radius': value(22),
        'tilt': value(24), 'b_az': rad(value(28)), 'b_el': rad(value(30)), 'b_len': value(32),
        'table_start': value(36), 'table_end': value(38), 'table_step': value(40),
        'zone_start': value(44), 'zone_end': value(46), 'zone_step': value(48),
        'probe_step': value(50), 'zone_tolerance': value(53), 'min_el': rad(value(55)),
    }


def mean_motion(o):
    return math.sqrt(MU / o['a'] ** 3)


def kepler(o, t):
    """Unreduced eccentric anomaly at time t."""
    e = o['e']
    M = mean_motion(o) * (t - o['tau'])
    E = M + e * math.sin(M)
    for _ in range(100):
        dE = (M - (E - e * math.sin(E))) / (1 - e * math.cos(E))
        E += dE
        if abs(dE) < 1e-15 * (1 + abs(E)):
            break
    return E


def rot_z(a, v):
    c, s = math.cos(a), math.sin(a)
    return (c * v[0] - s * v[1], s * v[0] + c * v[1], v[2])


def rot_x(a, v):
    c, s = math.cos(a), math.sin(a)
    return (v[0], c * v[1] - s * v[2], s * v[1] + c * v[2])


def add(u, v): return tuple(a + b for a, b in zip(u, v))
def sub(u, v): return tuple(a - b for a, b in zip(u, v))
def scale(k, v): return tuple(k * a for a in v)
def dot(u, v): return sum(a * b for a, b in zip(u, v))
def norm(v): return math.sqrt(dot(v, v))


def satellite(o, t):
    a, e = o['a'], o['e']
    E = kepler(o, t)
    p = (a * (math.cos(E) - e), a * math.sqrt(1 - e * e) * math.sin(E), 0.0)
    return rot_z(o['node'] - EARTH_RATE * t, rot_x(o['incl'], rot_z(o['omega'], p)))


def ground(lat, lon, r):
    return (r * math.cos(lat) * math.cos(lon), r * math.cos(lat) * math.sin(lon), r * math.sin(lat))


def frame(lat, lon, tilt):
    """north, west, up of the antenna, the vertical tilted north by tilt."""
    up0 = ground(lat, lon, 1.0)
    north0 = (-math.sin(lat) * math.cos(lon), -math.sin(lat) * math.sin(lon), math.cos(lat))
    west = (math.sin(lon), -math.cos(lon), 0.0)
    up = add(scale(math.cos(tilt), up0), scale(math.sin(tilt), north0))
    north = sub(scale(math.cos(tilt), north0), scale(math.sin(tilt), up0))
    return north, west, up


def sight(o, t):
    """Satellite seen from the first antenna on the sphere of radius 6371."""
    return sub(satellite(o, t), ground(o['lat'], o['lon'], EARTH_RADIUS))


def elevation(o, t, tilt):
    d = sight(o, t)
    return math.asin(dot(d, frame(o['lat'], o['lon'], tilt)[2]) / norm(d))


def azimuth(o, t, tilt):
    """From north towards west, in [0, 2 pi)."""
    d = sight(o, t)
    n, w, _ = frame(o['lat'], o['lon'], tilt)
    return math.atan2(dot(d, w), dot(d, n)) % (2 * math.pi)


def visible(o, t):
    return elevation(o, t, 0.0) >= o['min_el']


def slant_range(o, t):
    """From the antenna at its own radius."""
    return norm(sub(satellite(o, t), ground(o['lat'], o['lon'], o['radius'])))


def second_antenna(o):
    n, w, u = frame(o['lat'], o['lon'], o['tilt'])
    L, b, el = o['b_len'], o['b_az'], o['b_el']
    base = add(add(scale(L * math.cos(el) * math.cos(b), n), scale(L * math.cos(el) * math.sin(b), w)),
               scale(L * math.sin(el), u))
    return add(ground(o['lat'], o['lon'], EARTH_RADIUS), base)


def range_difference(o, t):
    s = satellite(o, t)
    return norm(sub(s, ground(o['lat'], o['lon'], EARTH_RADIUS))) - norm(sub(s, second_antenna(o)))


def far_field_difference(o, t):
    """L cos(alpha): the projection of the baseline on the line of sight."""
    d1 = sight(o, t)
    base = sub(second_antenna(o), ground(o['lat'], o['lon'], EARTH_RADIUS))
    return dot(base, d1) / norm(d1)


def parallax(o, t):
    s = satellite(o, t)
    d1 = sub(s, ground(o['lat'], o['lon'], EARTH_RADIUS))
    d2 = sub(s, second_antenna(o))
    return math.acos(min(1.0, dot(d1, d2) / (norm(d1) * norm(d2))))


def rate(f, t, h=1e-2):
    return (f(t + h) - f(t - h)) / (2 * h)


def angle_rate(f, t, h=1e-2):
    d = (f(t + h) - f(t - h)) % (2 * math.pi)
    if d > math.pi:
        d -= 2 * math.pi
    return d / (2 * h)


def crossing(above, t0, t1):
    a0 = above(t0)
    for _ in range(80):
        m = 0.5 * (t0 + t1)
        if above(m) == a0:
            t0 = m
        else:
            t1 = m
    return 0.5 * (t0 + t1)


def zones(o, start, end):
    """(entry, exit) of every zone that is in view at some time in [start, end)."""
    above = lambda t: visible(o, t)
    result = []
    t = start
    if above(t):
        back = t
        while above(back):
            back -= 1.0
        result.append([crossing(above, back, back + 1.0), None])
    while t < end or (result and result[-1][1] is None):
        if above(t) != above(t + 1.0):
            c = crossing(above, t, t + 1.0)
            if not above(t):
                if t + 1.0 >= end:
                    break
                result.append([c, None])
            else:
                result[-1][1] = c
        t += 1.0
    return result
