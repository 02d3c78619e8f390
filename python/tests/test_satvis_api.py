"""satlink.satvis on its own: the forms of times, sites and sources it takes,
the arrays it returns, and ValueError for arguments it cannot use."""

import datetime as dt
import threading

import numpy as np
import pytest

from conftest import SAMPLE
from satlink import SatvisError, satvis

CBERS = [
    "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
    "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550",
]


@pytest.fixture(scope="module")
def cbers():
    return satvis.element_set(*CBERS, name="CBERS 2")


@pytest.fixture(scope="module")
def delft():
    return satvis.Site(52.0, 4.5, 10.0, name="Delft")


def test_an_element_set_from_its_lines_equals_the_files(cbers):
    from_file = [s for s in satvis.read_elements(SAMPLE) if s.catalogue_number == 28057][-1]
    assert (cbers.name, cbers.catalogue_number, cbers.designator) == ("CBERS 2", 28057, "03049A")
    assert cbers.epoch == from_file.epoch == np.datetime64("2006-06-26T18:52:04.079712", "ns") or \
        abs(cbers.epoch - np.datetime64("2006-06-26T18:52:04.079712", "ns")) < np.timedelta64(1, "us")
    assert cbers.label == "satellite 28057 (CBERS 2)"


@pytest.mark.parametrize("start,end", [
    ("2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z"),
    (dt.datetime(2006, 6, 26), dt.datetime(2006, 6, 27)),
    (dt.datetime(2006, 6, 26, 2, tzinfo=dt.timezone(dt.timedelta(hours=2))),
     dt.datetime(2006, 6, 27, tzinfo=dt.timezone.utc)),
    (np.datetime64("2006-06-26"), np.datetime64("2006-06-27T00:00:00.000000000")),
    ("2006-06-26T00:00", "2006-06-27"),
    (dt.date(2006, 6, 26), dt.date(2006, 6, 27)),
])
def test_every_form_of_time_gives_the_same_passes(cbers, delft, start, end):
    reference = satvis.passes(cbers, delft, "2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z", 5)
    got = satvis.passes(cbers, delft, start, end, min_elevation=5)
    assert len(reference) == 6
    assert got.tobytes() == reference.tobytes()


def test_the_pass_array(cbers, delft):
    p = satvis.passes([cbers], [delft], "2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z", min_elevation=5)
    assert p.dtype["rise"] == np.dtype("M8[ns]") and p.dtype["max_elevation"] == np.float64
    assert list(p["number"]) == [1, 2, 3, 4, 5, 6]
    assert (p["satellite"] == 28057).all() and (p["name"] == "CBERS 2").all() and (p["site"] == "Delft").all()
    assert (p["rise"] < p["culmination"]).all() and (p["culmination"] < p["set"]).all()
    seconds = (p["set"] - p["rise"]).astype(np.int64) * 1e-9
    assert np.allclose(seconds, p["duration"], atol=1e-6)
    assert (p["max_elevation"] >= 5).all() and not p["never_leaves_view"].any()


def test_a_pass_open_at_both_ends_has_no_times_there(delft):
    geo = [s for s in satvis.read_elements(SAMPLE) if s.catalogue_number == 24208][-1]
    p = satvis.passes(geo, satvis.Site(-33.9, 151.2, 50), "2006-06-26T00:00:00Z", "2006-06-26T12:00:00Z")
    assert len(p) == 1 and p["never_leaves_view"][0]
    assert np.isnat(p["rise"][0]) and np.isnat(p["set"][0]) and np.isnan(p["rise_azimuth"][0])
    assert p["duration"][0] == pytest.approx(43200.0, abs=1e-6)


