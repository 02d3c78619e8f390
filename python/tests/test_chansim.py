"""satlink.chansim: the result and table classes on the command line's own
records now; the runs, sweeps and errors through the engine's programming
interface (python/chansim_api.h) are skipped until the engine offers it."""

import importlib.util
import json
import os
import subprocess

import numpy as np
import pytest

from conftest import SOURCE
from satlink import ConfigError, RunStop, chansim

EXAMPLES = os.path.join(SOURCE, "examples")
UNCODED = os.path.join(EXAMPLES, "uncoded-gauss", "diplom.ini")
CHANSIM = os.environ.get("CHANSIM_BIN")
TIMING = ("seconds", "blocks_per_second")

needs_engine = pytest.mark.skipif(not chansim.ENGINE_AVAILABLE,
                                  reason="the chansim engine's programming interface is not there yet")


def cli(args, cwd=None):
    if not CHANSIM:
        pytest.fail("CHANSIM_BIN names the built chansim program (CTest sets it)")
    return subprocess.run([CHANSIM] + [str(a) for a in args], capture_output=True, timeout=120, cwd=cwd)


def without_timing(record):
    return {k: v for k, v in record.items() if k not in TIMING}


def test_a_result_from_the_command_lines_record():
    done = cli([UNCODED, "--format", "json"])
    assert done.returncode == 0
    record = json.loads(done.stdout)
    r = chansim.RunResult.from_record(done.stdout.decode())
    assert (r.blocks, r.symbols, r.symbol_errors, r.word_errors, r.bits, r.bit_errors) == \
        (10000, 40000, 850, 814, 40000, 850)
    assert r.word_error_rate == 0.0814 and r.interval_method == "wilson95"
    assert r.intervals["word_error_rate"] == tuple(record["word_error_rate_ci"])
    assert r.to_dict() == record and list(r.to_dict()) == list(record)
    with pytest.raises(RuntimeError):
        r.report()


def test_a_sweep_table_from_the_command_lines_csv():
    done = cli(["sweep", UNCODED, "--ebn0", "0:2:4", "--format", "csv"])
    assert done.returncode == 0
    text = done.stdout.decode()
    t = chansim.SweepTable.from_csv(text)
    assert t.to_csv() == text and len(t) == 3
    assert t.columns == text.splitlines()[0].split(",")
    assert list(t["ebn0_db"]) == [0.0, 2.0, 4.0] and t["word_errors"].dtype == np.int64
    assert t["complete"].dtype == bool and t["complete"].all()
    assert (np.diff(t["bit_error_rate"]) < 0).all()
    assert list(t["stopped_by"]) == ["blocks"] * 3


@pytest.mark.skipif(importlib.util.find_spec("matplotlib") is None, reason="matplotlib is not installed")
def test_a_sweep_table_plots_with_matplotlib():
    import matplotlib
    matplotlib.use("Agg")
    t = chansim.SweepTable.from_csv(cli(["sweep", UNCODED, "--ebn0", "0:2:4"]).stdout.decode())
    ax = t.plot()
    assert ax.get_yscale() == "log" and ax.get_xlabel() == "Eb/N0, dB"


def test_without_the_engine_a_link_says_so():
    if chansim.ENGINE_AVAILABLE:
        pytest.skip("the engine is there")
    with pytest.raises(RuntimeError, match="engine"):
        chansim.Link.from_file(UNCODED)


BAD = [
    ("a noise form that does not exist", lambda: chansim.Link.from_file(UNCODED, noise="pink")),
    ("an override of no name", lambda: chansim.Link.from_file(UNCODED, set={"": 1})),
    ("an override of a boolean", lambda: chansim.Link.from_file(UNCODED, set={"M": True})),
    ("an override that is not finite", lambda: chansim.Link.from_file(UNCODED, set={"A[151]": float("nan")})),
    ("a text that is not a str", lambda: chansim.Link.from_text(b"NS=4")),
]


@pytest.mark.parametrize("name,call", BAD, ids=[b[0] for b in BAD])
def test_bad_arguments_raise_value_error_before_the_engine(name, call):
    with pytest.raises(ValueError):
        call()


# With the engine's programming interface.

@needs_engine
@pytest.mark.parametrize("example", sorted(e for e in os.listdir(EXAMPLES)
                                            if os.path.exists(os.path.join(EXAMPLES, e, "diplom.ini"))))
@pytest.mark.parametrize("threads", [1, 3])
def test_a_run_gives_the_command_lines_report_and_record(example, threads):
    folder = os.path.join(EXAMPLES, example)
    plain = cli(["--threads", threads], cwd=folder)
    record = json.loads(cli(["--threads", threads, "--format", "json"], cwd=folder).stdout)
    r = chansim.Link.from_file(os.path.join(folder, "diplom.ini")).run(threads=threads)
    assert r.report().encode("cp866") == plain.stdout
    assert without_timing(r.to_dict()) == without_timing(record) | {"config": r.to_dict()["config"]}


@needs_engine
def test_overrides_as_the_command_lines_set():
    args = [UNCODED, "--set", "A[151]=0.7", "--set", "M=2000", "--noise", "normal", "--format", "json"]
    record = json.loads(cli(args).stdout)
    r = chansim.Link.from_file(UNCODED, set={"A[151]": 0.7, "M": 2000}, noise="normal").run()
    assert without_timing(r.to_dict()) == without_timing(record)
    with open(UNCODED) as f:
        text = f.read()
    assert chansim.Link.from_text(text, set={"A[151]": 0.7, "M": 2000}, noise="normal").run().word_errors == \
        r.word_errors


@needs_engine
def test_a_sweep_gives_the_command_lines_table():
    expected = chansim.SweepTable.from_csv(cli(["sweep", UNCODED, "--ebn0", "0:1:4", "--stop-errors", "50"])
                                           .stdout.decode())
    got = chansim.Link.from_file(UNCODED).sweep(ebn0=np.arange(0, 5), stop_errors=50)
    assert got.columns == expected.columns
    for name in expected.columns:
        if name not in TIMING:
            assert (got[name] == expected[name]).all(), name


@needs_engine
def test_a_configuration_that_does_not_check_raises_config_error(tmp_path):
    path = tmp_path / "diplom.ini"
    path.write_text("NS=0\n")
    done = cli([str(path)])
    with pytest.raises(ConfigError) as caught:
        chansim.Link.from_file(path)
    assert caught.value.status == done.returncode == 1
    assert caught.value.file == str(path) and caught.value.line >= 1


@needs_engine
def test_a_stop_raises_run_stop():
    stops = os.path.join(SOURCE, "tests", "chansim", "cases")
    case = sorted(c for c in os.listdir(stops) if c.startswith("stops-"))[0]
    folder = os.path.join(stops, case)
    with open(os.path.join(folder, "status")) as f:
        status = int(f.read())
    with pytest.raises(RunStop) as caught:
        chansim.Link.from_file(os.path.join(folder, "diplom.ini")).run()
    assert caught.value.status == status and caught.value.block >= 1 and caught.value.cause
