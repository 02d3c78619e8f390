"""satlink.satvis against the satvis command line: the same passes, pass
schedules and track values to the last digit the command line prints, and
the same statuses and texts of its failures, on the shipped examples, the
test fixtures and the verification sets."""

import os

import numpy as np
import pytest

from conftest import EXAMPLE, SAMPLE, SOURCE, TLE_TESTS, VERIFICATION
from satlink import SatvisError, satvis

DAY = ("2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z")
DELFT = (52.0, 4.5, 10.0)
SYDNEY = (-33.9, 151.2, 50.0)

# The set of a leap second (2015-06-30T23:59:60Z) and that of a grazing pass
# just above the threshold, as files of their own.
LEAP_SET = ("1 90002U 99025A   15181.20000000  .00001000  00000-0  30000-4 0    16\n"
            "2 90002  98.2000  30.0000 0010000  10.0000 200.0000 14.30000000 10008\n")
GRAZING_SET = ("1 16764U 01814B   01290.62197708  .00001663  00000-0  15540-4 0  3315\n"
               "2 16764  51.6000 250.4755 0104884 313.1111 132.6684 11.94214921563044\n")


def site_text(site):
    return ",".join(format(v, ".10g") for v in site)


def when(t):
    return "" if np.isnat(t) else satvis.format_utc(t, 3)


def fixed(x, decimals):
    return "" if np.isnan(x) else "%.*f" % (decimals, x)


def pass_cells(p):
    """A pass as the command line's CSV writes it."""
    return {
        "number": str(p["number"]),
        "entry_time": when(p["rise"]), "entry_azimuth_deg": fixed(p["rise_azimuth"], 6),
        "culmination_time": when(p["culmination"]), "max_elevation_deg": fixed(p["max_elevation"], 6),
        "culmination_azimuth_deg": fixed(p["culmination_azimuth"], 6),
        "culmination_range_km": fixed(p["culmination_range"], 6),
        "exit_time": when(p["set"]), "exit_azimuth_deg": fixed(p["set_azimuth"], 6),
        "duration_s": fixed(p["duration"], 3), "never_leaves_view": "1" if p["never_leaves_view"] else "0",
        "element_set_age_days": fixed(p["element_set_age_days"], 3),
    }


def choose(path, number):
    sets = [s for s in satvis.read_elements(path) if s.catalogue_number == number]
    assert sets, number
    return sets[-1]


