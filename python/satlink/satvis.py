"""satvis from Python: element sets, ground sites, pass lists and tracks.

    from satlink import satvis
    sets = satvis.read_elements("catalog.tle")
    site = satvis.Site(52.0, 4.5, 10, name="Delft")
    p = satvis.passes(sets, site, "2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z", min_elevation=5)
    t = satvis.track(sets[0], site, numpy.arange(start, end, numpy.timedelta64(1, "s")))

The numbers are those of the satvis command line (the same C++ code): pass
times, azimuths (clockwise from north), elevations in degrees, ranges in km,
range rates in km/s, durations in s. Times are UTC; datetime64[ns] counts no
leap seconds, so a time inside a leap second (23:59:60.x) comes out as
00:00:00.x of the next day."""

import math
import os
import warnings

import numpy as np

from satlink import _satlink
from satlink._errors import SatvisError
from satlink._times import array_to_ns, format_utc, from_ns, to_ns

__all__ = ["ElementSet", "OrbitFile", "Site", "SatvisError", "SatvisWarning", "read_elements", "element_set",
           "passes", "track", "format_utc"]


class SatvisWarning(UserWarning):
    """A set left out of a file or of a schedule, with the command line's
    warning text."""


class ElementSet:
    """One element set (two- or three-line set, or an OMM record), set up
    for the propagator at its epoch."""

    __slots__ = ("_c",)

    def __init__(self, c):
        self._c = c

    name = property(lambda self: self._c.name)
    catalogue_number = property(lambda self: self._c.catalogue_number)
    designator = property(lambda self: self._c.designator)
    revolutions_per_day = property(lambda self: self._c.revolutions_per_day)
    epoch = property(lambda self: from_ns(self._c.epoch_ns), doc="The epoch, datetime64[ns] UTC.")
    label = property(lambda self: self._c.label, doc='"satellite N (NAME)", as messages name it.')

    def __repr__(self):
        return "ElementSet(%d, %r, epoch=%s)" % (self.catalogue_number, self.name,
                                                 _satlink.format_utc(self._c.epoch_ns, 3))


def read_elements(path, strict=False):
    """The element sets of a file: two- and three-line sets, or OMM in JSON,
    CSV or XML (told from the text). A damaged two- or three-line set is
    left out with a SatvisWarning, as the command line does, unless strict;
    a file that cannot be read raises SatvisError (status 2)."""
    sets, notes = _satlink.read_elements(os.fspath(path), bool(strict))
    for note in notes:
        warnings.warn(note, SatvisWarning, stacklevel=2)
    return [ElementSet(s) for s in sets]


def element_set(line1, line2, name=""):
    """One element set from its two lines (ValueError when they do not
    read)."""
    return ElementSet(_satlink.parse_elements(str(name), str(line1), str(line2)))


def _number(value, what):
    try:
        x = float(value)
    except (TypeError, ValueError):
        raise ValueError("%s must be a number, not %r" % (what, value)) from None
    if not math.isfinite(x):
        raise ValueError("%s must be a finite number, not %r" % (what, value))
    return x


class Site:
    """A ground site on the WGS-84 ellipsoid: geodetic latitude (-90 .. 90
    deg), longitude (deg east, -180 .. 360) and height above the ellipsoid
    (-1000 .. 100000 m). A site without a name is named by its numbers, as
    "--site LAT,LON,HEIGHT_M" is."""

    __slots__ = ("_c",)

    def __init__(self, lat, lon, height_m=0.0, name=None):
        lat = _number(lat, "latitude")
        lon = _number(lon, "longitude")
        height_m = _number(height_m, "height_m")
        if not -90.0 <= lat <= 90.0:
            raise ValueError("latitude %r is outside -90 .. 90 degrees" % lat)
        if not -180.0 <= lon <= 360.0:
            raise ValueError("longitude %r is outside -180 .. 360 degrees" % lon)
        if not -1000.0 <= height_m <= 100000.0:
            raise ValueError("height %r is outside -1000 .. 100000 m" % height_m)
        if name is None:
            name = ",".join(format(v, ".10g") for v in (lat, lon, height_m))
        else:
            name = str(name)
            if not 1 <= len(name) <= 40 or "," in name or "=" in name or not name.isprintable():
                raise ValueError("a site name is 1 to 40 printable characters without ',' or '=': %r"
                                 % name)
        self._c = _satlink.Site(name, lat, lon, height_m)

    name = property(lambda self: self._c.name)
    latitude = property(lambda self: self._c.latitude)
    longitude = property(lambda self: self._c.longitude)
    height_m = property(lambda self: self._c.height_m)

    def __repr__(self):
        return "Site(%r, %r, %r, name=%r)" % (self.latitude, self.longitude, self.height_m, self.name)


