#!/usr/bin/env python3
"""Whole-program tests of satvis over many satellites and sites.

usage: run_planner_cli.py SATVIS TLE_TESTS_DIR

Runs the built program in a scratch folder on the fixture files of this
folder and checks, for each case, the exit status, standard error line by
line and standard output byte for byte against expected/planner/ (or, for
the short time forms, against the one-satellite outputs of expected/):
  - passes over several satellites and sites as one schedule (text, CSV,
    JSON), the sites from --site and from a sites file; track as one long
    table; next with a countdown, "now" fixed by --now;
  - the lenient reading of a file with damaged sets and --strict;
  - now, now+1d, a date alone and --for give the bytes of the full forms;
  - stale element sets warned of; satellites the propagator cannot follow
    left out of a schedule with a warning (refused under --strict);
  - bad input: one line, status 2, no output file left behind.
Prints one line per case and "N passed, N failed" at the end."""

import os
import shutil
import subprocess
import sys
import tempfile

DELFT = ["--site", "Delft=52,4.5,10"]
SYDNEY = ["--site", "-33.9,151.2,50"]
HALF_DAY = ["--from", "2006-06-26", "--for", "12h"]


def main():
    satvis, here = sys.argv[1], os.path.abspath(sys.argv[2])
    sample = os.path.join(here, "verification-sample.tle")
    mixed = os.path.join(here, "mixed.tle")
    sites = os.path.join(here, "sites.txt")
    verification = os.path.normpath(os.path.join(here, "..", "..", "..", "satvis", "sgp4", "testdata",
                                                 "SGP4-VER.TLE"))
    expected = os.path.join(here, "expected")
    planner = os.path.join(expected, "planner")
    two = ["passes", "--tle", sample, "--satellite", "28057,24208"] + DELFT + SYDNEY + HALF_DAY + \
        ["--min-elevation", "5"]
    cbers = ["passes", "--tle", sample, "--satellite", "28057", "--site", "52,4.5,10", "--min-elevation", "5"]
    mixed_warnings = [
        "satvis: warning: %s, line 6: checksum: the line sums to 0, column 69 says 1 (this set is left out)" % mixed,
        "satvis: warning: %s, line 9: catalogue number 8195 differs from line 1's 28057 (this set is left out)" % mixed,
        "satvis: warning: %s, line 10: line 2 without its line 1 (this line is left out)" % mixed,
    ]
    verification_warnings = [
        "satvis: warning: %s, line 100: checksum: the line sums to 2, column 69 says 4 (this set is left out)" % verification,
        "satvis: warning: %s, line 103: checksum: the line sums to 6, column 69 says 9 (this set is left out)" % verification,
        "satvis: warning: %s, line 106: checksum: the line sums to 3, column 69 says 0 (this set is left out)" % verification,
    ]
    teme_stale = ("satvis: warning: satellite 5 (TEME EXAMPLE): the element set (epoch 2000-06-27T18:50:20Z) is "
                  "%s days from the window; sets of a low orbit are stale after 7 days")
    # (name, arguments, status, standard error lines, expected output file or None)
    cases = [
        ("a schedule of two satellites over two sites", two, 0, [],
         os.path.join(planner, "two-passes.txt")),
        ("the schedule as CSV", two + ["--format", "csv"], 0, [], os.path.join(planner, "two-passes.csv")),
        ("the schedule as JSON", two + ["--format", "json"], 0, [], os.path.join(planner, "two-passes.json")),
        ("the schedule as CSV, azimuths north-west: the azimuth columns say so",
         two + ["--format", "csv", "--azimuth", "north-west"], 0, [],
         os.path.join(planner, "two-passes-north-west.csv")),
        ("every sound set of a damaged file over the sites of a file",
         ["passes", "--tle", mixed, "--satellite", "all", "--sites", sites, "--from", "2006-06-26",
          "--for", "1d", "--min-elevation", "10", "--format", "csv"], 0, mixed_warnings,
         os.path.join(planner, "mixed-passes.csv")),
        ("a damaged file refused whole under --strict",
         ["passes", "--tle", mixed, "--satellite", "all", "--sites", sites, "--from", "2006-06-26",
          "--for", "1d", "--strict"], 2, [mixed_warnings[0].replace("warning: ", "").replace(" (this set is left out)", "")],
         None),
        ("a satellite of the verification file beside its damaged sets",
         ["passes", "--tle", verification, "--satellite", "28129", "--site", "52,4.5,10", "--from",
          "2006-06-26T00:00:00Z", "--to", "2006-06-26T06:00:00Z"], 0, verification_warnings,
         os.path.join(planner, "navstar-passes.txt")),
        ("the verification file under --strict",
         ["passes", "--tle", verification, "--satellite", "28129", "--site", "52,4.5,10", "--from",
          "2006-06-26", "--for", "6h", "--strict"], 2,
         [verification_warnings[0].replace("warning: ", "").replace(" (this set is left out)", "")], None),
        ("a damaged satellite asked for by name says what is wrong with it",
         ["passes", "--tle", mixed, "--satellite", "CBERS 2", "--site", "52,4.5,10", "--from", "2006-06-26",
          "--for", "1d"], 2,
         [mixed_warnings[0].replace("warning: ", "").replace(" (this set is left out)", "")], None),
        ("a date alone and --for", cbers + ["--from", "2006-06-26", "--for", "24h"], 0, [],
         os.path.join(expected, "cbers-passes.txt")),
        ("now and now+1d, now fixed", cbers + ["--now", "2006-06-26T00:00:00Z", "--from", "now", "--to", "now+1d"],
         0, [], os.path.join(expected, "cbers-passes.txt")),
        ("a track of two satellites as one table",
         ["track", "--tle", sample, "--satellite", "28057,MOLNIYA 2-14"] + DELFT + SYDNEY +
         ["--from", "2006-06-26T10:59:00Z", "--for", "2m", "--step", "60", "--format", "csv"], 0, [],
         os.path.join(planner, "two-track.csv")),
        ("the long track as CSV, azimuths north-west",
         ["track", "--tle", sample, "--satellite", "28057,MOLNIYA 2-14"] + DELFT +
         ["--from", "2006-06-26T10:59:00Z", "--for", "1m", "--step", "60", "--format", "csv",
          "--azimuth", "north-west"], 0, [],
         os.path.join(planner, "two-track-north-west.csv")),
        ("the long track as text",
         ["track", "--tle", sample, "--satellite", "28057,MOLNIYA 2-14"] + DELFT +
         ["--from", "2006-06-26T10:59:00Z", "--for", "1m", "--step", "60"], 0, [],
         os.path.join(planner, "two-track.txt")),
        ("the long track as JSON",
         ["track", "--tle", sample, "--satellite", "28057"] + DELFT + SYDNEY +
         ["--from", "2006-06-26T10:59:00Z", "--for", "1m", "--step", "60", "--format", "json"], 0, [],
         os.path.join(planner, "one-track-two-sites.json")),
        ("the next pass of every satellite",
         ["next", "--tle", sample, "--site", "52,4.5,10", "--min-elevation", "5", "--now",
          "2006-06-26T10:00:00Z"], 0,
         ["satvis: warning: satellite 5 (TEME EXAMPLE): the window reaches 2006-06-28T10:00:00Z, "
          "2191.6 days after the element set's epoch 2000-06-27T18:50:20Z; a near-Earth set (period "
          "below 225 min) is propagated at most 60 days from its epoch (--any-epoch lifts this "
          "bound); it is left out"],
         os.path.join(planner, "next.txt")),
        ("the radio columns take one satellite over one site",
         ["passes", "--tle", sample, "--satellite", "28057,6251"] + DELFT +
         ["--from", "2006-06-26T00:00:00Z", "--for", "1d", "--frequency", "437.8M"], 2,
         ["satvis: --frequency, --subpoint and --sunlight take one satellite over one site"], None),
        ("the next passes as CSV",
         ["next", "--tle", sample, "--satellite", "28057,6251,24208", "--site", "52,4.5,10",
          "--min-elevation", "5", "--now", "2006-06-26T10:00:00Z", "--for", "6h", "--format", "csv"], 0, [],
         os.path.join(planner, "next.csv")),
        ("the next passes as JSON",
         ["next", "--tle", sample, "--satellite", "28057,6251,24208", "--site", "52,4.5,10",
          "--min-elevation", "5", "--now", "2006-06-26T10:00:00Z", "--for", "6h", "--format", "json"], 0, [],
         os.path.join(planner, "next.json")),
        ("a stale element set is warned of",
         cbers + ["--from", "2006-07-10", "--for", "1h", "--format", "csv"], 0,
         ["satvis: warning: satellite 28057 (CBERS 2): the element set (epoch 2006-06-26T18:52:04Z) is 13.26 "
          "days from the window; sets of a low orbit are stale after 7 days"],
         os.path.join(planner, "stale-passes.csv")),
        # A window of 2 days across the leap second of 2015-06-30 ends at the
        # same time of day: durations run on the UTC clock.
        ("a window of two days across a leap second",
         cbers + ["--from", "2015-06-30T20:00:00Z", "--for", "2d", "--any-epoch"], 0,
         ["satvis: warning: satellite 28057 (CBERS 2): the element set (epoch 2006-06-26T18:52:04Z) is "
          "3293.05 days from the window; sets of a low orbit are stale after 7 days"],
         os.path.join(planner, "leap-second-window.txt")),
        # --any-epoch lifts the refusal of a set this far out, not the warning.
        ("a set 4000 days old is warned of under --any-epoch",
         cbers + ["--from", "2017-06-08T18:52:04Z", "--for", "1d", "--format", "csv", "--any-epoch"], 0,
         ["satvis: warning: satellite 28057 (CBERS 2): the element set (epoch 2006-06-26T18:52:04Z) is "
          "4001.00 days from the window; sets of a low orbit are stale after 7 days"],
         os.path.join(planner, "any-epoch-stale-passes.csv")),
        # A name line that is not UTF-8 (byte 0xFF): JSON gives U+FFFD in its place.
        ("a name that is not UTF-8 in JSON",
         ["passes", "--tle", os.path.join(here, "odd-name.tle"), "--satellite", "28057", "--site", "52,4.5,10",
          "--from", "2006-06-26T00:00:00Z", "--to", "2006-06-26T02:00:00Z", "--format", "json"], 0, [],
         os.path.join(planner, "odd-name-passes.json")),
        # Bad input.
        ("--to and --for", cbers + ["--from", "2006-06-26", "--to", "2006-06-27", "--for", "1d"], 2,
         ["satvis: passes: give either --to or --for, not both"], None),
        ("--for that is no duration", cbers + ["--from", "2006-06-26", "--for", "1w"], 2,
         ["satvis: --for: '1w' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number of seconds"],
         None),
        ("--now that does not parse", cbers + ["--now", "today", "--from", "now", "--for", "1d"], 2,
         ["satvis: --now: 'today' is not a UTC time of the form YYYY-MM-DDTHH:MM:SSZ, with an optional "
          "fraction of the second"], None),
        ("two sites of one name", two[:5] + DELFT + DELFT + HALF_DAY, 2,
         ["satvis: --site, --sites: two sites are named 'Delft'"], None),
        ("a sites file that does not exist", two[:5] + ["--sites", "nowhere.txt"] + HALF_DAY, 2,
         ["satvis: nowhere.txt: cannot open the sites file: No such file or directory"], None),
        ("an unknown satellite in a list", ["passes", "--tle", sample, "--satellite", "28057,25544"] + DELFT +
         HALF_DAY, 2, ["satvis: %s: no satellite with the catalogue number or name \"25544\"" % sample], None),
        ("--threads 0", two + ["--threads", "0"], 2, ["satvis: --threads: Value 0 not in range 1 to 1024"], None),
        ("--threads without --tle", ["next", "--threads", "2"], 2, ["satvis: next: --tle FILE is needed"], None),
        ("plot of several satellites", ["plot", "--tle", sample, "--satellite", "all"] + DELFT + HALF_DAY +
         ["--pass", "1"], 2,
         ["satvis: plot: several satellites or sites are drawn as one schedule chart; give --out "
          "FILE.svg|FILE.png without --pass or --all-passes"], None),
    ]
    passed, failed = 0, 0
    with tempfile.TemporaryDirectory(prefix="satvis_planner_") as scratch:
        # A catalogue with a satellite that decays inside the window.
        decaying = os.path.join(scratch, "with-decay.tle")
        with open(decaying, "w") as out:
            for name in (os.path.join(here, "decaying.tle"), sample):
                with open(name) as f:
                    out.write(f.read())
        decay_line = ("satellite 29141 (SL-14 DEB): the propagator fails at 2006-06-19T13:28:19Z, inside the "
                      "window: satellite has decayed (error 6)")
        decay = ["passes", "--tle", decaying, "--satellite", "29141,28057", "--site", "52,4.5,10", "--from",
                 "2006-06-19", "--for", "1d", "--format", "csv"]
        cases += [
            ("a satellite that decays is left out of the schedule", decay, 0,
             ["satvis: warning: satellite 28057 (CBERS 2): the element set (epoch 2006-06-26T18:52:04Z) is "
              "7.79 days from the window; sets of a low orbit are stale after 7 days",
              "satvis: warning: " + decay_line + "; it is left out"],
             os.path.join(planner, "decay-left-out.csv")),
            ("and ends the run under --strict", decay + ["--strict"], 1,
             ["satvis: warning: satellite 28057 (CBERS 2): the element set (epoch 2006-06-26T18:52:04Z) is "
              "7.79 days from the window; sets of a low orbit are stale after 7 days",
              "satvis: " + decay_line], None),
        ]
        for name, args, status, errors, expected_name in cases:
            problems = []
            if expected_name is None:
                args = args + ["--out", "result"]
            with tempfile.TemporaryDirectory(prefix="satvis_planner_") as work:
                r = subprocess.run([satvis] + args, cwd=work, capture_output=True, timeout=120)
                if r.returncode != status:
                    problems.append("status %d, expected %d" % (r.returncode, status))
                got = r.stderr.decode(errors="replace").splitlines()
                if got != errors:
                    problems.append("stderr %r" % got)
                if expected_name is None:
                    if r.stdout:
                        problems.append("standard output %r" % r.stdout[:200])
                else:
                    # A new expected file is written by hand: run with
                    # SATVIS_WRITE_EXPECTED=1, then read it through before it is kept.
                    if os.environ.get("SATVIS_WRITE_EXPECTED") and not os.path.exists(expected_name):
                        with open(expected_name, "wb") as f:
                            f.write(r.stdout)
                    with open(expected_name, "rb") as f:
                        want = f.read()
                    if r.stdout != want:
                        problems.append("standard output differs from " + os.path.relpath(expected_name, here))
                    r = subprocess.run([satvis] + args + ["--out", "result"], cwd=work, capture_output=True,
                                       timeout=120)
                    if not os.path.exists(os.path.join(work, "result")):
                        problems.append("--out wrote nothing")
                    else:
                        with open(os.path.join(work, "result"), "rb") as f:
                            if f.read() != want:
                                problems.append("--out file differs")
                if sorted(os.listdir(work)) not in ([], ["result"]) or \
                        (expected_name is None and os.listdir(work)):
                    problems.append("files left: %s" % os.listdir(work))
            if problems:
                failed += 1
                for p in problems:
                    print("FAIL %s: %s" % (name, p))
            else:
                passed += 1
                print("ok   %s" % name)
        p, f = check_inputs_never_replaced(satvis, sample, sites, scratch)
        passed, failed = passed + p, failed + f
        p, f = check_schedule_chart(satvis, sample, scratch)
        passed, failed = passed + p, failed + f
        p, f = check_same_bytes_for_any_threads(satvis, verification, sites, scratch)
        passed, failed = passed + p, failed + f
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def check_schedule_chart(satvis, sample, scratch):
    """plot of several satellites and sites draws one chart of all passes,
    with names that would be gnuplot commands, markup or a shell's words
    drawn as inert text."""
    folder = os.path.join(scratch, "chart")
    os.mkdir(folder)
    hostile = os.path.join(folder, "hostile.tle")
    with open(sample) as f:
        lines = f.read().splitlines()
    # the name line of CBERS 2 replaced by one that tries to end the data
    # block, run a command and use text markup
    k = lines.index(next(l for l in lines if l.startswith("1 28057")))
    lines[k - 1] = '"!touch p" ^{x} @EOD #'
    with open(hostile, "w") as f:
        f.write("\n".join(lines) + "\n")
    sites = os.path.join(folder, "sites.txt")
    with open(sites, "w") as f:
        f.write('A "q"\\#^{u}_@`id`;system(\'touch p\'), 52, 4.5, 10\nSydney, -33.9, 151.2, 50\n')
    problems = []
    r = subprocess.run([satvis, "plot", "--tle", hostile, "--satellite", "28057,24208", "--sites", sites,
                        "--from", "2006-06-26", "--for", "1d", "--min-elevation", "5", "--out", "chart.svg"],
                       cwd=folder, capture_output=True, timeout=120)
    chart = os.path.join(folder, "chart.svg")
    if r.returncode != 0 or r.stderr:
        problems.append("status %d, %r" % (r.returncode, r.stderr))
    elif not os.path.exists(chart):
        problems.append("no chart")
    else:
        with open(chart, "rb") as f:
            svg = f.read()
        for text in [b"24208 ITALSAT 2 / Sydney", b"28057 ?!touch p? ^{x} @EOD # / Sydney",
                     b"/ A ?q??#^{u}_@`id`;system('touch p')"]:
            if text.replace(b"'", b"&#39;") not in svg and text not in svg.replace(b"&apos;", b"'").replace(b"&#39;", b"'"):
                problems.append("the chart lacks %r" % text)
        if b"00:00 to 2006-06-27 00:00:00 UTC" not in svg:
            problems.append("the chart lacks its window")
    if os.path.exists(os.path.join(folder, "p")):
        problems.append("a name was run")
    r = subprocess.run([satvis, "plot", "--tle", sample, "--satellite", "24208", "--site", "52,4.5,10",
                        "--site", "-33.9,151.2,50", "--from", "2006-06-26", "--for", "1d", "--out", "c.png"],
                       cwd=folder, capture_output=True, timeout=120)
    with open(os.path.join(folder, "c.png"), "rb") as f:
        if r.returncode != 0 or f.read(8) != b"\x89PNG\r\n\x1a\n":
            problems.append("no PNG chart: %d %r" % (r.returncode, r.stderr))
    name = "plot of several satellites and sites: one schedule chart, names as inert text"
    if problems:
        for p in problems:
            print("FAIL %s: %s" % (name, p))
        return 0, 1
    print("ok   %s" % name)
    return 1, 0


