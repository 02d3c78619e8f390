"""satlink.chansim against the chansim program on seeded random
configurations: those of the program's cross-check (every selector value of
every model family, interference components on and off, reserved and
invalid selector values, edge and overflowing values, malformed records),
each run through the module and through the program, with the counts,
rates, report bytes, records, sweep tables, errors and stops compared
exactly."""

import json
import os
import subprocess
import sys

import numpy as np
import pytest

from conftest import SOURCE
from satlink import ConfigError, RunStop, chansim
from test_chansim import CHANSIM, assert_plain_report, needs_engine, without_timing

sys.path.insert(0, os.path.join(SOURCE, "tests", "chansim", "crosscheck"))
import gen_configs  # noqa: E402

FIRST_SEED = 20270104
PER_MODE = 12
# The cross-check's usual mix and each of its kinds: the reader's records,
# soft decisions, wide ranges (overflows, divisions by zero, logarithms of
# nothing) and edge values.
MODES = (None, "reader", "soft", "wide", "edge")
CONFIGURATIONS = [(mode, seed) for mode in MODES for seed in range(FIRST_SEED, FIRST_SEED + PER_MODE)]


def program(folder, args=()):
    return subprocess.run([CHANSIM] + [str(a) for a in args], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=120)


def stop_lines(stderr):
    return [line for line in stderr.decode("cp866").splitlines() if line.startswith("chansim: ")
            and "(status " in line]


@needs_engine
@pytest.mark.parametrize("mode,seed", CONFIGURATIONS, ids=["%s-%d" % (m or "mix", s) for m, s in CONFIGURATIONS])
def test_a_random_configuration_runs_as_the_program_runs_it(tmp_path, mode, seed):
    text = gen_configs.gen(seed, mode)
    (tmp_path / "diplom.ini").write_bytes(text.encode("cp866"))
    threads = 1 + seed % 4
    plain = program(tmp_path)
    try:
        r = chansim.Link.from_file(str(tmp_path / "diplom.ini")).run(threads=threads)
    except ConfigError as error:
        # A record that does not read, a code that does not check, a
        # selector value outside its model's list: the console's message.
        assert plain.returncode == error.status == 1
        assert error.message.encode("cp866") in plain.stdout
        return
    except RunStop as error:
        assert plain.returncode == error.status
        # The stop line of a run of the configuration by name (the plain run
        # keeps the bare line of a missing file and of the code checks).
        named = program(tmp_path, ["--threads", threads, "diplom.ini"])
        assert named.returncode == error.status
        assert stop_lines(named.stderr) == ["chansim: " + error.message]
        return
    assert plain.returncode == 0, plain.stderr
    assert_plain_report(r, plain.stdout)
    record = program(tmp_path, ["--threads", threads, "--format", "json"])
    assert record.returncode == 0
    expected = json.loads(record.stdout)
    got = r.to_dict()
    assert without_timing(got) == without_timing(expected) | {"config": got["config"]}
    assert [getattr(r, name) for name in chansim.COUNTS] == [expected[name] for name in chansim.COUNTS]
    # A sweep of the seed over the configured blocks: the program's table.
    table = program(tmp_path, ["sweep", "diplom.ini", "--param", "IX", "--values", "3,11", "--threads", threads,
                               "--format", "csv"])
    assert table.returncode == 0, table.stderr
    want = chansim.SweepTable.from_csv(table.stdout.decode())
    t = chansim.Link.from_file(str(tmp_path / "diplom.ini")).sweep(param="IX", values=[3, 11], stop_errors=None,
                                                                  threads=threads)
    assert t.columns == want.columns
    for column in t.columns:
        if column not in ("seconds", "blocks_per_second", "command_line", "config"):
            assert t[column].tolist() == want[column].tolist() or \
                (t[column].dtype.kind == "f" and np.array_equal(t[column], want[column], equal_nan=True)), column


def test_the_configurations_reach_every_outcome():
    """The seeds give runs that end, configurations that do not read or
    check, and stops of the reading and of the run (checked on the
    program, so that the comparisons above cover them all)."""
    if not CHANSIM:
        pytest.fail("CHANSIM_BIN names the built chansim program (CTest sets it)")
    import tempfile
    statuses = set()
    with tempfile.TemporaryDirectory() as folder:
        for mode, seed in CONFIGURATIONS:
            with open(os.path.join(folder, "diplom.ini"), "wb") as f:
                f.write(gen_configs.gen(seed, mode).encode("cp866"))
            statuses.add(program(folder).returncode)
    assert {0, 1, 200, 205, 207} <= statuses
