"""satlink.satvis.OrbitFile: the orbit-file model of orbita.dat against the
satvis command line's pass list of the same file (its CSV, azimuths
clockwise from north), value for value at the float precision the list
holds, and its failures."""

import csv
import io
import os

import numpy as np
import pytest

from conftest import SOURCE
from satlink import SatvisError, satvis

EXAMPLES = os.path.join(SOURCE, "examples", "satvis")
FIELDS = [("rise", "entry_time"), ("rise_azimuth", "entry_azimuth"), ("culmination", "culmination_time"),
          ("max_elevation", "max_elevation"), ("culmination_azimuth", "culmination_azimuth"),
          ("culmination_range", "culmination_range"), ("set", "exit_time"), ("set_azimuth", "exit_azimuth"),
          ("duration", "duration")]


def cli_passes(satvis_cli, folder, window):
    done = satvis_cli.run(["passes", "--orbit", os.path.join(folder, "orbita.dat"), "--format", "csv",
                           "--azimuth", "north-east"] + window)
    assert done.returncode == 0, done.stderr
    return [{k: v for k, v in row.items() if k != 'element_set_age_days'}  # not in the arrays
             for row in csv.DictReader(io.StringIO(done.stdout.decode()))]


def as_float(text):
    return np.float32(text) if text else np.float32("nan")


@pytest.mark.parametrize("folder,window,start,end", [
    ("", [], None, None),
    ("", ["--from", "10000", "--to", "30000"], 10000, 30000),
    ("geostationary", [], None, None),
    ("molniya", [], None, None),
    ("molniya", ["--from", "20000"], 20000, None),
])
def test_passes_match_the_command_line(satvis_cli, folder, window, start, end):
    path = os.path.join(EXAMPLES, folder)
    expected = cli_passes(satvis_cli, path, window)
    got = satvis.OrbitFile(os.path.join(path, "orbita.dat")).passes(start, end)
    assert len(got) == len(expected) > 0
    for p, row in zip(got, expected):
        assert str(p["number"]) == row["number"]
        assert bool(p["never_leaves_view"]) == (row["never_leaves_view"] == "1")
        for mine, theirs in FIELDS:
            a, b = np.float32(p[mine]), as_float(row[theirs])
            assert (a == b) or (np.isnan(a) and np.isnan(b)), (mine, p[mine], row[theirs])


def test_the_track_at_the_culminations_gives_the_pass_list():
    o = satvis.OrbitFile(os.path.join(EXAMPLES, "orbita.dat"))
    p = o.passes()
    t = o.track(p["culmination"])
    assert np.allclose(t["elevation"], p["max_elevation"], atol=1e-9)
    assert np.allclose(t["azimuth"], p["culmination_azimuth"], atol=1e-9) and t["visible"].all()
    assert o.min_elevation == pytest.approx(5.0, abs=1e-5)


def test_an_orbit_file_that_does_not_read(satvis_cli, tmp_path):
    path = tmp_path / "orbita.dat"
    path.write_bytes(b"no orbit here\r\n")
    done = satvis_cli.run(["passes", "--orbit", str(path)])
    with pytest.raises(SatvisError) as caught:
        satvis.OrbitFile(path)
    assert caught.value.status == done.returncode == 2
    assert "satvis: " + caught.value.message + "\n" == done.stderr.decode()


def test_a_window_that_ends_before_it_starts():
    with pytest.raises(ValueError):
        satvis.OrbitFile(os.path.join(EXAMPLES, "orbita.dat")).passes(30000, 10000)