def test_the_track_array_and_its_forms_of_time(cbers, delft):
    times = np.arange(np.datetime64("2006-06-26T10:57"), np.datetime64("2006-06-26T11:13"),
                      np.timedelta64(60, "s"))
    t = satvis.track(cbers, delft, times)
    assert t.dtype.names == ("time", "azimuth", "elevation", "range", "range_rate", "visible",
                             "element_set_age_days")
    assert (t["time"] == times.astype("M8[ns]")).all()
    as_text = satvis.track(cbers, delft, [satvis.format_utc(x, 0) for x in times])
    as_datetime = satvis.track(cbers, delft, times.astype(dt.datetime))
    assert as_text.tobytes() == t.tobytes() == as_datetime.tobytes()
    # The element set's age is stated at the track's first time.
    one = satvis.track(cbers, delft, "2006-06-26T11:00:00Z")
    looks = list(t.dtype.names[:-1])
    assert all(one[name].tobytes() == t[3:4][name].tobytes() for name in looks)
    assert one["element_set_age_days"][0] == round(t["element_set_age_days"][0] + 3 / 1440, 3)
    assert (t["element_set_age_days"] == satvis.passes(cbers, delft, times[0], times[-1])
            ["element_set_age_days"][0]).all()
    assert len(satvis.track(cbers, delft, np.array([], dtype="M8[ns]"))) == 0
    radio = satvis.track(cbers, delft, times, frequency=437.8e6, subpoint=True, sunlight=True)
    assert np.allclose(radio["doppler"], -437.8e6 * radio["range_rate"] / 299792.458, rtol=1e-12)
    assert (np.abs(radio["subpoint_latitude"]) <= 90).all() and (radio["subpoint_height"] > 700).all()


def test_tracks_run_at_once_on_threads_give_the_same_values(cbers, delft):
    times = np.datetime64("2006-06-26T00:00", "ns") + np.arange(20000) * np.timedelta64(1, "s")
    reference = satvis.track(cbers, delft, times)
    results = [None] * 4

    def work(k):
        results[k] = satvis.track(cbers, delft, times)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r.tobytes() == reference.tobytes() for r in results)


BAD_ARGUMENTS = [
    ("a latitude out of range", lambda s, d: satvis.Site(95, 4.5, 10)),
    ("a longitude out of range", lambda s, d: satvis.Site(52, 400, 10)),
    ("a height out of range", lambda s, d: satvis.Site(52, 4.5, 2e5)),
    ("a latitude that is not a number", lambda s, d: satvis.Site("north", 4.5, 10)),
    ("a site name with a comma", lambda s, d: satvis.Site(52, 4.5, 10, name="a,b")),
    ("an end before the start", lambda s, d: satvis.passes(s, d, "2006-06-27T00:00:00Z", "2006-06-26T00:00:00Z")),
    ("a time that does not parse", lambda s, d: satvis.passes(s, d, "yesterday", "2006-06-26T00:00:00Z")),
    ("a time of no known type", lambda s, d: satvis.passes(s, d, 12345, "2006-06-26T00:00:00Z")),
    ("a not-a-time", lambda s, d: satvis.track(s, d, np.array(["NaT"], dtype="M8[ns]"))),
    ("a minimum elevation out of range", lambda s, d: satvis.passes(s, d, *DAYS, min_elevation=95)),
    ("a negative frequency", lambda s, d: satvis.track(s, d, DAYS[0], frequency=-1)),
    ("no sets", lambda s, d: satvis.passes([], d, *DAYS)),
    ("a source of another kind", lambda s, d: satvis.track("CBERS", d, DAYS[0])),
    ("two sites of one name", lambda s, d: satvis.passes(s, [d, satvis.Site(0, 0, 0, name="Delft")], *DAYS)),
    ("lines that do not read", lambda s, d: satvis.element_set("1 28057U", "2 28057")),
    ("a time before 1960", lambda s, d: satvis.passes(s, d, "1959-12-31T00:00:00Z", DAYS[1])),
    ("times of two dimensions", lambda s, d: satvis.track(s, d, np.zeros((2, 2), dtype="M8[ns]"))),
]
DAYS = ("2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z")


@pytest.mark.parametrize("name,call", BAD_ARGUMENTS, ids=[b[0] for b in BAD_ARGUMENTS])
def test_bad_arguments_raise_value_error(cbers, delft, name, call):
    with pytest.raises(ValueError):
        call(cbers, delft)


def test_satvis_error_is_no_value_error():
    assert not issubclass(SatvisError, ValueError)
    error = SatvisError(2, "x.tle: cannot be read")
    assert (error.status, error.message, str(error)) == (2, "x.tle: cannot be read", "x.tle: cannot be read")


