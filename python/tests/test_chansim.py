"""satlink.chansim against the chansim program: the result and table classes
on the command line's own records, and runs of the engine (counts, report
bytes, records, errors and stops) compared with the program on the shipped
examples and the fixture cases."""

import importlib.util
import json
import os
import signal
import subprocess
import threading

import numpy as np
import pytest

from conftest import SOURCE
from satlink import ConfigError, RunStop, chansim

EXAMPLES = os.path.join(SOURCE, "examples")
UNCODED = os.path.join(EXAMPLES, "uncoded-gauss", "diplom.ini")
CHANSIM = os.environ.get("CHANSIM_BIN")
TIMING = ("seconds", "blocks_per_second")

CASES = os.path.join(SOURCE, "tests", "chansim", "cases")
# What differs between the module's record and the program's: the time, and
# the command line the program adds.
UNCOMPARED = TIMING + ("command_line",)

needs_engine = pytest.mark.skipif(not chansim.ENGINE_AVAILABLE,
                                  reason="this build has no chansim extension")


def cli(args, cwd=None):
    if not CHANSIM:
        pytest.fail("CHANSIM_BIN names the built chansim program (CTest sets it)")
    return subprocess.run([CHANSIM] + [str(a) for a in args], capture_output=True, timeout=120, cwd=cwd)


def without_timing(record):
    return {k: v for k, v in record.items() if k not in UNCOMPARED}


def case_status(case):
    with open(os.path.join(CASES, case, "status")) as f:
        return int(f.read())


def cases(prefix, statuses):
    return sorted(c for c in os.listdir(CASES)
                  if c.startswith(prefix) and os.path.exists(os.path.join(CASES, c, "diplom.ini"))
                  and case_status(c) in statuses)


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


@needs_engine
@pytest.mark.parametrize("name", ["unknown", "a[151]", "SEED", "noise deviation"])
def test_an_override_of_a_name_the_reader_ignores_is_refused_as_set_refuses_it(name):
    done = cli([UNCODED, "--set", name + "=1"])
    assert done.returncode == 2
    line = done.stderr.decode().strip()
    with pytest.raises(ValueError) as caught:
        chansim.Link.from_file(UNCODED, set={name: 1})
    assert "chansim: --" + str(caught.value) == line


# Runs of the engine.

EXAMPLE_NAMES = sorted(e for e in os.listdir(EXAMPLES) if os.path.exists(os.path.join(EXAMPLES, e, "diplom.ini")))


@needs_engine
@pytest.mark.parametrize("example", EXAMPLE_NAMES)
@pytest.mark.parametrize("threads", [1, 3])
def test_a_run_gives_the_command_lines_report_and_record(example, threads):
    folder = os.path.join(EXAMPLES, example)
    plain = cli(["--threads", threads], cwd=folder)
    quiet = cli(["--threads", threads, "--quiet"], cwd=folder)
    done = cli(["--threads", threads, "--format", "json"], cwd=folder)
    assert plain.returncode == quiet.returncode == done.returncode == 0
    record = json.loads(done.stdout)
    r = chansim.Link.from_file(os.path.join(folder, "diplom.ini")).run(threads=threads)
    # The whole plain run: its reading line (carriage returns, no line
    # break), then the report; reading=False from the report's line break.
    assert r.report().encode("cp866") == plain.stdout
    report = r.report(reading=False).encode("cp866")
    assert plain.stdout.endswith(report) and b"\n" not in plain.stdout[:-len(report)]
    assert r.report(quiet=True).encode("cp866") == quiet.stdout
    assert without_timing(r.to_dict()) == without_timing(record) | {"config": r.to_dict()["config"]}
    assert list(r.to_dict()) == list(record)
    assert [getattr(r, name) for name in chansim.COUNTS] == [record[name] for name in chansim.COUNTS]
    assert all(type(getattr(r, name)) is int for name in chansim.COUNTS)
    assert r.complete and r.seconds >= 0


