#!/usr/bin/python3
"""A generated catalogue of element sets of every orbit class, for the
planner benchmark: low orbits (most of a real catalogue), medium
navigation orbits, Molniya and transfer orbits, geostationary ones.

usage: catalogue.py COUNT OUT_FILE [EPOCH_YYDDD]

The sets are drawn from a fixed seed, so one COUNT gives one file; their
epochs lie within three days before EPOCH (default 26177.0, 2026-06-26).
Three-line sets with names "GEN-n CLASS"."""
import random
import sys

# class, share of the catalogue, mean motion (rev/day), eccentricity,
# inclination (deg) ranges
CLASSES = [
    ("LEO", 0.70, (11.5, 16.2), (0.0001, 0.02), (0.0, 110.0)),
    ("MEO", 0.10, (1.9, 2.3), (0.0001, 0.02), (50.0, 65.0)),
    ("MOLNIYA", 0.05, (2.0, 2.01), (0.65, 0.74), (62.0, 65.0)),
    ("GTO", 0.05, (2.2, 2.6), (0.70, 0.74), (5.0, 28.0)),
    ("GEO", 0.10, (1.0, 1.0055), (0.0001, 0.001), (0.0, 5.0)),
]


def checksum(line):
    return sum(int(c) if c.isdigit() else (1 if c == "-" else 0) for c in line[:68]) % 10


def exponent_field(value):
    """A value as the element sets write B* and the second derivative:
    sign, five digits of mantissa (0.ddddd), exponent sign and digit."""
    if value == 0.0:
        return " 00000-0"
    sign = "-" if value < 0 else " "
    v = abs(value)
    exponent = 0
    while v >= 1.0:
        v /= 10.0
        exponent += 1
    while v < 0.1:
        v *= 10.0
        exponent -= 1
    mantissa = int(round(v * 100000))
    if mantissa == 100000:
        mantissa, exponent = 10000, exponent + 1
    return "%s%05d%s%d" % (sign, mantissa, "-" if exponent < 0 else "+", abs(exponent))


def element_set(number, rng, kind, epoch):
    name, _, motion, ecc, incl = kind
    n = rng.uniform(*motion)
    # the perigee at least 200 km up: no set decays inside the day
    a = 42164.17 * (1.00273791 / n) ** (2.0 / 3.0)
    e = min(rng.uniform(*ecc), 1.0 - 6578.0 / a)
    i = rng.uniform(*incl)
    bstar = rng.uniform(1e-5, 5e-4) if name == "LEO" else rng.uniform(0.0, 1e-4)
    ndot = rng.uniform(-1e-6, 2e-5) if name == "LEO" else rng.uniform(-1e-7, 1e-7)
    year, day = divmod(epoch, 1000.0)
    day -= rng.uniform(0.0, 3.0)
    if day < 1.0:
        year, day = year - 1, day + 365.0
    line1 = "1 %05dU 26%03dA   %02d%012.8f %s%s %s %s 0  999" % (
        number, number % 1000, int(year), day,
        "-" if ndot < 0 else " ", ("%.8f" % abs(ndot))[1:], " 00000-0", exponent_field(bstar))
    line1 = line1[:68]
    line1 += str(checksum(line1))
    line2 = "2 %05d %8.4f %8.4f %07d %8.4f %8.4f %11.8f%5d" % (
        number, i, rng.uniform(0, 360), int(round(e * 1e7)), rng.uniform(0, 360), rng.uniform(0, 360),
        n, rng.randint(1, 99999))
    line2 = line2[:68]
    line2 += str(checksum(line2))
    assert len(line1) == 69 and len(line2) == 69, (line1, line2)
    return "GEN-%d %s" % (number, name), line1, line2


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    epoch = float(sys.argv[3]) if len(sys.argv) > 3 else 26177.0
    rng = random.Random(20)
    lines = []
    for k in range(count):
        # classes in their shares, interleaved so that every sample of
        # every n-th set has the same mix
        u = (k * 0.6180339887498949) % 1.0
        for kind in CLASSES:
            if u < kind[1]:
                break
            u -= kind[1]
        lines += element_set(10001 + k, rng, kind, epoch)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