def check_same_bytes_for_any_threads(satvis, verification, sites, scratch):
    """Every satellite of the verification file over the sites of a file:
    the same output, warnings and status for 1, 2 and 7 threads and the
    default (every core)."""
    passed, failed = 0, 0
    window = ["--from", "2006-06-26", "--for", "12h"]
    every = ["--tle", verification, "--satellite", "all", "--sites", sites]
    commands = [
        ("passes", ["passes"] + every + window + ["--min-elevation", "5"]),
        ("passes as JSON", ["passes"] + every + window + ["--format", "json"]),
        ("track", ["track"] + every + window + ["--step", "900", "--format", "csv"]),
        ("next", ["next"] + every + ["--now", "2006-06-26T06:00:00Z", "--for", "1d"]),
    ]
    for name, args in commands:
        runs = []
        for threads in (["--threads", "1"], ["--threads", "2"], ["--threads", "7"], []):
            r = subprocess.run([satvis] + args + threads, cwd=scratch, capture_output=True, timeout=300)
            runs.append((r.returncode, r.stdout, r.stderr))
        problems = []
        if runs[0][0] != 0 or len(runs[0][1]) < 1000:
            problems.append("status %d, %d bytes" % (runs[0][0], len(runs[0][1])))
        for k, label in enumerate(["2 threads", "7 threads", "the default"], 1):
            if runs[k] != runs[0]:
                problems.append("%s differ from 1 thread" % label)
        name = "the same bytes for any threads: " + name
        if problems:
            failed += 1
            for p in problems:
                print("FAIL %s: %s" % (name, p))
        else:
            passed += 1
            print("ok   %s" % name)
    return passed, failed


