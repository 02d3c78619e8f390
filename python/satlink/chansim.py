"""chansim from Python: links built from a configuration, runs and sweeps.

    from satlink import chansim
    link = chansim.Link.from_file("diplom.ini", set={"A[151]": 0.7, "M": 100000}, noise="sum12")
    r = link.run()
    print(r.report())                  # the report the run prints
    r.word_errors, r.bit_error_rate    # integer counts and rates
    t = link.sweep(ebn0=numpy.arange(0, 10), stop_errors=100)
    t["bit_error_rate"]                # a column of the sweep's CSV

The runs are the engine's (the extension satlink._chansim): the same counts,
report bytes, records and sweep tables as the command line. The result and
table classes also read the command line's own JSON records and CSV tables
(RunResult.from_record, SweepTable.from_csv)."""

import collections as _collections
import csv as _csv
import io as _io
import json as _json
import math as _math
import numbers as _numbers
import re as _re
import warnings as _warnings

import numpy as np

from satlink._errors import ConfigError, RunStop

try:
    from satlink import _chansim
except ImportError:
    _chansim = None

ENGINE_AVAILABLE = _chansim is not None

__all__ = ["CheckProblem", "CheckResult", "ConfigError", "ENGINE_AVAILABLE", "Link", "NoiseWarning", "RunResult",
           "RunStop", "SweepTable", "SweepWarning", "check", "check_text"]

NOISE_FORMS = ("sum12", "normal")
RATES = ("symbol_error_rate", "word_error_rate", "refusal_rate", "bit_error_rate")
COUNTS = ("blocks", "symbols", "symbol_errors", "erasures", "word_errors", "refusals", "bits", "bit_errors")


def _engine():
    if _chansim is None:
        raise RuntimeError("chansim from Python needs the engine's extension satlink._chansim, which "
                           "this build of satlink does not have")
    return _chansim


def _value_text(name, value):
    """An override's value as --set NAME=VALUE writes it."""
    if isinstance(value, bool) or not isinstance(value, (_numbers.Real, str)):
        raise ValueError("the value of %s must be a number or a text, not %r" % (name, value))
    if isinstance(value, str):
        return value
    if isinstance(value, _numbers.Integral):
        return str(int(value))
    x = float(value)
    if not _math.isfinite(x):
        raise ValueError("the value of %s must be finite, not %r" % (name, value))
    return repr(x)


def _overrides(set, named):
    items = []
    for name, value in list((set or {}).items()) + list(named.items()):
        if not isinstance(name, str) or not name:
            raise ValueError("an override is named by a text such as 'A[151]' or 'M', not %r" % (name,))
        items.append((name, _value_text(name, value)))
    return items


def _positive_int(value, what, upper=None):
    if value is None:
        return 0
    if isinstance(value, bool) or not isinstance(value, _numbers.Integral) or value < 1 or \
            (upper is not None and value > upper):
        raise ValueError("%s must be a whole number from 1%s, not %r"
                         % (what, " to %d" % upper if upper else "", value))
    return int(value)


def _blocks(blocks):
    if blocks is None:
        return 0, 0
    try:
        first, last = blocks
    except (TypeError, ValueError):
        raise ValueError("blocks is a pair (FROM, TO) of 1-based block numbers, not %r" % (blocks,)) from None
    first = _positive_int(first, "the first block")
    last = _positive_int(last, "the last block")
    if last < first:
        raise ValueError("blocks (%d, %d): the last comes before the first" % (first, last))
    return first, last


def _seconds(value, what):
    if value is None:
        return 0.0
    if isinstance(value, bool) or not isinstance(value, _numbers.Real) or not value > 0 or \
            not _math.isfinite(value):
        raise ValueError("%s must be a positive number of seconds, not %r" % (what, value))
    return float(value)


def _rate(value):
    return _math.nan if value is None else float(value)


