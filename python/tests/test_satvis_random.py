"""satlink.satvis against the satvis command line on seeded random
requests: a set of the verification sample (low, deep-space, geostationary
and decaying orbits), a site anywhere on the Earth, a window near the set's
epoch (now and then too far from it) and a threshold, for passes and for a
track at a random step; the same rows to the last printed digit, or the
same failure."""

import random
import warnings

import numpy as np
import pytest

from conftest import SAMPLE
from satlink import SatvisError, satvis
from test_satvis_against_cli import pass_cells, site_text, track_cells

SEED = 20270104
CASES = 24


def requests():
    r = random.Random(SEED)
    numbers = sorted({s.catalogue_number for s in satvis.read_elements(SAMPLE)})
    out = []
    for k in range(CASES):
        number = r.choice(numbers)
        # Values with few decimals, so that the command line reads the
        # numbers the module is given.
        site = (round(r.uniform(-85, 85), 3), round(r.uniform(-180, 180), 3), round(r.uniform(-50, 3000), 1))
        # Now and then a window far from the epoch: past the age at which a
        # set is stale (a warning), or further than its orbit class allows
        # (the command line refuses it).
        days = r.choice([30, 120]) if r.random() < 0.25 else 2
        offset_s = r.randrange(-days * 86400, days * 86400, 60)
        length_s = r.randrange(3600, 30 * 3600, 60)
        min_elevation = r.choice([0.0, 0.0, 5.0, round(r.uniform(0, 30), 2)])
        step_s = r.choice([15, 60, 137, 600])
        out.append((k, number, site, offset_s, length_s, min_elevation, step_s))
    return out


TIME_FIELDS = {"entry_time": "rise", "culmination_time": "culmination", "exit_time": "set", "time": "time"}


def assert_same_rows(got, rows, cells):
    """The module's rows as the command line prints them equal its rows,
    but for a time that lies within a nanosecond of a half millisecond:
    datetime64[ns] holds it rounded to the nanosecond, so its millisecond
    may print one apart from the command line's (which rounds its own finer
    value)."""
    assert len(got) == len(rows)
    for g, row in zip(got, rows):
        mine = cells(g)
        for column, field in TIME_FIELDS.items():
            if column in row and mine[column] != row[column]:
                ns = int(g[field].astype("int64"))
                assert abs(ns % 1000000 - 500000) <= 1, (column, mine[column], row[column])
                mine[column] = row[column]
        assert mine == row


def window(number, offset_s, length_s):
    chosen = [s for s in satvis.read_elements(SAMPLE) if s.catalogue_number == number][-1]
    start = chosen.epoch.astype("datetime64[m]") + np.timedelta64(offset_s, "s")
    end = start + np.timedelta64(length_s, "s")
    return chosen, satvis.format_utc(start, 0), satvis.format_utc(end, 0)


@pytest.mark.parametrize("k,number,site,offset_s,length_s,min_elevation,step_s", requests(),
                         ids=["request-%d" % c[0] for c in requests()])
def test_random_passes_and_tracks_match_the_command_line(satvis_cli, k, number, site, offset_s, length_s,
                                                         min_elevation, step_s):
    chosen, start, end = window(number, offset_s, length_s)
    where = ["--tle", SAMPLE, "--satellite", number, "--site", site_text(site), "--from", start, "--to", end,
             "--min-elevation", min_elevation]
    done = satvis_cli.run(["passes"] + where + ["--format", "csv"])
    if done.returncode != 0:
        status, message = satvis_cli.failure(["passes"] + where)
        with pytest.raises(SatvisError) as caught:
            satvis.passes(chosen, satvis.Site(*site), start, end, min_elevation=min_elevation)
        assert (caught.value.status, caught.value.message) == (status, message)
        return
    expected = satvis_cli.csv(["passes"] + where)
    warned = [line[len("satvis: warning: "):] for line in done.stderr.decode().splitlines()
              if line.startswith("satvis: warning: ")]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = satvis.passes(chosen, satvis.Site(*site), start, end, min_elevation=min_elevation)
    assert [str(w.message) for w in caught if w.category is satvis.SatvisWarning] == warned
    assert_same_rows(got, expected, pass_cells)
    # A track over the first two hours of the window.
    track_end = satvis.format_utc(np.datetime64(start[:-1]) + np.timedelta64(min(length_s, 7200), "s"), 0)
    track_args = ["track", "--tle", SAMPLE, "--satellite", number, "--site", site_text(site), "--from", start,
                  "--to", track_end, "--step", step_s, "--min-elevation", min_elevation, "--frequency", "145800000"]
    rows = satvis_cli.csv(track_args)
    warned = [line[len("satvis: warning: "):] for line in satvis_cli.run(track_args).stderr.decode().splitlines()
              if line.startswith("satvis: warning: ")]
    times = [row["time"] for row in rows]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        t = satvis.track(chosen, satvis.Site(*site), times, min_elevation=min_elevation, frequency=145.8e6)
    assert [str(w.message) for w in caught if w.category is satvis.SatvisWarning] == warned
    assert_same_rows(t, rows, lambda r: track_cells(r, t.dtype.names))