def check_inputs_never_replaced(satvis, sample, sites, scratch):
    """An --out that is the --tle or the --sites file of the run, by its
    name or through another link to it, is refused with status 2 and one
    line, and the input keeps its bytes."""
    passed, failed = 0, 0
    folder = os.path.join(scratch, "inputs")
    os.mkdir(folder)
    tle, site_file = os.path.join(folder, "sets.tle"), os.path.join(folder, "sites.txt")
    shutil.copy(sample, tle)
    shutil.copy(sites, site_file)
    os.link(site_file, os.path.join(folder, "other-name.txt"))
    run = ["--sites", site_file, "--from", "2006-06-26", "--for", "6h"]
    cases = [
        ("--out the --sites file", ["passes", "--tle", tle, "--satellite", "all"] + run, site_file, "--sites"),
        ("--out a hard link to the --sites file", ["track", "--tle", tle, "--satellite", "all", "--step", "600"] + run,
         os.path.join(folder, "other-name.txt"), "--sites"),
        ("--out the --tle file", ["next", "--tle", tle, "--now", "2006-06-26T00:00:00Z"] + run[:2], tle, "--tle"),
        ("--out the --tle file of one satellite",
         ["passes", "--tle", tle, "--satellite", "28057", "--site", "52,4.5,10"] + run[2:], tle, "--tle"),
    ]
    for name, args, out, option in cases:
        with open(tle, "rb") as f1, open(site_file, "rb") as f2:
            before = (f1.read(), f2.read())
        r = subprocess.run([satvis] + args + ["--out", out], cwd=folder, capture_output=True, timeout=120)
        with open(tle, "rb") as f1, open(site_file, "rb") as f2:
            after = (f1.read(), f2.read())
        input_path = tle if option == "--tle" else site_file
        want = ["satvis: --out: '%s' is the %s file %s of this run; an output never replaces an input"
                % (out, option, input_path)]
        got = r.stderr.decode(errors="replace").splitlines()
        problems = []
        if r.returncode != 2:
            problems.append("status %d, expected 2" % r.returncode)
        if got != want:
            problems.append("stderr %r" % got)
        if before != after:
            problems.append("an input was changed")
        if sorted(os.listdir(folder)) != ["other-name.txt", "sets.tle", "sites.txt"]:
            problems.append("files left: %s" % os.listdir(folder))
        if problems:
            failed += 1
            for p in problems:
                print("FAIL %s: %s" % (name, p))
        else:
            passed += 1
            print("ok   %s" % name)
    return passed, failed


if __name__ == "__main__":
    sys.exit(main())