def _many(value, kind, what):
    items = [value] if isinstance(value, kind) else list(value)
    for item in items:
        if not isinstance(item, kind):
            raise ValueError("%s must be %s objects, not %s" % (what, kind.__name__, type(item).__name__))
    if not items:
        raise ValueError("no %s given" % what)
    return items


def _text_dtype(texts):
    return "U%d" % max([1] + [len(t) for t in texts])


def _radio_request(min_elevation, frequency, subpoint, sunlight):
    frequency_hz = 0.0
    if frequency is not None:
        frequency_hz = _number(frequency, "frequency")
        if not frequency_hz > 0.0:
            raise ValueError("frequency must be positive (Hz), not %r" % frequency)
    return _satlink.TrackRequest(min_elevation, frequency_hz, bool(subpoint), bool(sunlight))


def _radio_fields(frequency, subpoint, sunlight):
    fields = []
    if frequency is not None:
        fields.append(("doppler", "f8"))
    if subpoint:
        fields += [("subpoint_latitude", "f8"), ("subpoint_longitude", "f8"), ("subpoint_height", "f8")]
    if sunlight:
        fields += [("sunlit", "?"), ("sun_elevation", "f8"), ("site_dark", "?")]
    return fields


def passes(sets, sites, start, end, min_elevation=0.0, any_epoch=False, frequency=None, subpoint=False,
           sunlight=False):
    """The passes of one or several element sets over one or several sites
    in the window [start, end], as a NumPy structured array with a row per
    pass sorted by rise time (then set, then site):

      satellite (catalogue number), name, site (its name), number (the
      pass's number: within the list for one set and site, within the
      schedule for several), rise, culmination, set (datetime64[ns] UTC,
      NaT where the pass lacks it: a rise before the window, a set after
      it), rise_azimuth, culmination_azimuth, set_azimuth (deg clockwise from
      north), max_elevation (deg), culmination_range (km), duration (s in
      view within the window), never_leaves_view, element_set_age_days
      (days from the set's epoch to the window's start, to 0.001 day, as
      the command line's lists state it; negative before the epoch).

    For one set over one site a satellite that the propagator cannot follow
    through the window (or whose epoch lies further from the window than its
    orbit class allows, unless any_epoch) raises SatvisError (status 1); for
    several it is left out with a SatvisWarning.

    As track() and the command line's pass list: with frequency (Hz) the
    fields rise_doppler, culmination_doppler, set_doppler (Hz, positive
    approaching); with subpoint rise_subpoint_latitude, _longitude (deg),
    _height (km) and the same for culmination_ and set_; with sunlight
    rise_sunlit, rise_sun_elevation (deg, at the site), rise_site_dark and
    the same for culmination_ and set_. An event the pass lacks (NaT) has
    NaN there, and false for the flags.

    An OrbitFile is not taken: its site, lowest elevation and time scale are
    its own; OrbitFile.passes() gives its passes."""
    for source in [sets] if isinstance(sets, (ElementSet, OrbitFile)) else list(sets):
        if isinstance(source, OrbitFile):
            raise TypeError("passes() takes ElementSet objects (one or a sequence), not an OrbitFile: an "
                            "orbit file carries its own site, lowest elevation and time scale; use "
                            "OrbitFile.passes()")
    sets = _many(sets, ElementSet, "element sets")
    sites = _many(sites, Site, "sites")
    names = [s.name for s in sites]
    if len(set(names)) != len(names):
        raise ValueError("two sites share a name")
    min_elevation = _number(min_elevation, "min_elevation")
    request = _radio_request(min_elevation, frequency, subpoint, sunlight)
    radio = _radio_fields(frequency, subpoint, sunlight)
    start_ns = to_ns(start)
    window = _satlink.PassRequest(start_ns, to_ns(end), min_elevation, bool(any_epoch))
    columns, notes = _satlink.passes([s._c for s in sets], [s._c for s in sites], window)
    for note in notes:
        warnings.warn(note, SatvisWarning, stacklevel=2)
    n = len(columns["number"])
    set_names = [s.name for s in sets]
    dtype = [("satellite", "i8"), ("name", _text_dtype(set_names)), ("site", _text_dtype(names)),
             ("number", "i4"), ("rise", "M8[ns]"), ("culmination", "M8[ns]"), ("set", "M8[ns]"),
             ("rise_azimuth", "f8"), ("culmination_azimuth", "f8"), ("set_azimuth", "f8"),
             ("max_elevation", "f8"), ("culmination_range", "f8"), ("duration", "f8"),
             ("never_leaves_view", "?"), ("element_set_age_days", "f8")]
    dtype += [(event + name, kind) for event in ("rise_", "culmination_", "set_") for name, kind in radio]
    out = np.zeros(n, dtype=dtype)
    if radio:
        values = _satlink.pass_radio([s._c for s in sets], [s._c for s in sites], columns, request)
        for name in values:
            out[name] = values[name]
    which = columns["satellite"]
    ages = np.array([_satlink.element_set_age_days(s._c, start_ns) for s in sets], dtype=np.float64)
    out["element_set_age_days"] = ages[which] if n else []
    out["satellite"] = np.array([s.catalogue_number for s in sets], dtype=np.int64)[which] if n else []
    out["name"] = np.array(set_names, dtype=dtype[1][1])[which] if n else []
    out["site"] = np.array(names, dtype=dtype[2][1])[columns["site"]] if n else []
    for field in ("rise", "culmination", "set"):
        out[field] = columns[field].view("M8[ns]")
    for field in ("number", "rise_azimuth", "culmination_azimuth", "set_azimuth", "max_elevation",
                  "culmination_range", "duration", "never_leaves_view"):
        out[field] = columns[field]
    return out


