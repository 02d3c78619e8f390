"""One session of both extensions, as a script uses them: a link run, a
stop, a sweep, Ctrl-C during a run, a pass list and a track. In the
sanitizer build (SATLINK_SANITIZED=1, set by CTest there) the extensions
carry AddressSanitizer and UndefinedBehaviorSanitizer, whose runtime is
preloaded into the interpreter: any fault they find ends the process, and
the whole suite with it."""

import os
import signal
import threading

import numpy as np
import pytest

from conftest import EXAMPLE, SOURCE
from satlink import RunStop, chansim, satvis

SANITIZED = os.environ.get("SATLINK_SANITIZED") == "1"
UNCODED = os.path.join(SOURCE, "examples", "uncoded-gauss", "diplom.ini")
STOP = os.path.join(SOURCE, "tests", "chansim", "cases")


@pytest.mark.skipif(not SANITIZED, reason="not the sanitizer build")
def test_the_extensions_are_the_sanitized_ones_and_the_runtime_is_loaded():
    with open("/proc/self/maps") as f:
        maps = f.read()
    assert "libasan.so" in maps and "libubsan.so" in maps
    from satlink import _chansim, _satlink
    for module in (_chansim, _satlink):
        with open(module.__file__, "rb") as f:
            assert b"__asan_report_" in f.read(), module.__file__


@pytest.mark.skipif(not chansim.ENGINE_AVAILABLE, reason="this build has no chansim extension")
def test_a_session_of_runs_stops_sweeps_ctrl_c_and_passes():
    link = chansim.Link.from_file(UNCODED, set={"M": 3000})
    r = link.run(threads=3)
    assert r.blocks == 3000 and r.report().endswith(r.report(reading=False))
    stops = sorted(c for c in os.listdir(STOP) if os.path.exists(os.path.join(STOP, c, "status"))
                   and open(os.path.join(STOP, c, "status")).read().strip() == "200")
    with pytest.raises(RunStop) as caught:
        chansim.Link.from_file(os.path.join(STOP, stops[0], "diplom.ini")).run(threads=2)
    assert caught.value.status == 200
    t = link.sweep(ebn0=[0, 3], stop_errors=20, stop_bit_errors=25, threads=2)
    assert len(t) == 2 and (t["word_errors"] >= 0).all()
    endless = chansim.Link.from_file(UNCODED, set={"M": 2000000000})
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            endless.run(threads=2)
    finally:
        timer.cancel()
    sets = satvis.read_elements(EXAMPLE)
    site = satvis.Site(52.0, 4.5, 10, name="Delft")
    p = satvis.passes(sets, site, "2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z", min_elevation=5)
    assert len(p) > 0 and (p["element_set_age_days"] == p["element_set_age_days"][0]).all()
    times = np.arange(p["rise"][0], p["set"][0], np.timedelta64(10, "s"))
    track = satvis.track(sets[0], site, times, frequency=437.8e6, subpoint=True, sunlight=True)
    assert len(track) == len(times) and track["visible"].any()