def test_the_module_leaves_pythons_signal_handlers_alone(cbers, delft):
    import signal
    before = {s: signal.getsignal(s) for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGFPE)}
    satvis.passes(cbers, delft, *DAYS, min_elevation=5)
    satvis.track(cbers, delft, DAYS[0])
    assert {s: signal.getsignal(s) for s in before} == before
    assert before[signal.SIGINT] is signal.default_int_handler


def test_ctrl_c_ends_a_long_pass_search_promptly_and_the_interpreter_goes_on(cbers, delft):
    import os
    import signal
    import time
    import warnings
    sets = satvis.read_elements(SAMPLE)
    sites = [satvis.Site(lat, lon, 0) for lat in range(-60, 61, 30) for lon in range(0, 360, 90)]
    start = np.datetime64("2006-06-26T00:00", "ns")
    # Twenty sites, every set of the sample, 120 days: more than a minute of
    # search on an idle machine; Ctrl-C after 0.3 s ends it within a few
    # passes (the bound below leaves a wide margin for a loaded machine and
    # the sanitizer build).
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    began = time.monotonic()
    timer.start()
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            with pytest.raises(KeyboardInterrupt):
                satvis.passes(sets, sites, start, start + np.timedelta64(120, "D"), any_epoch=True)
    finally:
        timer.cancel()
    assert time.monotonic() - began < 20
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    assert len(satvis.passes(cbers, delft, *DAYS, min_elevation=5)) > 0


def test_pass_searches_on_several_threads_give_the_same_passes(cbers, delft):
    reference = satvis.passes(cbers, delft, *DAYS)
    results = [None] * 3

    def work(k):
        results[k] = satvis.passes(cbers, delft, *DAYS)

    threads = [threading.Thread(target=work, args=(k,)) for k in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(r.tobytes() == reference.tobytes() for r in results)


# A child interpreter that tracks a set through 4 million times, the last
# one after the satellite has decayed: run to its end, the track fails with
# SatvisError; stopped by Ctrl-C on its way, it raises KeyboardInterrupt
# from the extension's call, and the interpreter goes on to a short track.
TRACK_CHILD = r'''
import sys, traceback
import numpy as np
from satlink import SatvisError, satvis
s = satvis.element_set("1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718",
                       "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828", name="SL-14 DEB")
site = satvis.Site(52.0, 4.5, 10.0)
start = np.datetime64("2006-06-19T06:30", "ns")
times = start + (np.arange(4000000, dtype=np.int64) % 23400000) * np.timedelta64(1, "ms")
times[-1] = np.datetime64("2006-06-20T00:00", "ns")
print("ready", flush=True)
try:
    satvis.track(s, site, times)
    print("returned")
except KeyboardInterrupt as e:
    print("interrupted in: " + traceback.extract_tb(e.__traceback__)[-1].line)
except SatvisError as e:
    print("ran to the end: " + e.message)
print("after: %d rows" % len(satvis.track(s, site, times[:3])))
'''


def test_ctrl_c_ends_a_long_track_with_keyboard_interrupt_and_the_interpreter_goes_on():
    import os
    import signal
    import subprocess
    import sys
    import time
    child = subprocess.Popen([sys.executable, "-c", TRACK_CHILD], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=dict(os.environ), text=True)
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=600)
    finally:
        child.kill()
    assert (out, err, child.returncode) == (
        "interrupted in: columns = _satlink.track(source._c, site._c, ns, request)\nafter: 3 rows\n", "", 0)


def test_a_track_is_the_same_for_its_times_in_any_order(delft):
    # The track keeps one propagator over its times (the deep-space
    # integrator going on from its last time): times out of order, back and
    # forth across the epoch, give each row what the times in order give it.
    rng = np.random.default_rng(7)
    for s in satvis.read_elements(SAMPLE):
        start = s.epoch - np.timedelta64(2, "D")
        times = start + (rng.random(3000) * 5 * 86400e9).astype(np.int64) * np.timedelta64(1, "ns")
        order = np.argsort(times, kind="stable")
        shuffled = satvis.track(s, delft, times, any_epoch=True)
        ordered = satvis.track(s, delft, times[order], any_epoch=True)
        assert shuffled[order].tobytes() == ordered.tobytes(), s.label