def track(source, site, times, min_elevation=0.0, frequency=None, subpoint=False, sunlight=False,
          any_epoch=False):
    """The look angles of an element set from a site at every time of times
    (a NumPy datetime64 array, or a sequence of times of any accepted form),
    computed in C++ without the GIL. Returns a structured array with the
    fields time (datetime64[ns]), azimuth (deg clockwise from north),
    elevation (deg), range (km), range_rate (km/s, positive moving away),
    visible (elevation >= min_elevation); with frequency (Hz) doppler (Hz,
    positive approaching); with subpoint subpoint_latitude,
    subpoint_longitude (deg) and subpoint_height (km); with sunlight sunlit,
    sun_elevation (deg, at the site) and site_dark; last
    element_set_age_days, the same on every row: days from the set's epoch
    to the track's first (earliest) time, to 0.001 day, as the command
    line's track states it at its window's start. A time at which the
    propagator fails raises SatvisError (status 1), and so do times further
    from the set's epoch than its orbit class allows (unless any_epoch); a
    set that is stale for them gives the command line's SatvisWarning."""
    if not isinstance(source, ElementSet):
        raise ValueError("the source must be an ElementSet, not " + type(source).__name__)
    if not isinstance(site, Site):
        raise ValueError("the site must be a Site, not " + type(site).__name__)
    min_elevation = _number(min_elevation, "min_elevation")
    frequency_hz = 0.0
    if frequency is not None:
        frequency_hz = _number(frequency, "frequency")
        if not frequency_hz > 0.0:
            raise ValueError("frequency must be positive (Hz), not %r" % frequency)
    ns = array_to_ns(times)
    request = _satlink.TrackRequest(min_elevation, frequency_hz, bool(subpoint), bool(sunlight))
    request.any_epoch = bool(any_epoch)
    columns = _satlink.track(source._c, site._c, ns, request)
    for note in columns["notes"]:
        warnings.warn(note, SatvisWarning, stacklevel=2)
    fields = [("time", "M8[ns]"), ("azimuth", "f8"), ("elevation", "f8"), ("range", "f8"),
              ("range_rate", "f8"), ("visible", "?")]
    if frequency is not None:
        fields.append(("doppler", "f8"))
    if subpoint:
        fields += [("subpoint_latitude", "f8"), ("subpoint_longitude", "f8"), ("subpoint_height", "f8")]
    if sunlight:
        fields += [("sunlit", "?"), ("sun_elevation", "f8"), ("site_dark", "?")]
    fields.append(("element_set_age_days", "f8"))
    out = np.empty(len(ns), dtype=fields)
    out["time"] = ns.view("M8[ns]")
    for name, _ in fields[1:-1]:
        out[name] = columns[name]
    out["element_set_age_days"] = _satlink.element_set_age_days(source._c, int(ns.min())) if len(ns) else []
    return out


