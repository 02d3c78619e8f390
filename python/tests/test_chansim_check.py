"""satlink.chansim.check against the chansim check program: the listing's
bytes, the exit status and the verdicts for the shipped examples and every
fixture case (sound ones and ones the reader, the checks or a run stops),
for the same configuration given as a text and as a built link, and the
places of the problems as values."""

import os

import pytest

from conftest import SOURCE
from satlink import ConfigError, chansim
from test_chansim import CASES, EXAMPLES, UNCODED, cli, needs_engine

CONFIGURATIONS = sorted(
    [os.path.join(EXAMPLES, e, "diplom.ini") for e in os.listdir(EXAMPLES)
     if os.path.exists(os.path.join(EXAMPLES, e, "diplom.ini"))] +
    [os.path.join(CASES, c, "diplom.ini") for c in os.listdir(CASES)
     if os.path.exists(os.path.join(CASES, c, "diplom.ini"))])


def short(path):
    return os.path.relpath(path, SOURCE)


def assert_is_the_listing(found, done):
    """The check as values says what the program's listing says."""
    assert found.text().encode() == done.stdout
    assert found.exit_status == done.returncode
    listed = done.stdout.decode().splitlines()
    assert listed[:len(found.lines)] == found.lines
    assert [p.text for p in found.problems] == [l for l in found.lines if l in {p.text for p in found.problems}]
    assert listed[-1] == ("the run would start" if found.would_start else "the run would not start")
    assert (found.status == 0) == listed[-2].startswith("the run would end with status 0")
    if found.status:
        assert listed[-2] == "the run would end with status %d: %s" % (found.status, found.why)
    verdict = [l for l in listed if l.startswith("threads: ")]
    assert found.checked == bool(verdict)
    if found.threads and not found.state_pass and found.writes:
        assert verdict == ["threads: the blocks are independent; the run uses every core (or --threads) and can "
                           "be cut into --blocks ranges, the lines that its models write kept by chunk and put "
                           "out in block order: " + found.writes_reason]
    elif found.threads and not found.state_pass:
        assert verdict == ["threads: the blocks are independent; the run uses every core (or --threads) and can "
                           "be cut into --blocks ranges"]
    elif found.threads and found.writes:
        assert verdict == ["threads: the run uses every core (or --threads) and can be cut into --blocks ranges, "
                           "each chunk started from a state pass run ahead of the threads (a range that starts "
                           "late passes the blocks before it), the lines that its models write kept by chunk "
                           "and put out in block order: " + found.state_pass_reason]
    elif found.threads:
        assert verdict == ["threads: the run uses every core (or --threads) and can be cut into --blocks ranges, "
                           "each chunk started from a state pass run ahead of the threads (a range that starts "
                           "late passes the blocks before it): " + found.state_pass_reason]
    else:
        assert found.threads is found.block_ranges is found.one_thread_model is None


@needs_engine
@pytest.mark.parametrize("path", CONFIGURATIONS, ids=[short(p) for p in CONFIGURATIONS])
def test_the_check_is_the_programs_listing(path):
    found = chansim.check(path)
    assert_is_the_listing(found, cli(["check", path]))
    # The same bytes given as a text are checked the same way under the name given.
    with open(path, "rb") as f:
        data = f.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return  # a text is given as UTF-8 and would not hold these bytes
    held = chansim.check_text(text, name=path)
    assert held.text() == found.text() and held.problems == found.problems


OVERRIDES = [
    ("a record the reader ignores", {"Q": 1}, ["--set", "Q=1"]),
    ("a named parameter and a block count", {"noise_deviation": 0.7, "M": 0}, ["--set", "noise_deviation=0.7",
                                                                               "--set", "M=0"]),
    ("a value that is no number", {"A[151]": "abc"}, ["--set", "A[151]=abc"]),
    ("an integer too large", {"V[7]": 1e10}, ["--set", "V[7]=10000000000.0"]),
    ("a fading whose chunks start from the state pass", {"V[6]": 2}, ["--set", "V[6]=2"]),
    ("extra statistics that write while running", {"V[10]": 1}, ["--set", "V[10]=1"]),
    ("code dimensions the checks refuse", {"JU": 0}, ["--set", "JU=0"]),
]


@needs_engine
@pytest.mark.parametrize("name,overrides,args", OVERRIDES, ids=[o[0] for o in OVERRIDES])
def test_overrides_are_checked_as_the_command_lines_sets(name, overrides, args):
    found = chansim.check(UNCODED, set=overrides)
    assert_is_the_listing(found, cli(["check", UNCODED] + args))


