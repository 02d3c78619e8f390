#!/usr/bin/env python3
"""Whole-program tests of satvis on orbit mean-element messages (OMM).

usage: run_omm_cli.py SATVIS TLE_TESTS_DIR

The fixtures of omm/ (written by omm/make_omm.py with python3-sgp4's
exporter) hold the element sets of verification-sample.tle and of
omm/alpha5.tle (catalogue number 270001) in JSON, CSV and XML. Checks:
  - every set in each form gives the same passes as its element set, from
    two sites over the day of its epoch: the text pass list byte for byte,
    and the JSON with every time within 2 ms and every angle within 1e-5 deg
    (the exporter writes the epoch to the microsecond and the elements from
    their binary values, so the culmination, found to 1 ms, may move by one
    in the last digit);
  - a catalogue number of nine digits, beyond what an element set can hold;
  - the satellite chosen by name, and --out;
  - bad messages: one line on standard error naming the file, the place and
    the field, status 2, and no output file left behind;
  - a damaged record among sound ones, in each form: with several satellites
    asked for it is left out with one warning line (file, line or record,
    reason) and the others give the schedule they give without it; with
    --strict the file is refused with that line.
Prints one line per case and "N passed, N failed" at the end."""

import json
import os
import subprocess
import sys
import tempfile

SITES = ["52,4.5,10", "-33.9,151.2,50"]
FORMS = ["sample.json", "sample.csv", "sample.xml"]


def run(satvis, args, cwd=None):
    return subprocess.run([satvis] + args, capture_output=True, timeout=120, cwd=cwd)


def passes_args(tle, number, site, day):
    return ["passes", "--tle", tle, "--satellite", str(number), "--site", site, "--min-elevation", "5",
            "--from", day + "T00:00:00Z", "--to", day + "T23:59:59Z"]


def same_json(a, b):
    """The differences between two JSON pass lists beyond the tolerances."""
    problems = []
    x, y = json.loads(a), json.loads(b)
    if len(x["passes"]) != len(y["passes"]):
        return ["%d passes against %d" % (len(x["passes"]), len(y["passes"]))]
    for p, q in zip(x["passes"], y["passes"]):
        for key in p:
            u, v = p[key], q[key]
            if key.endswith("_time") and u is not None and v is not None:
                if abs(float(u[17:-1]) - float(v[17:-1])) > 0.002 or u[:17] != v[:17]:
                    problems.append("pass %d %s: %s against %s" % (p["number"], key, u, v))
            elif isinstance(u, float) and isinstance(v, float):
                if abs(u - v) > (1e-3 if key in ("culmination_range", "duration") else 1e-5):
                    problems.append("pass %d %s: %r against %r" % (p["number"], key, u, v))
            elif u != v:
                problems.append("pass %d %s: %r against %r" % (p["number"], key, u, v))
    for key in x:
        if key != "passes" and x[key] != y[key]:
            problems.append("%s: %r against %r" % (key, x[key], y[key]))
    return problems


