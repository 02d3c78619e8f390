"""Shared fixtures of the satlink tests: the built satvis program (SATVIS_BIN,
set by CTest) and the repository's fixture folders (SATLINK_SOURCE_DIR)."""

import csv
import io
import os
import subprocess

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("SATLINK_SOURCE_DIR", os.path.normpath(os.path.join(HERE, "..", "..")))
TLE_TESTS = os.path.join(SOURCE, "tests", "satvis", "tle")
SAMPLE = os.path.join(TLE_TESTS, "verification-sample.tle")
VERIFICATION = os.path.join(SOURCE, "satvis", "sgp4", "testdata", "SGP4-VER.TLE")
EXAMPLE = os.path.join(SOURCE, "examples", "satvis", "tle", "cbers-2.tle")


class Satvis:
    """Runs the built satvis program."""

    def __init__(self, path):
        self.path = path

    def run(self, args):
        return subprocess.run([self.path] + [str(a) for a in args], capture_output=True, timeout=120)

    def csv(self, args):
        """The rows of a CSV output as dicts (status 0 asserted)."""
        done = self.run(list(args) + ["--format", "csv"])
        assert done.returncode == 0, done.stderr.decode()
        return list(csv.DictReader(io.StringIO(done.stdout.decode())))

    def failure(self, args):
        """The status and the last line of standard error without "satvis: "."""
        done = self.run(args)
        lines = done.stderr.decode().splitlines()
        assert lines and lines[-1].startswith("satvis: "), done.stderr
        return done.returncode, lines[-1][len("satvis: "):]


@pytest.fixture(scope="session")
def satvis_cli():
    path = os.environ.get("SATVIS_BIN")
    if not path:
        pytest.fail("SATVIS_BIN names the built satvis program (CTest sets it)")
    return Satvis(path)
