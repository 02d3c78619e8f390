#!/usr/bin/env python3
"""Whole-program cases of satvis.

usage: run_cases.py SATVIS CASES_DIR [CASE ...]

Every folder CASES_DIR/<name>/ is one case and must hold a case.json
(folders whose name begins with "_" hold shared fixtures instead); a case
folder without one, or a run of no case at all, fails. satvis
runs in a fresh scratch directory with the case's "orbita.dat", the case's
keystrokes on standard input (not a terminal) and standard output captured
(not a terminal, so the screen comes out as plain code page 866 bytes).
Then every file of the case's expected/ folder must exist in the scratch
directory with exactly the same bytes, and the exit status and the
messages must be as the case says.

case.json, every field optional:
  "comment":          what the case shows and how its expectations were checked
  "orbita":           the input file, relative to the case folder
                      (default: orbita.dat in the case folder; null: none at all)
  "orbita_lines":     {"55": "90.0"}: replace these lines (numbered from 1) of it
  "orbita_last_line": keep only the lines up to this one
  "orbita_bytes":     the whole input file as a string of byte values 0-255
  "orbita_kind":      "fifo" (a FIFO that no one writes), "dev_zero" (a link to
                      /dev/zero) or "directory" in place of the input file
  "close_stdout":     true: satvis starts with standard output closed (what
                      it would have written there is then not checked)
  "keys":             the keystrokes; characters are taken as code page 866
                      bytes ("\\u0000P" is the Down key, "\\r" Enter, "\\b" Backspace)
  "status":           the expected exit status (default 0)
  "stdout_contains":  texts that standard output must hold (as code page 866)
  "stdout_lacks":     texts it must not hold
  "stdout_ends_with": text that standard output must end with
  "stderr":           the exact standard error, a str (UTF-8)
  "stderr_contains":  texts that standard error must hold
  "absent":           files that must not exist afterwards
  "zone_reports":     zone tables whose zones must be numbered 1, 2, ... and
                      follow each other in time without overlap (each zone
                      found once), with at least "min_zones" of them
  "setup":            {"name": "text"}: files put into the scratch folder first
                      ("dir/" for a folder)
"""
import json
import os
import subprocess
import sys
import tempfile


def cp866(text):
    return text.encode("cp866")


