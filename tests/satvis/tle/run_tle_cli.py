#!/usr/bin/env python3
"""Whole-program tests of satvis on published element sets (--tle).

usage: run_tle_cli.py SATVIS TLE_TESTS_DIR

Runs the built program in a scratch folder on the fixture files of this
folder and on the worked example examples/satvis/tle, and checks:
  - passes (text, CSV, JSON, both azimuth conventions) and track (text,
    CSV) give exactly the bytes of expected/ (the pass times of these
    element sets agree with Skyfield, see skyfield_passes.py), to standard
    output and through --out;
  - plot draws an SVG (and a PNG) of a pass;
  - bad input: one line on standard error naming what is wrong, the exit
    status, and no output file, temporary or final, left behind.
Prints one line per case and "N passed, N failed" at the end."""

import os
import subprocess
import sys
import tempfile

SITE = ["--site", "52,4.5,10"]
SOUTH = ["--site", "-33.9,151.2,50"]
DAY = ["--from", "2006-06-26T00:00:00Z", "--to", "2006-06-27T00:00:00Z"]


def main():
    satvis, here = sys.argv[1], os.path.abspath(sys.argv[2])
    sample = os.path.join(here, "verification-sample.tle")
    bad = os.path.join(here, "bad")
    expected = os.path.join(here, "expected")
    cbers = ["--tle", sample, "--satellite", "28057"] + SITE
    outputs = [
        ("passes text", ["passes"] + cbers + ["--min-elevation", "5"] + DAY, "cbers-passes.txt"),
        ("passes csv", ["passes"] + cbers + ["--min-elevation", "5"] + DAY + ["--format", "csv"],
         "cbers-passes.csv"),
        ("passes json", ["passes"] + cbers + ["--min-elevation", "5"] + DAY + ["--format", "json"],
         "cbers-passes.json"),
        ("passes of a deep-space set by name, azimuths north-west",
         ["passes", "--tle", sample, "--satellite", "MOLNIYA 2-14"] + SOUTH + DAY +
         ["--format", "json", "--azimuth", "north-west"], "molniya-passes-north-west.json"),
        ("passes csv, azimuths north-west: the azimuth columns say so",
         ["passes"] + cbers + ["--min-elevation", "5"] + DAY + ["--format", "csv", "--azimuth", "north-west"],
         "cbers-passes-north-west.csv"),
        ("track csv, azimuths north-west: the azimuth column says so",
         ["track"] + cbers + ["--from", "2006-06-26T10:57:00Z", "--to", "2006-06-26T11:00:00Z", "--step",
                              "60", "--format", "csv", "--azimuth", "north-west"],
         "cbers-track-north-west.csv"),
        ("a geostationary satellite never leaves view",
         ["passes", "--tle", sample, "--satellite", "24208"] + SOUTH + ["--min-elevation", "5"] + DAY,
         "italsat-passes.txt"),
        ("a pass of 27 s just 0.12 deg above the lowest elevation (set 16764)",
         ["passes", "--tle", os.path.join(here, "grazing-16764.tle"), "--satellite", "16764",
          "--site", "28.20966,24.06968,359.2", "--min-elevation", "62.7581", "--from",
          "2001-10-16T21:29:55Z", "--to", "2001-10-17T22:27:19Z"], "16764-short-pass.txt"),
        ("track csv", ["track"] + cbers + ["--from", "2006-06-26T10:57:00Z", "--to",
                                           "2006-06-26T11:13:30Z", "--step", "60", "--format", "csv"],
         "cbers-track.csv"),
        ("track text", ["track"] + cbers + ["--from", "2006-06-26T10:57:00Z", "--to",
                                            "2006-06-26T10:59:00Z", "--step", "60"],
         "cbers-track.txt"),
    ]
    # The worked example of the README, in examples/satvis/tle.
    example = os.path.normpath(os.path.join(here, "..", "..", "..", "examples", "satvis", "tle"))
    example_args = ["passes", "--tle", os.path.join(example, "cbers-2.tle"), "--satellite", "28057",
                    "--site", "52.0,4.5,10", "--min-elevation", "5"] + DAY
    outputs += [
        ("the README's worked example", example_args,
         os.path.join(example, "expected", "passes.txt")),
        ("the README's worked example as JSON", example_args + ["--format", "json"],
         os.path.join(example, "expected", "passes.json")),
    ]
    w = ["--from", "2006-06-26T00:00:00Z", "--to", "2006-06-27T00:00:00Z"]
    faults = [
        ("wrong checksum", ["passes", "--tle", os.path.join(bad, "checksum.tle"), "--satellite", "28057"]
         + SITE + w, 2, os.path.join(bad, "checksum.tle") +
         ", line 3: checksum: the line sums to 0, column 69 says 1"),
        ("truncated line", ["passes", "--tle", os.path.join(bad, "truncated.tle"), "--satellite", "28057"]
         + SITE + w, 2, os.path.join(bad, "truncated.tle") +
         ", line 3: truncated: 60 characters, an element set line has 69"),
        ("epoch out of range", ["track", "--tle", os.path.join(bad, "epoch.tle"), "--satellite", "28057"]
         + SITE + w + ["--step", "60"], 2, os.path.join(bad, "epoch.tle") +
         ", line 2: epoch day 377.78615833 is outside 1 .. 365.99999999 of 2006"),
        ("--from does not parse", ["passes"] + cbers + ["--from", "2006-06-26 00:00:00", "--to",
                                                         "2006-06-27T00:00:00Z"], 2,
         "--from: '2006-06-26 00:00:00' is not a UTC time of the form YYYY-MM-DDTHH:MM:SSZ, with "
         "an optional fraction of the second"),
        ("--to has no such day", ["passes"] + cbers + ["--from", "2006-06-26T00:00:00Z", "--to",
                                                        "2006-06-31T00:00:00Z"], 2,
         "--to: '2006-06-31T00:00:00Z' has no such day of the month"),
        ("--to before --from", ["passes"] + cbers + ["--from", "2006-06-27T00:00:00Z", "--to",
                                                      "2006-06-26T00:00:00Z"], 2,
         "--to 2006-06-26T00:00:00Z is not after --from 2006-06-27T00:00:00Z"),
        ("decay inside the window", ["passes", "--tle", os.path.join(here, "decaying.tle"),
                                     "--satellite", "29141"] + SITE +
         ["--from", "2006-06-19T00:00:00Z", "--to", "2006-06-20T00:00:00Z"], 1,
         "satellite 29141 (SL-14 DEB): the propagator fails at 2006-06-19T13:28:19Z, inside the "
         "window: satellite has decayed (error 6)"),
        ("decay inside a track", ["track", "--tle", os.path.join(here, "decaying.tle"),
                                  "--satellite", "SL-14 DEB"] + SITE +
         ["--from", "2006-06-19T13:00:00Z", "--to", "2006-06-19T14:00:00Z", "--step", "600"], 1,
         "satellite 29141 (SL-14 DEB): the propagator fails at 2006-06-19T13:30:00Z, inside the "
         "window: satellite has decayed (error 6)"),
        ("propagator fails at the epoch", ["passes", "--tle", os.path.join(bad, "fails-at-epoch.tle"),
                                           "--satellite", "33334"] + SITE + w, 1,
         "satellite 33334: the propagator fails at its epoch 2006-06-23T20:35:48Z already: "
         "perturbed eccentricity out of range (error 3)"),
        ("unknown satellite", ["passes", "--tle", sample, "--satellite", "25544"] + SITE + w, 2,
         sample + ": no satellite with the catalogue number or name \"25544\""),
        ("site out of range", ["passes", "--tle", sample, "--satellite", "28057", "--site",
                               "95,4.5,10"] + w, 2,
         "--site: latitude 95 is outside -90 .. 90 degrees"),
        ("site missing", ["passes", "--tle", sample, "--satellite", "28057"] + w, 2,
         "passes --tle: --site LAT,LON,HEIGHT_M is missing"),
        ("--orbit and --tle", ["passes", "--orbit", "orbita.dat"] + cbers + w, 2,
         "passes: give either --orbit or --tle, not both"),
        ("track without --step", ["track"] + cbers + w, 2, "track: --step S is missing"),
        ("track with a step too small for the window", ["track"] + cbers + w + ["--step", "1e-9"], 2,
         "--step 1e-09 s: the window of 86400 s would give 8.64e+13 rows; a track has at most "
         "1000000 (a larger step, or a shorter window)"),
        ("track --out ''", ["track"] + cbers + w + ["--step", "60", "--out", ""], 2,
         "--out: an empty name is not a file name (- is standard output)"),
        ("track with a step of zero", ["track"] + cbers + w + ["--step", "0"], 2,
         "--step: '0' is not a positive number of seconds"),
        ("pass that does not exist", ["plot"] + cbers + ["--min-elevation", "5"] + w +
         ["--pass", "7", "--out", "out.svg"], 2,
         "--pass 7 does not exist: satellite 28057 (CBERS 2) has 6 passes from "
         "2006-06-26T00:00:00Z to 2006-06-27T00:00:00Z"),
        ("--min-elevation out of range", ["passes"] + cbers + w + ["--min-elevation", "91"], 2,
         "--min-elevation: '91' is not an elevation of -90 to 90 deg"),
        # A window far from the set's epoch: refused by the bound of its orbit class.
        ("a near-Earth set 94 years on", ["passes"] + cbers +
         ["--from", "2100-01-01T00:00:00Z", "--to", "2100-01-02T00:00:00Z"], 1,
         "satellite 28057 (CBERS 2): the window reaches 2100-01-02T00:00:00Z, 34157.2 days after "
         "the element set's epoch 2006-06-26T18:52:04Z; a near-Earth set (period below 225 min) "
         "is propagated at most 60 days from its epoch (--any-epoch lifts this bound)"),
        ("a near-Earth set 61 days before its epoch", ["track"] + cbers +
         ["--from", "2006-04-26T18:00:00Z", "--to", "2006-06-26T00:00:00Z", "--step", "3600"], 1,
         "satellite 28057 (CBERS 2): the window reaches 2006-04-26T18:00:00Z, 61.0 days before "
         "the element set's epoch 2006-06-26T18:52:04Z; a near-Earth set (period below 225 min) "
         "is propagated at most 60 days from its epoch (--any-epoch lifts this bound)"),
        ("a deep-space set 180.7 days on", ["passes", "--tle", sample, "--satellite", "08195"] + SITE +
         ["--from", "2006-12-20T00:00:00Z", "--to", "2006-12-23T00:00:00Z"], 1,
         "satellite 8195 (MOLNIYA 2-14): the window reaches 2006-12-23T00:00:00Z, 180.7 days after "
         "the element set's epoch 2006-06-25T07:58:18Z; a deep-space set (period of 225 min or "
         "more) is propagated at most 180 days from its epoch (--any-epoch lifts this bound)"),
        # With the bound lifted, the states themselves are checked.
        ("--any-epoch in 9999", ["track"] + cbers +
         ["--from", "9999-12-30T00:00:00Z", "--to", "9999-12-31T00:00:00Z", "--step", "600",
          "--any-epoch"], 1,
         # The stale set's warning first: --any-epoch lifts the refusal only.
         "warning: satellite 28057 (CBERS 2): the element set (epoch 2006-06-26T18:52:04Z) is 2919570.21 "
         "days from the window; sets of a low orbit are stale after 7 days\nsatvis: "
         "satellite 28057 (CBERS 2): the propagator fails at 9999-12-30T00:00:00Z, inside the "
         "window: position and speed inconsistent with the set's mean motion (error 7)"),
        ("--any-epoch without --tle", ["passes", "--any-epoch"], 2,
         "passes: --satellite, --site, --sites, --min-elevation, --for, --strict, --threads, --now "
         "and --any-epoch need --tle"),
    ]
    passed, failed = 0, 0

    def report(name, problems):
        nonlocal passed, failed
        if problems:
            failed += 1
            for p in problems:
                print("FAIL %s: %s" % (name, p))
        else:
            passed += 1
            print("ok   %s" % name)

    for name, args, expected_name in outputs:
        with open(os.path.join(expected, expected_name), "rb") as f:
            want = f.read()
        problems = []
        with tempfile.TemporaryDirectory(prefix="satvis_tle_") as work:
            r = subprocess.run([satvis] + args, cwd=work, capture_output=True, timeout=120)
            if r.returncode != 0 or r.stderr:
                problems.append("status %d, stderr %r" % (r.returncode, r.stderr))
            elif r.stdout != want:
                problems.append("standard output differs from expected/" + expected_name)
            r = subprocess.run([satvis] + args + ["--out", "result"], cwd=work, capture_output=True,
                               timeout=120)
            with open(os.path.join(work, "result"), "rb") as f:
                if f.read() != want:
                    problems.append("--out file differs from expected/" + expected_name)
            if sorted(os.listdir(work)) != ["result"]:
                problems.append("files left: %s" % os.listdir(work))
        report(name, problems)

    for name, args, status, message in faults:
        problems = []
        with tempfile.TemporaryDirectory(prefix="satvis_tle_") as work:
            out = args if "--out" in args else args + ["--out", "result"]
            r = subprocess.run([satvis] + out, cwd=work, capture_output=True, timeout=120)
            if r.returncode != status:
                problems.append("status %d, expected %d" % (r.returncode, status))
            if r.stderr.decode() != "satvis: " + message + "\n":
                problems.append("stderr %r" % r.stderr.decode())
            if r.stdout:
                problems.append("standard output %r" % r.stdout[:200])
            if os.listdir(work):
                problems.append("files left: %s" % os.listdir(work))
        report(name, problems)

    # --any-epoch lifts the bound: a window 94 years on is propagated (with the
    # stale set's warning).
    problems = []
    with tempfile.TemporaryDirectory(prefix="satvis_tle_") as work:
        r = subprocess.run([satvis, "passes"] + cbers + ["--from", "2100-01-01T00:00:00Z", "--to",
                                                          "2100-01-02T00:00:00Z", "--any-epoch"],
                           cwd=work, capture_output=True, timeout=120)
        stale = (b"satvis: warning: satellite 28057 (CBERS 2): the element set (epoch 2006-06-26T18:52:04Z) "
                 b"is 34157.21 days from the window; sets of a low orbit are stale after 7 days\n")
        if r.returncode != 0 or r.stderr != stale or not r.stdout.startswith(
                b"Passes of satellite 28057 (CBERS 2) from 2100-01-01T00:00:00Z"):
            problems.append("status %d, stderr %r" % (r.returncode, r.stderr))
    report("--any-epoch lifts the bound", problems)

    for image in ("svg", "png"):
        problems = []
        with tempfile.TemporaryDirectory(prefix="satvis_tle_") as work:
            r = subprocess.run([satvis, "plot"] + cbers + ["--min-elevation", "5"] + DAY +
                               ["--pass", "2", "--out", "pass-2." + image], cwd=work,
                               capture_output=True, timeout=120)
            if r.returncode != 0:
                problems.append("status %d: %s" % (r.returncode, r.stderr))
            else:
                with open(os.path.join(work, "pass-2." + image), "rb") as f:
                    data = f.read()
                head = b"\x89PNG" if image == "png" else b"<?xml"
                if not data.startswith(head):
                    problems.append("not a %s picture" % image)
                title = "Pass 2: 2006-06-26, rise 10:59:11, highest 55.9\u00b0 at 11:05:16, set 11:11:19 UTC"
                if image == "svg" and title.encode("utf-8") not in data:
                    problems.append("the title lacks the rise, culmination and set times")
            if r.returncode == 0 and os.listdir(work) != ["pass-2." + image]:
                problems.append("files left: %s" % os.listdir(work))
        report("plot of a pass as " + image, problems)

    problems = []
    with tempfile.TemporaryDirectory(prefix="satvis_tle_") as work:
        os.mkdir(os.path.join(work, "pictures"))
        r = subprocess.run([satvis, "plot"] + cbers + ["--min-elevation", "5"] + DAY +
                           ["--all-passes", "pictures"], cwd=work, capture_output=True, timeout=120)
        if r.returncode != 0:
            problems.append("status %d: %s" % (r.returncode, r.stderr))
        names = sorted(os.listdir(os.path.join(work, "pictures")))
        if names != ["pass-%d.svg" % k for k in range(1, 7)]:
            problems.append("pictures %s" % names)
    report("plot of every pass", problems)

    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