class RunResult:
    """A run's outcome: the integer counts, the rates, the information-bit
    counts, the intervals with their method, the seconds; report() is the
    plain run's text and to_dict() the command line's JSON record."""

    def __init__(self, record, report_text=None, quiet_text=None, plain_text=None):
        self._record = dict(record)
        # The engine's texts are the code page 866 bytes the program prints.
        self._report, self._quiet, self._plain = (
            t.decode("cp866") if isinstance(t, bytes) else t for t in (report_text, quiet_text, plain_text))
        for name in COUNTS:
            setattr(self, name, int(self._record[name]))
        # A rate the record leaves null (the bit error rate of a link with no
        # information bits) is NaN here, as an empty cell of a sweep table.
        for name in RATES:
            setattr(self, name, _rate(self._record[name]))
        self.intervals = {name: tuple(_rate(x) for x in self._record[name + "_ci"]) for name in RATES}
        self.interval_method = self._record["interval"]
        self.seconds = float(self._record["seconds"])
        self.complete = bool(self._record["complete"])

    @classmethod
    def from_record(cls, record):
        """A result from a JSON record of chansim --format json (a dict or
        its text); report() is then unavailable."""
        if isinstance(record, (str, bytes)):
            record = _json.loads(record)
        return cls(record)

    def report(self, quiet=False, reading=True):
        """The text of the run as the program prints it: the reading line
        (each record's name after a carriage return, as the screen shows
        it), the lines of any reserved model reached, then a line break and
        the three result lines; reading=False: from that line break on;
        quiet: the three lines alone, as --quiet prints them. Encoded in
        code page 866 it is the program's output byte for byte."""
        text = self._quiet if quiet else self._plain if reading else self._report
        if text is None:
            raise RuntimeError("this result was made from a record and holds no report")
        return text

    def to_dict(self):
        return dict(self._record)

    def __repr__(self):
        return "RunResult(blocks=%d, word_errors=%d, bit_error_rate=%g)" % (self.blocks, self.word_errors,
                                                                            self.bit_error_rate)


def _column(texts):
    """A CSV column as an array: booleans, whole numbers, numbers (an empty
    cell is NaN), or texts."""
    if all(t in ("true", "false") for t in texts) and texts:
        return np.array([t == "true" for t in texts])
    if all(t == "" for t in texts):
        return np.array(texts, dtype=object)
    for kind in (np.int64, np.float64):
        try:
            return np.array([kind(t) if t != "" else (np.nan if kind is np.float64 else int("x"))
                             for t in texts], dtype=kind)
        except ValueError:
            continue
    return np.array(texts, dtype=object)


class SweepWarning(UserWarning):
    """A sweep's point that ended (by its blocks or its time) short of the
    error target asked: its rate is less certain than the others'."""


class NoiseWarning(UserWarning):
    """The command line's note on an Eb/N0 sweep with the default noise, the
    sum of 12 uniform numbers: its tail is short, so error rates below
    about 1e-3 fall under Gaussian theory; noise="normal" gives the textbook
    tail."""


class SweepTable(dict):
    """A sweep's table: a dict of NumPy arrays, one per column of the sweep's
    CSV, in its order; to_csv() gives the CSV text itself. A table of a run
    sweep also has configuration (the "configuration" object of the command
    line's JSON table: the rules and key values) and early_stop_after (the
    number of the point, from 1, after which early_stop ended the sweep, or
    None)."""

    configuration = None
    early_stop_after = None

    def __init__(self, csv_text):
        rows = list(_csv.reader(_io.StringIO(csv_text)))
        if not rows:
            raise ValueError("a sweep table has at least its header line")
        header, body = rows[0], rows[1:]
        super().__init__((name, _column([r[k] for r in body])) for k, name in enumerate(header))
        self._csv = csv_text

    @classmethod
    def from_csv(cls, text):
        return cls(text)

    def to_csv(self):
        return self._csv

    def __len__(self):
        return len(next(iter(self.values()))) if super().__len__() else 0

    @property
    def columns(self):
        return list(self.keys())

    def to_pandas(self):
        try:
            import pandas
        except ImportError:
            raise ImportError("SweepTable.to_pandas needs pandas (Debian python3-pandas)") from None
        return pandas.DataFrame({k: v for k, v in self.items()})

    def plot(self, ax=None, rate="bit_error_rate"):
        """The rate over Eb/N0 (or over the swept value) on a logarithmic
        axis, with its intervals; matplotlib's axes."""
        try:
            import matplotlib.pyplot as plt
        except ImportError:
            raise ImportError("SweepTable.plot needs matplotlib (Debian python3-matplotlib)") from None
        if ax is None:
            ax = plt.figure().add_subplot()
        x_name = "ebn0_db" if "ebn0_db" in self and np.isfinite(self["ebn0_db"].astype(float)).all() \
            else "value"
        x, y = self[x_name].astype(float), self[rate].astype(float)
        low, high = self[rate + "_ci_low"].astype(float), self[rate + "_ci_high"].astype(float)
        ax.errorbar(x, y, yerr=[y - low, high - y], marker="o", capsize=3)
        ax.set_yscale("log")
        ax.set_xlabel("Eb/N0, dB" if x_name == "ebn0_db" else "value")
        ax.set_ylabel(rate.replace("_", " "))
        ax.grid(True, which="both", alpha=0.3)
        return ax