class OrbitFile:
    """The orbit-file model of orbita.dat: the Kepler ellipse over the
    spherical Earth seen from the file's first antenna, as the menu program
    and "satvis passes" without --tle compute it. Times are seconds on the
    file's own scale (that of the perigee time), not UTC; azimuths here are
    clockwise from north (the menu's reports count them towards the west).
    A file that does not read or check raises SatvisError (status 2)."""

    __slots__ = ("_c", "path")

    def __init__(self, path="orbita.dat"):
        self.path = os.fspath(path)
        self._c = _satlink.load_orbit_file(self.path)

    zone_start = property(lambda self: self._c.zone_start, doc="Start of the file's zone search, s.")
    zone_end = property(lambda self: self._c.zone_end, doc="End of the file's zone search, s.")
    min_elevation = property(lambda self: math.degrees(self._c.min_elevation),
                             doc="The file's lowest elevation that counts as visible, deg.")

    def passes(self, start=None, end=None):
        """The passes of [start, end] s (the file's zone search interval where
        not given): a structured array with number, rise, culmination, set
        (s, NaN where the pass lacks it), rise_azimuth, culmination_azimuth,
        set_azimuth (deg clockwise from north), max_elevation (deg),
        culmination_range (km), duration (s) and never_leaves_view. A zone
        search that cannot go on raises SatvisError (status 1) with the
        command line's text."""
        start = None if start is None else _number(start, "start")
        end = None if end is None else _number(end, "end")
        columns = _satlink.orbit_passes(self._c, start, end)
        fields = [("number", "i4"), ("rise", "f8"), ("culmination", "f8"), ("set", "f8"),
                  ("rise_azimuth", "f8"), ("culmination_azimuth", "f8"), ("set_azimuth", "f8"),
                  ("max_elevation", "f8"), ("culmination_range", "f8"), ("duration", "f8"),
                  ("never_leaves_view", "?")]
        out = np.zeros(len(columns["number"]), dtype=fields)
        for name, _ in fields:
            out[name] = columns[name]
        return out

    def track(self, times):
        """The look angles at every time of times (s): a structured array with
        time, azimuth (deg clockwise from north), elevation (deg), range (km)
        and visible (at or above the file's lowest elevation)."""
        t = np.ascontiguousarray(np.asarray(times, dtype=np.float64).reshape(-1))
        columns = _satlink.orbit_look(self._c, t)
        fields = [("time", "f8"), ("azimuth", "f8"), ("elevation", "f8"), ("range", "f8"), ("visible", "?")]
        out = np.empty(len(t), dtype=fields)
        out["time"] = t
        for name, _ in fields[1:]:
            out[name] = columns[name]
        return out

    def __repr__(self):
        return "OrbitFile(%r)" % self.path