@needs_engine
def test_a_built_link_is_checked_with_its_overrides():
    link = chansim.Link.from_file(UNCODED, set={"M": 50}, noise_deviation=0.7)
    found = link.check()
    assert_is_the_listing(found, cli(["check", UNCODED, "--set", "M=50", "--set", "noise_deviation=0.7"]))
    assert found.status == 0 and found.would_start and found.threads and found.block_ranges
    with open(UNCODED) as f:
        text = f.read()
    held = chansim.Link.from_text(text, name="uncoded.ini", M=50).check()
    assert held.lines[0] == "configuration uncoded.ini: 34 records"
    assert "uncoded.ini line 20: M = 10000" in held.lines and "--set: M = 50 (replaces line 20)" in held.lines


@needs_engine
def test_the_problems_come_with_their_places_and_the_first_gives_the_status():
    found = chansim.check_text("@NS=4;\n@JU=16;\n@A[151]=abc;\n@V[7]=99;\n@A[999]=1;\n@V[2]=1;\n@M=5",
                               name="broken.ini", set={"V[8]": 1e10})
    P = chansim.CheckProblem
    # Then the selectors the text leaves unset.
    assert found.problems[:4] == [
        P('broken.ini line 3: "A[151]" = "abc": not a valid number; the reading stops here (bad-value '
          'message, status 1)', 1, "broken.ini", 3, "A[151]", 'the value "abc" is not a valid number'),
        P('broken.ini line 5: "A[999]": not a valid entry of V, A or B; the reading would stop here too '
          '(bad-name message, status 1)', 1, "broken.ini", 5, "A[999]", "not a valid entry of V, A or B"),
        P("broken.ini: the file ends inside a record; the reading would stop here too (status 100)", 100,
          "broken.ini", None, None, "the file ends inside a record"),
        P("--set: V[8] (decoder_type) = 10000000000.0 does not fit a 32-bit integer; the reading "
          "would stop here too (status 207)", 207, "broken.ini", None, "V[8]", "the value 10000000000.0 does not fit a 32-bit integer"),
    ]
    assert (found.status, found.why) == (1, "broken.ini line 3: a value that is not a number")
    assert not found.would_start and found.exit_status == 1
    # Past the reading: a selector of no model, at the line that last set it.
    channel = [p for p in found.problems if p.record == "V[7]"]
    assert [(p.status, p.line, p.reason) for p in channel] == [
        (1, 4, "the value 99 is not a radio channel type the program has")]
    found = chansim.check(UNCODED, set={"V[7]": 99})
    [problem] = found.problems
    assert (problem.status, problem.line, problem.record, problem.reason) == (
        1, None, "V[7]", "the value 99 is not a radio channel type the program has")
    assert found.threads is None or found.checked
    found = chansim.check(os.path.join(CASES, "checks-ju-zero-logarithm", "diplom.ini"))
    [problem] = found.problems
    assert problem.record == "JU" and problem.status == found.status and problem.line is not None


@needs_engine
def test_the_model_that_keeps_a_run_on_one_thread_is_named():
    # A model that writes while running splits too, its lines kept by chunk.
    found = chansim.check(UNCODED, set={"V[10]": 1})
    assert found.checked and found.threads and found.block_ranges and found.writes
    assert found.one_thread_model is None and not found.state_pass
    assert found.writes_reason == "the extra statistics V[10] = 1 write while running"
    # A model that keeps state splits from the state pass, and names itself.
    rician = chansim.check(os.path.join(EXAMPLES, "hadamard-rician-lock", "diplom.ini"))
    assert rician.threads and rician.state_pass and rician.one_thread_model is None
    assert rician.state_pass_reason.startswith("the fading V[6] = 2")
    assert chansim.check(UNCODED).one_thread_model is None


@needs_engine
def test_a_file_that_cannot_be_read_is_the_programs_error(tmp_path):
    missing = str(tmp_path / "none.ini")
    done = cli(["check", missing])
    with pytest.raises(ConfigError) as raised:
        chansim.check(missing)
    assert done.returncode == raised.value.status == 1
    assert done.stderr.decode() == "chansim: %s\n" % raised.value.message
    assert raised.value.file == missing and missing in raised.value.reason
    with pytest.raises(ValueError):
        chansim.check("")