class Link:
    """A checked configuration with its overrides, ready to run."""

    def __init__(self, handle):
        self._handle = handle

    @classmethod
    def from_file(cls, path, set=None, noise="sum12", **named):
        """The configuration of a file (as chansim reads diplom.ini), with
        overrides: set={"A[151]": 0.7, "M": 100000} and named parameters of
        the model tables as keywords. A configuration that does not read or
        check raises ConfigError (status 1, file, line, record, reason)."""
        import os
        return cls._build(os.fspath(path), "", "", set, noise, named)

    @classmethod
    def from_text(cls, text, set=None, noise="sum12", name="<text>", **named):
        """The configuration of a text in the form of diplom.ini."""
        if not isinstance(text, str):
            raise ValueError("the configuration text must be a str")
        return cls._build("", text, name, set, noise, named)

    @classmethod
    def _build(cls, path, text, name, set, noise, named):
        if noise not in NOISE_FORMS:
            raise ValueError("noise is 'sum12' or 'normal', not %r" % (noise,))
        overrides = _overrides(set, named)
        return cls(_engine().build_link(path, text, name, overrides, noise))

    @property
    def parameters(self):
        """What the file's records and the overrides set, each entry once: a
        list of dicts with slot ("A[151]", "M"), names (for the models the
        selectors choose), name, unit, meaning, the value the link holds
        after its reading and checks, line (of the file, or None) and
        overridden (set by set= or a keyword)."""
        return list(_engine().parameters(self._handle))

    def check(self):
        """What chansim check finds in the link's configuration and
        overrides: a CheckResult."""
        return CheckResult(_engine().check_link(self._handle))

    def run(self, threads=None, blocks=None, progress=None):
        """Runs the link's blocks (all M, or blocks=(FROM, TO)) on threads
        threads (default every core); progress(blocks_done, errors) is called
        now and then. A stop of the link raises RunStop; Ctrl-C ends the run
        after whole blocks and raises KeyboardInterrupt."""
        threads = _positive_int(threads, "threads", 1024)
        first, last = _blocks(blocks)
        if progress is not None and not callable(progress):
            raise ValueError("progress must be callable")
        out = _engine().run(self._handle, threads, first, last, progress)
        return RunResult(_json.loads(out["json"]), out["report"], out["quiet_report"], out["plain"])

    def sweep(self, ebn0=None, param=None, values=None, stop_errors=100, max_blocks=None, time_limit=None,
              threads=None, progress=None, stop_bit_errors=None, early_stop=False):
        """Runs the link at each Eb/N0 (dB) of ebn0, or at each of values of
        param; each point ends at stop_errors word errors (symbol errors for
        a symbol source), stop_bit_errors information-bit errors (whichever
        comes first), max_blocks blocks or time_limit seconds; early_stop
        ends the sweep after the first point with no errors at all.
        stop_errors=None with stop_bit_errors leaves the bit errors the only
        error rule. Returns a SweepTable; a point that ends short of its
        error target gives a SweepWarning with the command line's text."""
        if (ebn0 is None) == (param is None):
            raise ValueError("a sweep takes either ebn0 or param with values")
        points = ebn0 if ebn0 is not None else values
        if points is None:
            raise ValueError("param needs values")
        points = np.asarray(points, dtype=float).ravel()
        if points.size == 0 or not np.isfinite(points).all():
            raise ValueError("a sweep needs at least one value, all of them finite")
        if param is not None and (not isinstance(param, str) or not param):
            raise ValueError("param names a parameter such as 'A[131]'")
        if not isinstance(early_stop, bool):
            raise ValueError("early_stop is True or False, not %r" % (early_stop,))
        if progress is not None and not callable(progress):
            raise ValueError("progress must be callable")
        engine = _engine()
        a = engine.SweepArguments()
        a.param = param or ""
        a.ebn0 = ebn0 is not None
        a.values = points.tolist()
        a.stop_errors = _positive_int(stop_errors, "stop_errors", 2**63 - 1)
        a.stop_bit_errors = _positive_int(stop_bit_errors, "stop_bit_errors", 2**63 - 1)
        a.early_stop = early_stop
        a.max_blocks = _positive_int(max_blocks, "max_blocks", 2147483647)
        a.time_limit = _seconds(time_limit, "time_limit")
        a.threads = _positive_int(threads, "threads", 1024)
        out = engine.sweep(self._handle, a, progress)
        for text in out["notes"]:
            _warnings.warn(text, NoiseWarning, stacklevel=2)
        for text in out["warnings"]:
            _warnings.warn(text, SweepWarning, stacklevel=2)
        table = SweepTable(out["csv"])
        table.configuration = _json.loads(out["configuration"])
        table.early_stop_after = out["early_stop_after"]
        return table


