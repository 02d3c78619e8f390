#!/usr/bin/env python3
"""Whole-program tests of the radio columns of satvis passes and track
(--frequency, --subpoint, --sunlight, --dark-below) on an element set.

usage: run_radio_cli.py SATVIS TLE_TESTS_DIR

Checks, in a scratch folder:
  - the outputs of expected/radio-* byte for byte, to standard output and
    through --out (the values agree with Skyfield, skyfield_radio.py):
    every group in the text pass list and track, a subset of the groups in
    CSV, passes open at either end of the window (no values for the events
    they lack) in CSV and JSON;
  - the frequency with a unit (437.8M, 2.2GHz) and the options in another
    order give the same bytes;
  - bad options: one line on standard error, status 2, no output.
Prints one line per case and "N passed, N failed" at the end."""

import os
import subprocess
import sys
import tempfile

SITE = ["--site", "52,4.5,10"]
DAY = ["--from", "2006-06-26T00:00:00Z", "--to", "2006-06-27T00:00:00Z"]
OPEN = ["--from", "2006-06-26T09:25:00Z", "--to", "2006-06-26T11:02:00Z"]
EVENING = ["--from", "2006-06-26T20:40:00Z", "--to", "2006-06-26T20:50:00Z", "--step", "60"]
ALL = ["--frequency", "437.8M", "--subpoint", "--sunlight"]


def main():
    satvis, here = sys.argv[1], os.path.abspath(sys.argv[2])
    sample = os.path.join(here, "verification-sample.tle")
    expected = os.path.join(here, "expected")
    cbers = ["--tle", sample, "--satellite", "28057"] + SITE
    outputs = [
        ("passes text, every group", ["passes"] + cbers + ["--min-elevation", "5"] + DAY + ALL,
         "radio-passes.txt"),
        ("passes csv, Doppler and sunlight", ["passes"] + cbers + ["--min-elevation", "5"] + DAY +
         ["--frequency", "2.2e9", "--sunlight", "--format", "csv"], "radio-passes.csv"),
        ("the same with the frequency in GHz and the options turned round",
         ["passes"] + cbers + ["--min-elevation", "5"] + DAY +
         ["--format", "csv", "--sunlight", "--frequency", "2.2GHz"], "radio-passes.csv"),
        ("passes open at both ends, json, another darkness", ["passes"] + cbers + OPEN + ALL +
         ["--dark-below", "-12", "--format", "json"], "radio-open-passes.json"),
        ("passes open at both ends, csv", ["passes"] + cbers + OPEN + ALL + ["--format", "csv"],
         "radio-open-passes.csv"),
        ("track text, every group", ["track"] + cbers + EVENING + ALL, "radio-track.txt"),
        ("the same with the frequency in Hz", ["track"] + cbers + EVENING +
         ["--sunlight", "--subpoint", "--frequency", "437800000"], "radio-track.txt"),
        ("track csv, the sub-satellite point", ["track"] + cbers + EVENING + ["--subpoint", "--format", "csv"],
         "radio-track.csv"),
        ("track json, Doppler and sunlight", ["track"] + cbers +
         ["--from", "2006-06-26T20:40:00Z", "--to", "2006-06-26T20:43:00Z", "--step", "60",
          "--frequency", "145.8M", "--sunlight", "--format", "json"], "radio-track.json"),
    ]
    faults = [
        ("a frequency of zero", ["passes"] + cbers + DAY + ["--frequency", "0"],
         "--frequency: '0' is not a frequency above 0 and up to 1e12 Hz (such as 437.8e6 or 437.8M)"),
        ("a negative frequency", ["track"] + cbers + EVENING + ["--frequency", "-437.8M"],
         "--frequency: '-437.8M' is not a frequency above 0 and up to 1e12 Hz (such as 437.8e6 or 437.8M)"),
        ("a frequency that is no number", ["passes"] + cbers + DAY + ["--frequency", "UHF"],
         "--frequency: 'UHF' is not a frequency above 0 and up to 1e12 Hz (such as 437.8e6 or 437.8M)"),
        ("a frequency beyond radio", ["passes"] + cbers + DAY + ["--frequency", "2e12"],
         "--frequency: '2e12' is not a frequency above 0 and up to 1e12 Hz (such as 437.8e6 or 437.8M)"),
        ("a frequency that overflows", ["passes"] + cbers + DAY + ["--frequency", "1e308G"],
         "--frequency: '1e308G' is not a frequency above 0 and up to 1e12 Hz (such as 437.8e6 or 437.8M)"),
        ("--dark-below without --sunlight", ["passes"] + cbers + DAY + ["--dark-below", "-12"],
         "--dark-below needs --sunlight"),
        ("--dark-below out of range", ["track"] + cbers + EVENING + ["--sunlight", "--dark-below", "-91"],
         "--dark-below: '-91' is not an elevation of -90 to 90 deg"),
        ("the radio columns of the Kepler model", ["passes", "--subpoint"],
         "passes: --frequency, --subpoint, --sunlight and --dark-below need --tle"),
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
        with tempfile.TemporaryDirectory(prefix="satvis_radio_") as work:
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

    for name, args, message in faults:
        problems = []
        with tempfile.TemporaryDirectory(prefix="satvis_radio_") as work:
            r = subprocess.run([satvis] + args + ["--out", "result"], cwd=work, capture_output=True,
                               timeout=120)
            if r.returncode != 2:
                problems.append("status %d, expected 2" % r.returncode)
            if r.stderr.decode() != "satvis: " + message + "\n":
                problems.append("stderr %r" % r.stderr.decode())
            if r.stdout or os.listdir(work):
                problems.append("output left")
        report(name, problems)

    # The plot draws no columns: the options are not taken there.
    r = subprocess.run([satvis, "plot"] + cbers + DAY + ["--pass", "1", "--out", "p.svg", "--sunlight"],
                       capture_output=True, timeout=120)
    report("plot refuses the radio options",
           [] if r.returncode == 2 and b"--sunlight" in r.stderr else ["status %d" % r.returncode])

    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