def placeholder_cases():
    found = []
    for case in cases("", {0}):
        with open(os.path.join(CASES, case, "expected"), "rb") as f:
            if b"Procedure " in f.read():
                found.append(case)
    return found


@needs_engine
@pytest.mark.parametrize("case", placeholder_cases())
def test_a_run_that_reaches_reserved_models_reports_their_lines(case):
    folder = os.path.join(CASES, case)
    plain = cli(["--threads", 1], cwd=folder)
    assert plain.returncode == 0
    r = chansim.Link.from_file(os.path.join(folder, "diplom.ini")).run(threads=3)
    assert_plain_report(r, plain.stdout)


# The reading line's last words, after which the run's own lines follow.
ALL_READ = "Значения всех параметров были считаны успешно!".encode("cp866")


def assert_plain_report(r, stdout):
    """The run's report() against the plain run's standard output: the same
    bytes, unless the run wrote model lines that the module does not keep in
    order (several reserved models, announcements of a signal type)."""
    got = r.report().encode("cp866")
    report = r.report(reading=False).encode("cp866")
    announced = b" K= " in stdout
    if len(r.to_dict()["placeholders"]) <= 1 and not announced:
        assert got == stdout
        return
    # The reading and the report are the same bytes; the reserved models'
    # lines are there, grouped by model.
    reading = got[:got.index(ALL_READ) + len(ALL_READ)]
    assert stdout.startswith(reading) and stdout.endswith(report)

    def model_lines(text):
        return sorted(line for line in text[len(reading):len(text) - len(report)].split(b"\n")
                      if line.startswith(b"Procedure"))
    assert model_lines(got) == model_lines(stdout)


@needs_engine
@pytest.mark.parametrize("set_records", [[], ["M=700", "A[151]=0.8", "noise_deviation=0.6"]])
def test_the_reading_line_shows_the_records_of_a_text_and_of_the_overrides(tmp_path, set_records):
    with open(UNCODED, "rb") as f:
        text = f.read()
    (tmp_path / "diplom.ini").write_bytes(text)
    args = [a for record in set_records for a in ("--set", record)]
    plain = cli([tmp_path / "diplom.ini"] + args)
    assert plain.returncode == 0, plain.stderr
    overrides = dict(record.split("=") for record in set_records)
    r = chansim.Link.from_text(text.decode("cp866"), set=overrides).run(threads=2)
    assert r.report().encode("cp866") == plain.stdout
    # The override of a named entry shows on the screen as its slot.
    assert r.report().count(b"A[151]".decode()) == text.count(b"A[151]") + 2 * bool(set_records)


@needs_engine
def test_a_link_without_information_bits_has_no_bit_error_rate():
    # A symbol source counts no information bits: the record's rate is null.
    folder = os.path.join(CASES, "coding-correlation-symbol-source")
    record = json.loads(cli(["--format", "json"], cwd=folder).stdout)
    r = chansim.Link.from_file(os.path.join(folder, "diplom.ini")).run()
    assert record["bits"] == r.bits == 0 and record["bit_error_rate"] is None
    assert np.isnan(r.bit_error_rate) and all(np.isnan(r.intervals["bit_error_rate"]))
    assert without_timing(r.to_dict()) == without_timing(record) | {"config": r.to_dict()["config"]}
    assert r.report().encode("cp866") == cli([], cwd=folder).stdout