def run_case(satvis, case_dir):
    with open(os.path.join(case_dir, "case.json"), encoding="utf-8") as f:
        case = json.load(f)
    failures = []
    with tempfile.TemporaryDirectory(prefix="satvis_case_") as work:
        # The input file.
        data = None
        if "orbita_kind" in case:
            pass
        elif "orbita_bytes" in case:
            data = bytes(ord(c) for c in case["orbita_bytes"])
        else:
            source = case.get("orbita", "orbita.dat")
            if source is not None:
                with open(os.path.join(case_dir, source), "rb") as f:
                    data = f.read()
        if data is not None and "orbita_lines" in case:
            lines = data.split(b"\r\n")
            for number, text in case["orbita_lines"].items():
                lines[int(number) - 1] = text.encode("ascii")
            data = b"\r\n".join(lines)
        if data is not None and "orbita_last_line" in case:
            data = b"".join(line + b"\r\n"
                            for line in data.split(b"\r\n")[:case["orbita_last_line"]])
        kind = case.get("orbita_kind")
        input_path = os.path.join(work, "orbita.dat")
        if kind == "fifo":
            os.mkfifo(input_path)
        elif kind == "dev_zero":
            os.symlink("/dev/zero", input_path)
        elif kind == "directory":
            os.mkdir(input_path)
        elif kind is not None:
            return ["unknown orbita_kind %r" % kind]
        elif data is not None:
            with open(input_path, "wb") as f:
                f.write(data)
        for name, text in case.get("setup", {}).items():
            path = os.path.join(work, name)
            if name.endswith("/"):
                os.makedirs(path, exist_ok=True)
            else:
                with open(path, "wb") as f:
                    f.write(cp866(text))

        keys = cp866(case.get("keys", ""))
        env = dict(os.environ)
        env.pop("TERM", None)
        try:
            close_stdout = case.get("close_stdout", False)
            result = subprocess.run([satvis], cwd=work, input=keys,
                                    stdout=None if close_stdout else subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=120, env=env,
                                    preexec_fn=(lambda: os.close(1)) if close_stdout else None)
        except subprocess.TimeoutExpired:
            return ["did not end within 120 s"]
        out, err = result.stdout or b"", result.stderr

        status = case.get("status", 0)
        if result.returncode != status:
            failures.append("exit status %d, expected %d; stderr: %r"
                            % (result.returncode, status, err.decode("utf-8", "replace")))
        for text in case.get("stdout_contains", []):
            if cp866(text) not in out:
                failures.append("standard output lacks %r" % text)
        for text in case.get("stdout_lacks", []):
            if cp866(text) in out:
                failures.append("standard output holds %r" % text)
        if "stdout_ends_with" in case and not out.endswith(cp866(case["stdout_ends_with"])):
            failures.append("standard output ends with %r" % out[-80:])
        if "stderr" in case and err.decode("utf-8", "replace") != case["stderr"]:
            failures.append("standard error %r, expected %r"
                            % (err.decode("utf-8", "replace"), case["stderr"]))
        for text in case.get("stderr_contains", []):
            if text not in err.decode("utf-8", "replace"):
                failures.append("standard error %r lacks %r" % (err.decode("utf-8", "replace"), text))
        for name in case.get("absent", []):
            if os.path.lexists(os.path.join(work, name)):
                failures.append("file %r exists" % name)

        for name in case.get("zone_reports", []):
            path = os.path.join(work, name)
            if not os.path.exists(path):
                failures.append("zone report %r was not written" % name)
                continue
            with open(path, "rb") as f:
                failures += check_zones(name, f.read(), case.get("min_zones", 1))

        expected_dir = os.path.join(case_dir, "expected")
        if os.path.isdir(expected_dir):
            for name in sorted(os.listdir(expected_dir)):
                with open(os.path.join(expected_dir, name), "rb") as f:
                    want = f.read()
                path = os.path.join(work, name)
                if not os.path.exists(path):
                    failures.append("report %r was not written" % name)
                    continue
                with open(path, "rb") as f:
                    got = f.read()
                if got != want:
                    failures.append("report %r differs: %s" % (name, first_difference(got, want)))
    return failures


def check_zones(name, data, min_zones):
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        return ["%s: does not end with a line end" % name]
    rows = [line.split() for line in lines[3:-1]]
    problems = []
    previous_exit = None
    for k, row in enumerate(rows):
        if len(row) != 4 or row[0] != str(k + 1).encode():
            return problems + ["%s: line %d is not zone %d: %r" % (name, k + 4, k + 1, row)]
        entry, exit_, duration = (float(x) for x in row[1:])
        if not entry < exit_:
            problems.append("%s: zone %d ends before it starts" % (name, k + 1))
        if abs(exit_ - entry - duration) > 1e-3 * max(1.0, duration):
            problems.append("%s: zone %d lasts %r, not exit - entry" % (name, k + 1, duration))
        if previous_exit is not None and not entry > previous_exit:
            problems.append("%s: zone %d starts before zone %d ends" % (name, k + 1, k))
        previous_exit = exit_
    if len(rows) < min_zones:
        problems.append("%s: %d zones, expected at least %d" % (name, len(rows), min_zones))
    return problems


def first_difference(got, want):
    got_lines, want_lines = got.split(b"\r\n"), want.split(b"\r\n")
    for k, (g, w) in enumerate(zip(got_lines, want_lines)):
        if g != w:
            return "line %d is %r, expected %r" % (k + 1, g.decode("cp866"), w.decode("cp866"))
    return "%d lines, expected %d" % (len(got_lines) - 1, len(want_lines) - 1)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    satvis, cases_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
    names = sys.argv[3:] or sorted(
        d for d in os.listdir(cases_dir)
        if os.path.isdir(os.path.join(cases_dir, d)) and not d.startswith("_"))
    if not names:
        print("no cases in %s" % cases_dir)
        return 1
    failed = 0
    for name in names:
        if not os.path.isfile(os.path.join(cases_dir, name, "case.json")):
            print("%-40s FAILED\n    no case.json in the case folder" % name)
            failed += 1
            continue
        failures = run_case(satvis, os.path.join(cases_dir, name))
        print("%-40s %s" % (name, "ok" if not failures else "FAILED"))
        for failure in failures:
            print("    " + failure)
        failed += bool(failures)
    print("%d of %d cases failed" % (failed, len(names)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