CheckProblem = _collections.namedtuple("CheckProblem", "text status file line record reason")
CheckProblem.__doc__ = """A problem that stops the run: the line of the listing (text), the status
it would end the run with, the configuration's name (file), the file line of
its record (None for an override or a finding of no one line), the record's
name as written or the entry it is about (None for none), and the reason
without the place."""

# The words after the model in the reason for one thread: "the fading V[6] = 2
# keeps random state or writes while running".
_ONE_THREAD_VERB = _re.compile(r" (?:keeps?|writes?|follows|draws?|stops|reach|add up) ")


class CheckResult:
    """What chansim check finds, as values: lines (the listing's findings),
    problems (CheckProblem, the first gave the status), status and why (the
    status the run would end with, when known before it runs, and what ends
    it so), would_start, possible_stops (an arithmetic stop is possible),
    checked (the code-dimension checks passed, so threads is known), threads
    and block_ranges (True: the blocks run on every core and can be cut
    into ranges; None when not checked), state_pass and state_pass_reason
    (the chunks start from a state pass run ahead of the threads, and the
    model that needs it), writes and writes_reason (some model writes while
    the blocks run, and which: its lines are kept by chunk and come out in
    block order; with a state pass its reason is this one), one_thread_reason and
    one_thread_model (why not, and the model or entry that keeps the run on
    one thread), exit_status (chansim check's: 0 when the run would start)
    and text() (the listing chansim check writes, byte for byte)."""

    def __init__(self, found):
        self.lines = list(found["lines"])
        self.problems = [CheckProblem(**p) for p in found["problems"]]
        self.status = found["status"]
        self.why = found["why"] or None
        self.would_start = found["would_start"]
        self.possible_stops = found["possible_stops"]
        self.checked = found["checked"]
        splits = found["splits"] if self.checked else None
        self.threads = splits
        self.block_ranges = splits
        self.state_pass = bool(found["state_pass"]) if splits else (False if self.checked else None)
        self.state_pass_reason = found["split_reason"] if self.state_pass else None
        self.writes = bool(found["writes"]) if splits else (False if self.checked else None)
        self.writes_reason = found["split_reason"] if self.writes else None
        reason = found["split_reason"] if self.checked and not splits else None
        self.one_thread_reason = reason
        self.one_thread_model = None
        if reason:
            verb = _ONE_THREAD_VERB.search(reason)
            self.one_thread_model = reason[:verb.start()] if verb else reason
        self.exit_status = found["exit_status"]
        self._listing = found["listing"]

    def text(self):
        return self._listing

    def __repr__(self):
        return "CheckResult(status=%d, would_start=%r, problems=%d, threads=%r)" % (
            self.status, self.would_start, len(self.problems), self.threads)


def check(path="diplom.ini", set=None, **named):
    """What chansim check [--set ...] PATH finds, without running the link:
    a CheckResult. Overrides are given as to Link.from_file; one of a name
    the reader would ignore is a finding (status 2), as on the command
    line. A file that cannot be read raises ConfigError."""
    import os
    path = os.fspath(path)
    if not isinstance(path, str) or not path:
        raise ValueError("check needs the path of a configuration file, not %r" % (path,))
    return CheckResult(_engine().check(path, "", "", _overrides(set, named)))


def check_text(text, set=None, name="<text>", **named):
    """check() for a configuration given as its text (as Link.from_text),
    named name in the findings."""
    if not isinstance(text, str):
        raise ValueError("the configuration text must be a str")
    return CheckResult(_engine().check("", text, name, _overrides(set, named)))