@needs_engine
@pytest.mark.parametrize("threads", [1, 3])
def test_overrides_as_the_command_lines_set(threads):
    args = [UNCODED, "--threads", threads, "--set", "A[151]=0.7", "--set", "M=2000", "--set",
            "noise_deviation=0.65", "--noise", "normal", "--format", "json"]
    record = json.loads(cli(args).stdout)
    link = chansim.Link.from_file(UNCODED, set={"A[151]": 0.7, "M": 2000}, noise="normal", noise_deviation=0.65)
    r = link.run(threads=threads)
    assert without_timing(r.to_dict()) == without_timing(record)
    with open(UNCODED) as f:
        text = f.read()
    from_text = chansim.Link.from_text(text, set={"A[151]": 0.7, "M": 2000, "noise_deviation": 0.65},
                                       noise="normal").run(threads=threads)
    assert from_text.to_dict()["config"] == "<text>"
    assert without_timing(from_text.to_dict()) == without_timing(r.to_dict()) | {"config": "<text>"}
    named = {p["name"]: p for p in link.parameters}
    assert named["noise_deviation"]["slot"] == "A[151]" and named["noise_deviation"]["overridden"]
    assert named["noise_deviation"]["value"] == pytest.approx(0.65)
    assert all(p["unit"] is not None and p["meaning"] for p in link.parameters if p["names"])


def test_parameters_list_what_the_records_and_overrides_set():
    link = chansim.Link.from_file(UNCODED, set={"M": 2000, "A[175]": 0.25}, noise_deviation=0.65)
    got = link.parameters
    # The file's records in the order first set, then the overrides that
    # set an entry the file does not; each entry once.
    with open(UNCODED, encoding="ascii") as f:
        import re
        file_slots = []
        for name in re.findall(r"@([^=;]*)=", f.read()):
            if name not in file_slots:
                file_slots.append(name)
    assert [p["slot"] for p in got] == file_slots + ["A[175]"]
    by_slot = {p["slot"]: p for p in got}
    assert by_slot["M"] | {} == {"name": "M", "names": ["M"], "slot": "M", "unit": "blocks",
                                 "meaning": "number of blocks to simulate", "value": 2000, "line": 20,
                                 "overridden": True}
    assert by_slot["IX"]["value"] == 12345 and not by_slot["IX"]["overridden"]
    # A[151] by its name for the chosen models, with its unit from the tables.
    assert (by_slot["A[151]"]["names"], by_slot["A[151]"]["unit"]) == (["noise_deviation"], "amplitude")
    # A[1] is a message probability of source 4 (no name), not the sine
    # source's sine_phase; A[175] has no name for the chosen channel 1.
    assert by_slot["A[1]"]["names"] == [] and by_slot["A[1]"]["value"] == 0.0625
    assert by_slot["A[175]"]["names"] == [] and by_slot["A[175]"]["value"] == 0.25
    assert all("sine_phase" not in p["names"] for p in got)
    assert by_slot["A[175]"]["line"] is None and by_slot["A[175]"]["overridden"]
    assert by_slot["V[7]"]["names"] == ["channel_type"] and by_slot["A[171]"]["names"] == ["window_width"]


@needs_engine
@pytest.mark.parametrize("first,last", [(1, 1), (101, 600), (9001, 10000)])
@pytest.mark.parametrize("threads", [1, 3])
def test_a_block_range_counts_what_the_command_lines_range_counts(tmp_path, first, last, threads):
    counts = tmp_path / "counts.json"
    done = cli([UNCODED, "--threads", threads, "--blocks", "%d:%d" % (first, last), "--counts", counts])
    assert done.returncode == 0
    expected = json.loads(counts.read_text())["counts"]
    r = chansim.Link.from_file(UNCODED).run(threads=threads, blocks=(first, last))
    assert {name: getattr(r, name) for name in expected} == expected


