"""Times of satlink: datetime, numpy.datetime64 and ISO 8601 texts, all UTC,
as int64 nanoseconds since 1970-01-01T00:00:00Z without leap seconds (the
count of numpy.datetime64[ns])."""

import datetime as _dt

import numpy as np

from satlink import _satlink

_UNIX = _dt.datetime(1970, 1, 1, tzinfo=_dt.timezone.utc)


def to_ns(value):
    """One time as nanoseconds. A naive datetime is taken as UTC; an aware
    one is turned into UTC. A text is the command line's form
    (2026-12-24T20:00:00Z, with a fraction of the second if wanted) or any
    ISO form numpy.datetime64 reads (taken as UTC)."""
    if isinstance(value, str):
        try:
            return _satlink.parse_utc(value)
        except ValueError as first:
            try:
                t = np.datetime64(value.rstrip("Z"), "ns")
            except ValueError:
                raise first from None
            if np.isnat(t):
                raise ValueError("the time " + repr(value) + " is not a time (NaT)")
            return int(t.astype(np.int64))
    if isinstance(value, np.datetime64):
        if np.isnat(value):
            raise ValueError("the time is not a time (NaT)")
        return int(value.astype("datetime64[ns]").astype(np.int64))
    if isinstance(value, _dt.datetime):
        if value.tzinfo is None:
            value = value.replace(tzinfo=_dt.timezone.utc)
        delta = value - _UNIX
        return (delta.days * 86400 + delta.seconds) * 1_000_000_000 + delta.microseconds * 1000
    if isinstance(value, _dt.date):
        return to_ns(_dt.datetime(value.year, value.month, value.day))
    raise ValueError("a time is a datetime, a numpy.datetime64 or an ISO text in UTC, not "
                     + type(value).__name__)


def array_to_ns(values):
    """Many times as a contiguous int64 array of nanoseconds: a datetime64
    array is converted at once, anything else time by time."""
    a = np.asarray(values)
    if a.ndim == 0:
        a = a.reshape(1)
    if a.ndim != 1:
        raise ValueError("times must be one-dimensional")
    if np.issubdtype(a.dtype, np.datetime64):
        ns = a.astype("datetime64[ns]")
        if np.isnat(ns).any():
            raise ValueError("the times hold a not-a-time (NaT)")
        return np.ascontiguousarray(ns.view(np.int64))
    return np.fromiter((to_ns(v) for v in a.tolist()), dtype=np.int64, count=len(a))


def from_ns(ns):
    """Nanoseconds as numpy.datetime64[ns]."""
    return np.datetime64(int(ns), "ns")


def format_utc(value, decimals=3):
    """A time in the command line's UTC form, rounded to decimals digits of
    the second (0 to 6)."""
    return _satlink.format_utc(to_ns(value), decimals)