def write(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


PASS_CASES = [
    # (name, file, satellite, site, window, min_elevation)
    ("a low orbit", SAMPLE, 28057, DELFT, DAY, 5.0),
    ("a low orbit from the horizon", SAMPLE, 28057, SYDNEY, DAY, 0.0),
    ("a deep-space orbit", SAMPLE, 8195, SYDNEY, DAY, 0.0),
    ("a geostationary satellite never leaves view", SAMPLE, 24208, SYDNEY, DAY, 5.0),
    ("the README's worked example", EXAMPLE, 28057, DELFT, DAY, 5.0),
    ("an orbit mean-element message in JSON", os.path.join(TLE_TESTS, "omm", "sample.json"), 270001, DELFT,
     DAY, 5.0),
    ("an orbit mean-element message in XML", os.path.join(TLE_TESTS, "omm", "sample.xml"), 23599, SYDNEY,
     ("2006-06-20T00:00:00Z", "2006-06-21T12:00:00Z"), 0.0),
]


@pytest.mark.parametrize("name,path,number,site,window,min_elevation", PASS_CASES,
                         ids=[c[0] for c in PASS_CASES])
def test_passes_match_the_command_line(satvis_cli, name, path, number, site, window, min_elevation):
    expected = satvis_cli.csv(["passes", "--tle", path, "--satellite", number, "--site", site_text(site),
                               "--from", window[0], "--to", window[1], "--min-elevation", min_elevation])
    got = satvis.passes(choose(path, number), satvis.Site(*site), window[0], window[1],
                        min_elevation=min_elevation)
    assert len(expected) > 0
    assert [pass_cells(p) for p in got] == expected


def test_a_grazing_pass_just_above_the_threshold(satvis_cli, tmp_path):
    path = write(tmp_path, "grazing.tle", GRAZING_SET)
    site = (28.20966, 24.06968, 359.2)
    window = ("2001-10-16T21:29:55Z", "2001-10-17T22:27:19Z")
    expected = satvis_cli.csv(["passes", "--tle", path, "--satellite", "16764", "--site", site_text(site),
                               "--from", window[0], "--to", window[1], "--min-elevation", "62.7581"])
    got = satvis.passes(choose(path, 16764), satvis.Site(*site), *window, min_elevation=62.7581)
    assert len(expected) > 0 and [pass_cells(p) for p in got] == expected


def test_the_verification_sets_each_over_a_day_from_its_epoch(satvis_cli):
    """Every set of the verification file over two sites for the day after
    its epoch: the passes of the command line, or its failure."""
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        sets = satvis.read_elements(VERIFICATION)
    assert len(sets) >= 25
    compared = 0
    for s in sets:
        start = s.epoch.astype("datetime64[s]")
        window = (satvis.format_utc(start, 0), satvis.format_utc(start + np.timedelta64(86400, "s"), 0))
        for site in (DELFT, SYDNEY):
            args = ["passes", "--tle", VERIFICATION, "--satellite", s.catalogue_number, "--site",
                    site_text(site), "--from", window[0], "--to", window[1], "--format", "csv"]
            done = satvis_cli.run(args)
            try:
                got = satvis.passes(s, satvis.Site(*site), *window)
            except SatvisError as error:
                status, message = satvis_cli.failure(args)
                assert (error.status, error.message) == (status, message), s
                continue
            assert done.returncode == 0, (s, done.stderr)
            import csv
            import io
            expected = list(csv.DictReader(io.StringIO(done.stdout.decode())))
            assert [pass_cells(p) for p in got] == expected, s
            compared += 1
    assert compared >= 40


def test_a_schedule_of_two_satellites_over_two_sites(satvis_cli):
    sample = satvis.read_elements(SAMPLE)
    chosen = [choose(SAMPLE, 28057), choose(SAMPLE, 24208)]
    sites = [satvis.Site(*DELFT, name="Delft"), satvis.Site(*SYDNEY)]
    expected = satvis_cli.csv(["passes", "--tle", SAMPLE, "--satellite", "28057,24208", "--site",
                               "Delft=" + site_text(DELFT), "--site", site_text(SYDNEY), "--from",
                               "2006-06-26", "--for", "12h", "--min-elevation", "5"])
    got = satvis.passes(chosen, sites, "2006-06-26T00:00:00Z", "2006-06-26T12:00:00Z", min_elevation=5)
    assert len(sample) == 7 and len(got) == len(expected) > 4
    for p, row in zip(got, expected):
        cells = pass_cells(p)
        cells.update(satellite=str(p["satellite"]), satellite_name=p["name"], site=p["site"])
        assert cells == {k: row[k] for k in cells}


def track_cells(r, fields):
    cells = {"time": when(r["time"]), "azimuth_deg": fixed(r["azimuth"], 6),
             "elevation_deg": fixed(r["elevation"], 6), "range_km": fixed(r["range"], 6),
             "range_rate_km_s": fixed(r["range_rate"], 9), "visible": "1" if r["visible"] else "0",
             "element_set_age_days": fixed(r["element_set_age_days"], 3)}
    if "doppler" in fields:
        cells["doppler_hz"] = fixed(r["doppler"], 3)
    if "subpoint_latitude" in fields:
        cells.update(subpoint_latitude_deg=fixed(r["subpoint_latitude"], 6),
                     subpoint_longitude_deg=fixed(r["subpoint_longitude"], 6),
                     subpoint_height_km=fixed(r["subpoint_height"], 6))
    if "sunlit" in fields:
        cells.update(sunlit="1" if r["sunlit"] else "0", sun_elevation_deg=fixed(r["sun_elevation"], 4),
                     site_dark="1" if r["site_dark"] else "0")
    return cells


TRACK_CASES = [
    # (name, file, satellite, site, from, to, step, min_elevation, radio options, module keywords)
    ("a low orbit's pass", SAMPLE, 28057, DELFT, "2006-06-26T10:57:00Z", "2006-06-26T11:13:30Z", 60, 0.0,
     [], {}),
    ("every radio column", SAMPLE, 28057, DELFT, "2006-06-26T20:40:00Z", "2006-06-26T20:55:00Z", 30, 5.0,
     ["--frequency", "437800000", "--subpoint", "--sunlight"],
     dict(frequency=437.8e6, subpoint=True, sunlight=True)),
    ("a deep-space orbit over a day", SAMPLE, 8195, SYDNEY, "2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z",
     600, 0.0, ["--subpoint"], dict(subpoint=True)),
    ("a geostationary satellite, sunlight through the night", SAMPLE, 24208, SYDNEY,
     "2006-06-26T00:00:00Z", "2006-06-26T23:00:00Z", 900, 5.0, ["--sunlight"], dict(sunlight=True)),
    ("fractional steps", EXAMPLE, 28057, DELFT, "2006-06-26T09:20:00Z", "2006-06-26T09:21:00Z", 0.25, 0.0,
     [], {}),
]


@pytest.mark.parametrize("name,path,number,site,start,end,step,min_elevation,options,keywords", TRACK_CASES,
                         ids=[c[0] for c in TRACK_CASES])
def test_track_matches_the_command_line(satvis_cli, name, path, number, site, start, end, step,
                                        min_elevation, options, keywords):
    expected = satvis_cli.csv(["track", "--tle", path, "--satellite", number, "--site", site_text(site),
                               "--from", start, "--to", end, "--step", step, "--min-elevation",
                               min_elevation] + options)
    times = np.datetime64(start.rstrip("Z"), "ns") + \
        (np.arange(len(expected)) * step * 1e9).astype("timedelta64[ns]")
    times[-1] = np.datetime64(end.rstrip("Z"), "ns")
    got = satvis.track(choose(path, number), satvis.Site(*site), times, min_elevation=min_elevation,
                       **keywords)
    assert [track_cells(r, got.dtype.names) for r in got] == expected


def test_a_track_across_a_leap_second(satvis_cli, tmp_path):
    """The command line steps true seconds, so after 2015-06-30T23:59:60Z its
    rows fall one second earlier on the clock; the module is given the
    command line's printed times and agrees on every row but the one inside
    the leap second, which datetime64 cannot name."""
    path = write(tmp_path, "leap.tle", LEAP_SET)
    site = (-20.0, 30.0, 1500.0)
    expected = satvis_cli.csv(["track", "--tle", path, "--satellite", "90002", "--site", site_text(site),
                               "--from", "2015-06-30T22:00:00Z", "--to", "2015-07-01T02:00:00Z", "--step",
                               "15"])
    inside = [row for row in expected if ":60." in row["time"]]
    rows = [row for row in expected if ":60." not in row["time"]]
    assert len(inside) == 1 and len(rows) == len(expected) - 1 == 961
    got = satvis.track(choose(path, 90002), satvis.Site(*site), [row["time"] for row in rows])
    assert [track_cells(r, got.dtype.names) for r in got] == rows


FAILURES = [
    # (name, file, satellite, window, command)
    ("decay inside the window", os.path.join(TLE_TESTS, "decaying.tle"), 29141,
     ("2006-06-19T00:00:00Z", "2006-06-20T00:00:00Z"), "passes"),
    ("the propagator fails at the epoch", os.path.join(TLE_TESTS, "bad", "fails-at-epoch.tle"), 33334, DAY,
     "passes"),
    ("a window too far from the epoch", SAMPLE, 28057, ("2006-09-26T00:00:00Z", "2006-09-27T00:00:00Z"),
     "passes"),
    ("decay inside a track", os.path.join(TLE_TESTS, "decaying.tle"), 29141,
     ("2006-06-19T13:00:00Z", "2006-06-19T14:00:00Z"), "track"),
    ("a track too far from the epoch", SAMPLE, 28057, ("2006-09-26T00:00:00Z", "2006-09-26T01:00:00Z"), "track"),
]


@pytest.mark.parametrize("name,path,number,window,command", FAILURES, ids=[c[0] for c in FAILURES])
def test_failures_carry_the_command_lines_status_and_text(satvis_cli, name, path, number, window, command):
    args = [command, "--tle", path, "--satellite", number, "--site", site_text(DELFT), "--from", window[0],
            "--to", window[1]]
    if command == "track":
        args += ["--step", "600"]
    status, message = satvis_cli.failure(args)
    chosen = choose(path, number)
    with pytest.raises(SatvisError) as caught:
        if command == "passes":
            satvis.passes(chosen, satvis.Site(*DELFT), *window)
        else:
            times = np.arange(np.datetime64(window[0][:-1]), np.datetime64(window[1][:-1]) + 1,
                              np.timedelta64(600, "s"))
            satvis.track(chosen, satvis.Site(*DELFT), times)
    assert (caught.value.status, caught.value.message) == (status, message)


@pytest.mark.parametrize("name,path", [
    ("a wrong checksum", os.path.join(TLE_TESTS, "bad", "checksum.tle")),
    ("an epoch out of range", os.path.join(TLE_TESTS, "bad", "epoch.tle")),
    ("a file that is not there", os.path.join(TLE_TESTS, "no-such-file.tle")),
])
def test_a_file_that_does_not_read_strictly(satvis_cli, name, path):
    status, message = satvis_cli.failure(["passes", "--strict", "--tle", path, "--satellite", "28057",
                                          "--site", site_text(DELFT), "--from", DAY[0], "--to", DAY[1]])
    with pytest.raises(SatvisError) as caught:
        satvis.read_elements(path, strict=True)
    assert (caught.value.status, caught.value.message) == (status, message) == (2, message)


def test_a_damaged_set_is_left_out_with_the_command_lines_warning(satvis_cli):
    path = os.path.join(TLE_TESTS, "mixed.tle")
    done = satvis_cli.run(["passes", "--tle", path, "--satellite", "all", "--site", site_text(DELFT),
                           "--from", DAY[0], "--to", DAY[1], "--any-epoch"])
    expected = [line[len("satvis: warning: "):] for line in done.stderr.decode().splitlines()
                if line.startswith("satvis: warning: ") and "(this " in line]
    assert expected
    with pytest.warns(satvis.SatvisWarning) as caught:
        satvis.read_elements(path)
    assert [str(w.message) for w in caught] == expected


def test_a_set_that_fails_in_a_schedule_is_left_out_with_the_command_lines_warning(satvis_cli, tmp_path):
    with open(os.path.join(TLE_TESTS, "decaying.tle")) as f:
        decaying = f.read()
    with open(EXAMPLE) as f:
        cbers = f.read()
    path = write(tmp_path, "two.tle", cbers + decaying)
    window = ("2006-06-19T00:00:00Z", "2006-06-20T00:00:00Z")
    args = ["passes", "--tle", path, "--satellite", "all", "--site", site_text(DELFT), "--from", window[0],
            "--to", window[1], "--format", "csv"]
    done = satvis_cli.run(args)
    assert done.returncode == 0
    # Every warning: the stale set's, then the one left out.
    warning = [line[len("satvis: warning: "):] for line in done.stderr.decode().splitlines()
               if line.startswith("satvis: warning: ")]
    import csv
    import io
    expected = list(csv.DictReader(io.StringIO(done.stdout.decode())))
    with pytest.warns(satvis.SatvisWarning) as caught:
        got = satvis.passes(satvis.read_elements(path), satvis.Site(*DELFT), *window)
    assert [str(w.message) for w in caught] == warning and len(warning) == 2
    assert "left out" in warning[1] and "stale" in warning[0]
    assert len(got) == len(expected) > 0
    for p, row in zip(got, expected):
        cells = pass_cells(p)
        assert cells == {k: row[k] for k in cells}


def test_a_track_far_from_the_epoch_warns_or_is_refused_as_the_command_line(satvis_cli):
    chosen = choose(SAMPLE, 28057)
    for start, end, any_epoch in [("2006-07-26T00:00:00Z", "2006-07-26T01:00:00Z", False),
                                  ("2006-09-26T00:00:00Z", "2006-09-26T01:00:00Z", True)]:
        args = ["track", "--tle", SAMPLE, "--satellite", "28057", "--site", site_text(DELFT), "--from", start,
                "--to", end, "--step", "600"] + (["--any-epoch"] if any_epoch else [])
        done = satvis_cli.run(args + ["--format", "csv"])
        assert done.returncode == 0
        warned = [line[len("satvis: warning: "):] for line in done.stderr.decode().splitlines()
                  if line.startswith("satvis: warning: ")]
        import csv
        import io
        rows = list(csv.DictReader(io.StringIO(done.stdout.decode())))
        import warnings
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            got = satvis.track(chosen, satvis.Site(*DELFT), [row["time"] for row in rows], any_epoch=any_epoch)
        assert [str(w.message) for w in caught if w.category is satvis.SatvisWarning] == warned
        # any_epoch lifts the refusal only: the stale set still warns.
        assert len(warned) == 1
        assert [track_cells(r, got.dtype.names) for r in got] == rows


def radio_cells(p, event, prefix):
    """A pass's radio values at one event as the command line's CSV writes them."""
    flag = lambda name: "" if np.isnan(p[event + "sun_elevation"]) else str(int(p[event + name]))
    return {
        prefix + "doppler_hz": fixed(p[event + "doppler"], 3),
        prefix + "subpoint_latitude_deg": fixed(p[event + "subpoint_latitude"], 6),
        prefix + "subpoint_longitude_deg": fixed(p[event + "subpoint_longitude"], 6),
        prefix + "subpoint_height_km": fixed(p[event + "subpoint_height"], 6),
        prefix + "sunlit": flag("sunlit"),
        prefix + "sun_elevation_deg": fixed(p[event + "sun_elevation"], 4),
        prefix + "site_dark": flag("site_dark"),
    }


def test_passes_give_the_radio_values_of_the_command_lines_pass_list(satvis_cli):
    # The window starts inside a pass: its rise (and its values there) is missing.
    window = ("2006-06-26T07:44:00Z", "2006-06-27T00:00:00Z")
    done = satvis_cli.run(["passes", "--tle", SAMPLE, "--satellite", "28057", "--site", site_text(DELFT),
                           "--from", window[0], "--to", window[1], "--frequency", "437.8M", "--subpoint",
                           "--sunlight", "--format", "csv"])
    assert done.returncode == 0
    import csv
    import io
    rows = list(csv.DictReader(io.StringIO(done.stdout.decode())))
    got = satvis.passes(choose(SAMPLE, 28057), satvis.Site(*DELFT), *window, frequency=437.8e6, subpoint=True,
                        sunlight=True)
    assert len(got) == len(rows) > 2 and np.isnat(got[0]["rise"]) and rows[0]["entry_doppler_hz"] == ""
    for p, row in zip(got, rows):
        cells = pass_cells(p)
        for event, prefix in (("rise_", "entry_"), ("culmination_", "culmination_"), ("set_", "exit_")):
            cells.update(radio_cells(p, event, prefix))
        assert cells == {k: row[k] for k in cells}
    # Only the groups asked for, in the command line's order.
    only = satvis.passes(choose(SAMPLE, 28057), satvis.Site(*DELFT), *window, frequency=437.8e6)
    assert [n for n in only.dtype.names if "doppler" in n or "sun" in n or "subpoint" in n] == \
        ["rise_doppler", "culmination_doppler", "set_doppler"]
    with pytest.raises(ValueError, match="frequency must be positive"):
        satvis.passes(choose(SAMPLE, 28057), satvis.Site(*DELFT), *window, frequency=0)


def test_passes_refuse_an_orbit_file_naming_what_they_take():
    orbit = satvis.OrbitFile(os.path.join(SOURCE, "examples", "satvis", "orbita.dat"))
    for sources in (orbit, [choose(SAMPLE, 28057), orbit]):
        with pytest.raises(TypeError, match="takes ElementSet objects .* not an OrbitFile.*OrbitFile.passes"):
            satvis.passes(sources, satvis.Site(*DELFT), *DAY)


def test_any_epoch_lifts_the_refusal_not_the_stale_warning_as_the_command_line(satvis_cli):
    window = ("2017-06-08T18:52:04Z", "2017-06-09T18:52:04Z")
    done = satvis_cli.run(["passes", "--tle", SAMPLE, "--satellite", "28057", "--site", site_text(DELFT),
                           "--from", window[0], "--to", window[1], "--any-epoch", "--format", "csv"])
    assert done.returncode == 0
    warned = [line[len("satvis: warning: "):] for line in done.stderr.decode().splitlines()]
    assert len(warned) == 1 and "stale" in warned[0]
    with pytest.warns(satvis.SatvisWarning) as caught:
        got = satvis.passes(choose(SAMPLE, 28057), satvis.Site(*DELFT), *window, any_epoch=True)
    assert [str(w.message) for w in caught] == warned
    assert len(got) == len(done.stdout.decode().splitlines()) - 1 > 0