@needs_engine
def test_two_links_run_at_once_on_python_threads_count_what_they_count_alone():
    links = [chansim.Link.from_file(UNCODED, set={"M": 200000}),
             chansim.Link.from_file(UNCODED, set={"M": 150000}, noise_deviation=0.6)]
    alone = [link.run(threads=2).to_dict() for link in links]
    together = [None, None]

    def run(i):
        together[i] = links[i].run(threads=2).to_dict()
    workers = [threading.Thread(target=run, args=(i,)) for i in range(2)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    assert [without_timing(r) for r in together] == [without_timing(r) for r in alone]


@needs_engine
def test_progress_ends_with_the_final_counts():
    seen = []
    r = chansim.Link.from_file(UNCODED).run(threads=2, progress=lambda b, e: seen.append((b, e)))
    assert seen and seen[-1] == (r.blocks, r.word_errors)
    assert all(b <= r.blocks for b, _ in seen)


@needs_engine
def test_a_progress_callback_that_raises_ends_the_run_with_its_exception():
    def fail(blocks, errors):
        raise ZeroDivisionError("from the callback")
    with pytest.raises(ZeroDivisionError):
        chansim.Link.from_file(UNCODED, set={"M": 3000000}).run(threads=1, progress=fail)


@needs_engine
def test_ctrl_c_ends_a_run_with_keyboard_interrupt_and_the_interpreter_goes_on():
    link = chansim.Link.from_file(UNCODED, set={"M": 2000000000})
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            link.run(threads=2)
    finally:
        timer.cancel()
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
    assert chansim.Link.from_file(UNCODED).run(threads=1).word_errors == 814


@needs_engine
@pytest.mark.parametrize("case", cases("config-", {1}) + cases("checks-", {1}))
def test_a_configuration_that_does_not_read_or_check_raises_config_error(case, capfd):
    folder = os.path.join(CASES, case)
    done = cli([], cwd=folder)
    path = os.path.join(folder, "diplom.ini")
    capfd.readouterr()
    with pytest.raises(ConfigError) as caught:
        chansim.Link.from_file(path)
    error = caught.value
    # Nothing on the interpreter's streams: the error is the exception.
    assert capfd.readouterr() == ("", "")
    # The reason in English words, as the one-line error of --format json.
    one_line = cli([path, "--format", "json"], cwd=folder)
    where = path + ("" if error.line is None else " line %d" % error.line)
    assert one_line.stderr.decode() == "chansim: %s: %s (status 1)\n" % (where, error.reason)
    assert error.status == done.returncode == 1
    assert error.file == os.path.join(folder, "diplom.ini") and error.message and error.reason
    # The program's console shows the same message line.
    assert error.message.encode("cp866") in done.stdout
    if error.line is not None:
        assert error.line >= 1 and error.record and error.message.endswith(error.record)


@needs_engine
@pytest.mark.parametrize("case", cases("", set(range(100, 208))))
def test_a_stop_raises_run_stop_with_the_command_lines_line(case):
    folder = os.path.join(CASES, case)
    done = cli(["--threads", 1], cwd=folder)
    lines = done.stderr.decode().splitlines()
    with pytest.raises(RunStop) as caught:
        chansim.Link.from_file(os.path.join(folder, "diplom.ini")).run(threads=3)
    error = caught.value
    assert error.status == done.returncode == case_status(case)
    assert "chansim: " + error.message in lines
    assert error.cause and error.message.startswith(error.cause)
    assert error.block is None or error.block >= 1


BAD_RUNS = [
    ("no threads", dict(threads=0)),
    ("threads of a boolean", dict(threads=True)),
    ("a range backwards", dict(blocks=(5, 2))),
    ("a range from block 0", dict(blocks=(0, 2))),
    ("a range of one number", dict(blocks=7)),
    ("a progress that is not callable", dict(progress=3)),
]


@needs_engine
@pytest.mark.parametrize("name,arguments", BAD_RUNS, ids=[b[0] for b in BAD_RUNS])
def test_bad_run_arguments_raise_value_error(name, arguments):
    with pytest.raises(ValueError):
        chansim.Link.from_file(UNCODED).run(**arguments)


@needs_engine
def test_a_range_past_the_configured_blocks_raises_value_error():
    with pytest.raises(ValueError):
        chansim.Link.from_file(UNCODED).run(blocks=(1, 20000))


SWEEPS = [
    ("ebn0", ["--ebn0", "0:1:4", "--stop-errors", "50"], dict(ebn0=np.arange(0, 5), stop_errors=50)),
    ("ebn0 under a block limit", ["--ebn0", "0:2:6", "--stop-errors", "100000", "--max-blocks", "3000"],
     dict(ebn0=[0, 2, 4, 6], stop_errors=100000, max_blocks=3000)),
    ("a named parameter", ["--param", "noise_deviation", "--values", "0.4,0.55,0.7", "--stop-errors", "30"],
     dict(param="noise_deviation", values=[0.4, 0.55, 0.7], stop_errors=30)),
    # Points whose noise deviation, made from the double rather than from
    # the digits as the command line reads them, would differ in its 15th
    # digit; and values of 17 digits.
    ("ebn0 points read as their digits", ["--ebn0", "2.19,2.38,4.09,5.1,5.15,5.34", "--max-blocks", "300"],
     dict(ebn0=[2.19, 2.38, 4.09, 5.1, 5.15, 5.34], stop_errors=None, max_blocks=300)),
    ("values read as their digits", ["--param", "noise_deviation", "--values",
                                     "0.30000000000000004,0.5499999999999999", "--max-blocks", "300"],
     dict(param="noise_deviation", values=[0.1 + 0.2, 0.5499999999999999], stop_errors=None, max_blocks=300)),
]


@needs_engine
@pytest.mark.parametrize("name,args,arguments", SWEEPS, ids=[s[0] for s in SWEEPS])
@pytest.mark.parametrize("threads", [1, 3])
def test_a_sweep_gives_the_command_lines_table(name, args, arguments, threads):
    done = cli(["sweep", UNCODED, "--threads", threads, "--format", "csv"] + args)
    assert done.returncode == 0, done.stderr
    expected = chansim.SweepTable.from_csv(done.stdout.decode())
    got = chansim.Link.from_file(UNCODED).sweep(threads=threads, **arguments)
    assert got.columns == expected.columns and len(got) == len(expected)
    for column in expected.columns:
        if column not in UNCOMPARED + ("command_line",):
            assert (got[column] == expected[column]).all(), column
    assert got["word_errors"].dtype == np.int64


RULE_SWEEPS = [
    ("bit errors alone", ["--ebn0", "0:2:8", "--stop-bit-errors", "40", "--max-blocks", "3000"],
     dict(ebn0=[0, 2, 4, 6, 8], stop_errors=None, stop_bit_errors=40, max_blocks=3000)),
    ("bit or word errors, whichever first", ["--ebn0", "0,3", "--stop-errors", "30", "--stop-bit-errors", "35"],
     dict(ebn0=[0, 3], stop_errors=30, stop_bit_errors=35)),
    ("early stop at a point with no errors", ["--ebn0", "0,14,15,16", "--stop-errors", "20", "--max-blocks", "500",
                                              "--early-stop"],
     dict(ebn0=[0, 14, 15, 16], stop_errors=20, max_blocks=500, early_stop=True)),
    ("early stop that never comes", ["--param", "noise_deviation", "--values", "0.5,0.6", "--stop-errors", "25",
                                     "--early-stop"],
     dict(param="noise_deviation", values=[0.5, 0.6], stop_errors=25, early_stop=True)),
]


@needs_engine
@pytest.mark.parametrize("name,args,arguments", RULE_SWEEPS, ids=[s[0] for s in RULE_SWEEPS])
@pytest.mark.parametrize("threads", [1, 3])
def test_a_sweeps_bit_error_and_early_stop_rules_are_the_command_lines(name, args, arguments, threads):
    done = cli(["sweep", UNCODED, "--threads", threads, "--format", "json"] + args)
    table = cli(["sweep", UNCODED, "--threads", threads, "--format", "csv"] + args)
    assert done.returncode == table.returncode == 0, done.stderr
    expected = json.loads(done.stdout)
    rows = chansim.SweepTable.from_csv(table.stdout.decode())
    warned = [line[len("chansim: sweep: warning: "):] for line in done.stderr.decode().splitlines()
              if line.startswith("chansim: sweep: warning: ")]
    import warnings
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = chansim.Link.from_file(UNCODED).sweep(threads=threads, **arguments)
    assert [str(w.message) for w in caught if w.category is chansim.SweepWarning] == warned
    points = expected["points"]
    assert len(got) == len(points) == len(rows) and got.columns == rows.columns
    for column in got.columns:
        if column not in UNCOMPARED:
            assert got[column].tolist() == rows[column].tolist() or \
                np.array_equal(got[column], rows[column], equal_nan=True), column
    assert got["stopped_by"].tolist() == [p["stopped_by"] for p in points]
    assert without_timing(got.configuration) == without_timing(expected["configuration"])
    stopped_early = "early stop at" in name
    assert got.early_stop_after == (len(points) if stopped_early else None)
    assert len(points) < len(arguments.get("ebn0", arguments.get("values"))) or not stopped_early


@needs_engine
def test_a_bit_error_rule_on_a_link_without_information_bits_is_refused_as_the_command_line_refuses_it():
    path = os.path.join(CASES, "coding-correlation-symbol-source", "diplom.ini")
    done = cli(["sweep", path, "--param", "M", "--values", "5", "--stop-bit-errors", "3"])
    assert done.returncode == 1 and b"no information bits" in done.stderr
    with pytest.raises(ValueError, match="no information bits"):
        chansim.Link.from_file(path).sweep(param="M", values=[5], stop_bit_errors=3)


@needs_engine
def test_ctrl_c_ends_a_sweep_with_keyboard_interrupt():
    link = chansim.Link.from_file(UNCODED)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            link.sweep(ebn0=[20], stop_errors=10**12, threads=2)
    finally:
        timer.cancel()


BAD_SWEEPS = [
    ("neither ebn0 nor param", dict()),
    ("both ebn0 and param", dict(ebn0=[1], param="A[131]", values=[1])),
    ("a param without values", dict(param="A[131]")),
    ("no values", dict(ebn0=[])),
    ("a value that is not finite", dict(ebn0=[1, float("inf")])),
    ("a name that is not a parameter", dict(param="no_such_name", values=[1])),
    ("no bit errors", dict(ebn0=[1], stop_bit_errors=0)),
    ("an early stop that is not a boolean", dict(ebn0=[1], early_stop=1)),
    ("more errors than a count holds", dict(ebn0=[1], stop_errors=2**63)),
]


@needs_engine
@pytest.mark.parametrize("name,arguments", BAD_SWEEPS, ids=[b[0] for b in BAD_SWEEPS])
def test_bad_sweep_arguments_raise_value_error(name, arguments):
    with pytest.raises(ValueError):
        chansim.Link.from_file(UNCODED).sweep(**arguments)


@needs_engine
def test_an_ebn0_sweep_of_the_twelve_uniform_noise_gives_the_command_lines_note():
    import warnings
    prefix = "chansim: sweep: note: "
    for noise, args, arguments in [
            ("sum12", ["--ebn0", "2,3"], dict(ebn0=[2, 3])),
            ("normal", ["--ebn0", "2,3"], dict(ebn0=[2, 3])),
            ("sum12", ["--param", "A[151]", "--values", "0.5,0.6"], dict(param="A[151]", values=[0.5, 0.6]))]:
        done = cli(["sweep", UNCODED, "--noise", noise, "--max-blocks", "200", "--format", "csv"] + args)
        assert done.returncode == 0, done.stderr
        noted = [line[len(prefix):] for line in done.stderr.decode().splitlines() if line.startswith(prefix)]
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            chansim.Link.from_file(UNCODED, noise=noise).sweep(max_blocks=200, **arguments)
        assert [str(w.message) for w in caught if w.category is chansim.NoiseWarning] == noted
        assert len(noted) == (noise == "sum12" and "ebn0" in arguments)
        assert all(w.filename == __file__ for w in caught if w.category is chansim.NoiseWarning)