def main():
    satvis, here = sys.argv[1], os.path.abspath(sys.argv[2])
    omm = os.path.join(here, "omm")
    sample = os.path.join(here, "verification-sample.tle")
    alpha5 = os.path.join(omm, "alpha5.tle")
    with open(os.path.join(omm, "sample.json")) as f:
        messages = json.load(f)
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

    # The same passes from each form as from the element set.
    for m in messages:
        number, day = m["NORAD_CAT_ID"], m["EPOCH"][:10]
        tle = alpha5 if number > 99999 else sample
        for form in FORMS:
            problems = []
            for site in SITES:
                args = passes_args(tle, number, site, day)
                theirs = passes_args(os.path.join(omm, form), number, site, day)
                for extra in ([], ["--format", "json"]):
                    a, b = run(satvis, args + extra), run(satvis, theirs + extra)
                    if a.returncode != 0 or b.returncode != 0:
                        problems.append("status %d and %d: %r" % (a.returncode, b.returncode, b.stderr))
                    elif not extra and a.stdout != b.stdout:
                        problems.append("from %s the text pass list differs" % site)
                    elif extra:
                        problems += ["from %s: %s" % (site, p) for p in same_json(a.stdout, b.stdout)]
            report("%s %s (%d): the passes of its element set" % (form, m["OBJECT_NAME"], number), problems)

    with tempfile.TemporaryDirectory(prefix="satvis_omm_") as work:
        # Nine digits: CBERS 2 renumbered, and chosen by number and by name.
        cbers = dict(next(m for m in messages if m["NORAD_CAT_ID"] == 28057))
        cbers["NORAD_CAT_ID"] = 987654321
        cbers["OBJECT_NAME"] = "CBERS 2 NINE DIGITS"
        big = os.path.join(work, "big.json")
        with open(big, "w") as f:
            json.dump([cbers], f)
        problems = []
        a = run(satvis, passes_args(sample, 28057, SITES[0], "2006-06-26"))
        for key in ("987654321", "CBERS 2 NINE DIGITS", "cbers 2 nine digits"):
            b = run(satvis, passes_args(big, key, SITES[0], "2006-06-26"))
            head = b"Passes of satellite 987654321 (CBERS 2 NINE DIGITS) from "
            if b.returncode != 0 or not b.stdout.startswith(head):
                problems.append("--satellite %s: status %d, %r" % (key, b.returncode, b.stdout[:80]))
            elif a.stdout.split(b"\n")[1:] != b.stdout.split(b"\n")[1:]:
                problems.append("--satellite %s: the passes differ from CBERS 2's" % key)
        report("a catalogue number of nine digits, by number and by name", problems)

        problems = []
        out = os.path.join(work, "passes.txt")
        b = run(satvis, passes_args(os.path.join(omm, "sample.xml"), 28057, SITES[0], "2006-06-26") +
                ["--out", out])
        with open(out, "rb") as f:
            if b.returncode != 0 or f.read() != a.stdout:
                problems.append("--out differs from the element set's pass list")
        os.remove(out)
        report("--out from an XML message", problems)

        # Bad messages.
        def write(name, text):
            path = os.path.join(work, name)
            with open(path, "w") as f:
                f.write(text)
            return path

        fast = dict(cbers, NORAD_CAT_ID=28057, MEAN_MOTION=25.3)  # the satellite asked for
        header = ",".join(messages[0])
        faults = [
            ("mean motion out of range", write("fast.json", json.dumps([messages[0], fast])),
             ", record 2: MEAN_MOTION 25.3 is outside 0 .. 20 revolutions a day (exclusive)"),
            ("a CSV line of too few fields", write("short.csv", header + "\nA,B,C\n"),
             ", line 2: 3 fields, the header line has %d" % len(messages[0])),
            ("a document type in XML", write("entities.xml", '<?xml version="1.0"?>\n<!DOCTYPE ndm [\n'
                                             '<!ENTITY a "aaaaaaaaaa">]>\n<ndm>&a;</ndm>\n'),
             ", line 2: a document type declaration is not accepted in an OMM file"),
            ("XML that is not well-formed", write("broken.xml", "<ndm>\n<omm>\n</ndm>\n"),
             ", line 3: not well-formed XML: mismatched tag"),
            ("SGP4-XP elements", write("xp.json", json.dumps([dict(cbers, MEAN_ELEMENT_THEORY="SGP4-XP")])),
             ", record 1: MEAN_ELEMENT_THEORY \"SGP4-XP\" is not SGP4 or SGP/SGP4: these elements are "
             "not for this propagator"),
            ("a number of ten digits", write("ten.json", json.dumps([dict(cbers, NORAD_CAT_ID=1234567890)])),
             ", record 1: NORAD_CAT_ID \"1234567890\" is not a whole number of 0 .. 999999999"),
        ]
        for name, path, message in faults:
            problems = []
            result = os.path.join(work, "result")
            r = run(satvis, passes_args(path, 28057, SITES[0], "2006-06-26") + ["--out", result])
            if r.returncode != 2:
                problems.append("status %d, expected 2" % r.returncode)
            if r.stderr.decode() != "satvis: " + path + message + "\n":
                problems.append("stderr %r" % r.stderr.decode())
            if r.stdout or os.path.exists(result) or any(n.startswith("result") for n in os.listdir(work)):
                problems.append("output left")
            report(name, problems)

        # A damaged record among sound ones: left out with a warning, or
        # with --strict the file refused.
        with open(os.path.join(omm, "sample.csv")) as f:
            csv_text = f.read()
        with open(os.path.join(omm, "sample.xml")) as f:
            xml_text = f.read()
        xml_line = xml_text[:xml_text.index("<ECCENTRICITY>0.1859667<")].count("\n") + 1
        csv_rows = csv_text.count("\n") + 1
        damaged = [
            ("json", write("damaged.json", json.dumps([dict(m, MEAN_MOTION=25.3) if k == 1 else m
                                                       for k, m in enumerate(messages)])),
             6251, ", record 2: MEAN_MOTION 25.3 is outside 0 .. 20 revolutions a day (exclusive)"),
            ("csv", write("damaged.csv", csv_text + "A,B,C\n"), None,
             ", line %d: 3 fields, the header line has %d" % (csv_rows, len(messages[0]))),
            ("xml", write("damaged.xml", xml_text.replace("<ECCENTRICITY>0.1859667<", "<ECCENTRICITY>1.5<", 1)),
             5, ", line %d: ECCENTRICITY 1.5 is outside 0 .. 1 (1 excluded)" % xml_line),
        ]
        window = ["--site", SITES[0], "--from", "2006-06-26", "--for", "1d", "--any-epoch"]
        for form, path, left_out, message in damaged:
            problems = []
            numbers = ",".join(str(m["NORAD_CAT_ID"]) for m in messages if m["NORAD_CAT_ID"] != left_out)
            sound = os.path.join(omm, "sample." + form)
            ref = run(satvis, ["passes", "--tle", sound, "--satellite", numbers] + window)
            got = run(satvis, ["passes", "--tle", path, "--satellite", "all"] + window)
            warning = ("satvis: warning: " + path + message + " (this set is left out)\n").encode()
            if got.returncode != 0 or ref.returncode != 0:
                problems.append("status %d and %d: %r" % (got.returncode, ref.returncode, got.stderr))
            if got.stderr != warning + ref.stderr:
                problems.append("stderr %r" % got.stderr)
            if got.stdout != ref.stdout.replace(sound.encode(), path.encode()):
                problems.append("the schedule differs from the one without the damaged record")
            strict = run(satvis, ["passes", "--tle", path, "--satellite", "all", "--strict"] + window)
            if strict.returncode != 2 or strict.stderr != ("satvis: " + path + message + "\n").encode() \
                    or strict.stdout:
                problems.append("--strict: status %d, %r" % (strict.returncode, strict.stderr))
            report("a damaged record in %s left out, or refused with --strict" % form, problems)

    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
