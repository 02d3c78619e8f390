// The C++ side of the Python package satlink: satvis's element-set reading,
// pass search and look angles, called with NumPy arrays. Times cross the
// boundary as int64 nanoseconds since 1970-01-01T00:00:00 UTC without leap
// seconds (NumPy's datetime64[ns]); the pure-Python side (satlink/satvis.py)
// turns datetime, datetime64 and ISO texts into them and builds the
// structured arrays from the columns returned here.
//
// Nothing here ends the interpreter: a failure the command line reports
// with status 1 or 2 is raised as satlink.SatvisError(status, message), a
// bad argument as ValueError. The loops over many times or passes run with
// the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/batch.h"
#include "console/tle_search.h"
#include "nanosecond_time.h"
#include "base/cp866.h"
#include "tracking/omm_file.h"
#include "files/schedule_writer.h"
#include "tracking/tle_file.h"
#include "tracking/earth.h"
#include "tracking/element_age.h"
#include "tracking/radio.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"
#include "watched_work.h"

namespace py = pybind11;

namespace {


// A failure that the command line reports with an exit status.
struct SatvisFailure {
    int status;
    std::string message;
};

// One element set, set up for the propagator at its epoch.
struct ElementSet {
    TleSatellite satellite;
    std::string label;
    Sgp4Error at_epoch = Sgp4Error::None;  // the propagator's error at the epoch
    std::string epoch_message;             // its message when there is one
};

struct Site {
    std::string name;
    GroundSite ground;
};

// FromNanoseconds, with ValueError for a time it cannot convert.
TimePoint TimeOf(std::int64_t ns) {
    TimePoint t{};
    std::string error;
    if (!FromNanoseconds(ns, t, error)) throw py::value_error(error);
    return t;
}

// Days from the set's epoch to the window's start, to 0.001 day, as every
// pass list and track of the command line states it (element_set_age_days).
double WindowStartAgeDays(const ElementSet& set, std::int64_t from_ns) {
    return std::round(ElementSetAgeDays(set.satellite, TimeOf(from_ns)) * 1000.0) / 1000.0;
}

ElementSet MakeElementSet(const TleRecord& record) {
    ElementSet set;
    set.at_epoch = TleSatelliteInit(record, set.satellite);
    set.label = SatelliteLabel(record);
    if (set.at_epoch != Sgp4Error::None)
        set.epoch_message = EpochFailureMessage(record, set.satellite, set.at_epoch);
    return set;
}

// The sets of a file and the notes of the sets left out (strict: none is
// left out, the first fault fails).
py::tuple ReadElements(const std::string& path, bool strict) {
    std::vector<TleRecord> sets;
    std::vector<TleSkipped> skipped;
    std::string error;
    bool read = false;
    {
        py::gil_scoped_release release;
        read = strict ? ReadElementSetFile(path, TleReadOptions{}, sets, error)
                      : ReadElementSetFileLenient(path, TleReadOptions{}, sets, skipped, error);
    }
    if (!read) throw SatvisFailure{2, error};
    std::vector<ElementSet> out;
    for (const TleRecord& r : sets) out.push_back(MakeElementSet(r));
    std::vector<std::string> notes;
    for (const TleSkipped& s : skipped) notes.push_back(s.message + " (" + s.left_out + ")");
    return py::make_tuple(out, notes);
}

// The element set of two lines (and an optional name).
ElementSet ParseElements(const std::string& name, const std::string& line1, const std::string& line2) {
    TleRecord record;
    std::string error;
    if (!ParseTle({"element set", 1, line1, line2}, TleReadOptions{}, record, error))
        throw py::value_error(error);
    record.name = name;
    return MakeElementSet(record);
}

Site MakeNamedSite(const std::string& name, double latitude, double longitude, double height_m) {
    Site site;
    site.name = name;
    MakeSite(latitude, longitude, height_m, site.ground);
    return site;
}

// Column arrays of a pass table.
struct PassColumns {
    std::vector<std::int64_t> satellite, site, number;
    std::vector<std::int64_t> rise, culmination, set;
    std::vector<double> rise_azimuth, culmination_azimuth, set_azimuth, max_elevation,
        culmination_range, duration;
    std::vector<bool> never_leaves_view;
};

std::int64_t EventTime(const TimePoint& from, const PassEvent& e) {
    return e.known ? ToNanoseconds(AddSeconds(from, e.look.time)) : NAT;
}
double EventAzimuth(const PassEvent& e) { return e.known ? AzimuthNorthEast(e.look.azimuth) : NAN; }

// The command line's warning for a set further from the window than its
// orbit class keeps it fresh (the text of satvis's pass lists and tracks);
// empty when it is not stale.
std::string StaleNote(const ElementSet& s, const TimePoint& from, const TimePoint& to) {
    const double age = WindowAgeDays(s.satellite, from, to);
    if (!(age > StaleAgeDays(s.satellite))) return std::string();
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s: the element set (epoch %s) is %.2f days from the window; sets of a %s "
                  "are stale after %.0f days",
                  s.label.c_str(), FormatUtc(s.satellite.epoch, 0).c_str(), age,
                  OrbitClassName(s.satellite), StaleAgeDays(s.satellite));
    return line;
}

// Runs a loop over n rows (times of a track): watched (watched_work.h: Ctrl-C
// stops it between two rows, at its next look at cancel, and raises
// KeyboardInterrupt) when it is long enough for the start of a thread to
// cost nothing against it; a shorter one, over within a few milliseconds,
// on the calling thread with the GIL released.
constexpr py::ssize_t WATCHED_ROWS_AT_LEAST = 4096;
void RunRows(py::ssize_t n, const std::function<void()>& rows, std::atomic<bool>& cancel) {
    if (n >= WATCHED_ROWS_AT_LEAST) {
        satlink::RunWatched(rows, cancel);
        return;
    }
    py::gil_scoped_release release;
    rows();
}

// The passes of every set over every site in [from, to], sorted by rise time,
// then set, then site. With one set over one site a failure raises; with
// several, a set that fails is left out and its message returned.
// The window of a pass search (ns of UTC) and what it asks for.
struct PassRequest {
    std::int64_t from_ns, to_ns;
    double min_elevation;  // deg
    bool any_epoch;        // no bound on the window's distance from the epochs
};

py::tuple Passes(const std::vector<ElementSet>& sets, const std::vector<Site>& sites, const PassRequest& request) {
    const double min_elevation = request.min_elevation;
    const bool any_epoch = request.any_epoch;
    const std::int64_t from_ns = request.from_ns, to_ns = request.to_ns;
    if (sets.empty()) throw py::value_error("no element set given");
    if (sites.empty()) throw py::value_error("no site given");
    const TimePoint from = TimeOf(from_ns), to = TimeOf(to_ns);
    const double span = SecondsBetween(from, to);
    if (!(span > 0.0)) throw py::value_error("the end of the window is not after its start");
    if (!std::isfinite(min_elevation) || min_elevation < -90.0 || min_elevation > 90.0)
        throw py::value_error("min_elevation must lie in -90 .. 90 degrees");
    const bool several = sets.size() > 1 || sites.size() > 1;
    std::vector<std::string> warnings;
    std::vector<SchedulePass> all;
    std::atomic<bool> cancel{false};
    // The search stops between two sets or two passes once Ctrl-C sets the flag.
    satlink::RunWatched([&] {
        // In the command line's order: the sets the propagator cannot start,
        // those too far from the window, the warnings of stale sets, then
        // the sets it cannot follow through the window.
        std::vector<std::size_t> started;
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const ElementSet& s = sets[k];
            if (s.at_epoch == Sgp4Error::None) {
                started.push_back(k);
                continue;
            }
            if (!several) throw SatvisFailure{1, s.epoch_message};
            warnings.push_back(s.epoch_message + "; it is left out");
        }
        std::vector<std::size_t> near;
        for (std::size_t k : started) {
            std::string message;
            if (any_epoch || !EpochTooFar({sets[k].satellite, sets[k].label, from, to}, message)) {
                near.push_back(k);
                continue;
            }
            if (!several) throw SatvisFailure{1, message};
            warnings.push_back(message + "; it is left out");
        }
        if (!started.empty() && near.empty())
            throw SatvisFailure{1, "no element set given lies near enough to the window"};
        for (std::size_t k : near) {
            // Stale sets warn with any_epoch too: it lifts the refusal only.
            const std::string note = StaleNote(sets[k], from, to);
            if (!note.empty()) warnings.push_back(note);
        }
        std::vector<std::size_t> kept;
        for (std::size_t k : near) {
            if (cancel.load()) return;
            const ElementSet& s = sets[k];
            std::string message;
            const int status =
                CheckTleWindow({s.satellite, s.label, from, to}, ElementSetScanStep(s.satellite), message);
            if (status == 0) {
                kept.push_back(k);
                continue;
            }
            if (!several) throw SatvisFailure{status, message};
            warnings.push_back(message + "; it is left out");
        }
        if (kept.empty()) throw SatvisFailure{1, "no element set given can be propagated through the window"};
        for (std::size_t k : kept)
            for (std::size_t b = 0; b < sites.size(); ++b) {
                TlePassQuery query{&sets[k].satellite, &sets[k].label, &sites[b].ground, from, span,
                                   min_elevation};
                query.cancel = &cancel;
                TlePropagator propagator;
                SatelliteSource source;
                Sgp4Error error = Sgp4Error::None;
                TlePassResult result = FindTlePasses(query, propagator, source, error);
                if (result.cancelled) return;
                if (result.status != 0) throw SatvisFailure{result.status, result.message};
                for (const Pass& p : result.passes) all.push_back(SchedulePass{k, b, p});
            }
    }, cancel);
    // One set over one site keeps the pass search's numbers, as its pass list does.
    if (several) SortSchedule(all);
    PassColumns c;
    for (const SchedulePass& s : all) {
        const Pass& p = s.pass;
        c.satellite.push_back(static_cast<std::int64_t>(s.satellite));
        c.site.push_back(static_cast<std::int64_t>(s.site));
        c.number.push_back(p.number);
        c.rise.push_back(EventTime(from, p.entry));
        c.culmination.push_back(EventTime(from, p.culmination));
        c.set.push_back(EventTime(from, p.exit));
        c.rise_azimuth.push_back(EventAzimuth(p.entry));
        c.culmination_azimuth.push_back(EventAzimuth(p.culmination));
        c.set_azimuth.push_back(EventAzimuth(p.exit));
        c.max_elevation.push_back(p.culmination.known ? p.culmination.look.elevation : NAN);
        c.culmination_range.push_back(p.culmination.known ? p.culmination.look.range : NAN);
        c.duration.push_back(p.duration);
        c.never_leaves_view.push_back(p.never_leaves_view);
    }
    py::dict d;
    d["satellite"] = py::array(py::cast(c.satellite));
    d["site"] = py::array(py::cast(c.site));
    d["number"] = py::array(py::cast(c.number));
    d["rise"] = py::array(py::cast(c.rise));
    d["culmination"] = py::array(py::cast(c.culmination));
    d["set"] = py::array(py::cast(c.set));
    d["rise_azimuth"] = py::array(py::cast(c.rise_azimuth));
    d["culmination_azimuth"] = py::array(py::cast(c.culmination_azimuth));
    d["set_azimuth"] = py::array(py::cast(c.set_azimuth));
    d["max_elevation"] = py::array(py::cast(c.max_elevation));
    d["culmination_range"] = py::array(py::cast(c.culmination_range));
    d["duration"] = py::array(py::cast(c.duration));
    d["never_leaves_view"] = py::array(py::cast(c.never_leaves_view));
    return py::make_tuple(d, warnings);
}

// The radio values (Doppler, sub-satellite point, sunlight) at the rise,
// culmination and set of every pass of a pass table, as the command line's
// pass list gives them with --frequency, --subpoint and --sunlight: columns
// rise_doppler, culmination_doppler, ... of the row's set over its site; NaN
// (false for the flags) where the pass lacks the event (its time is NaT).
// The table is the dict of columns that passes() returns.
using IndexArray = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
py::dict PassRadioColumns(const std::vector<ElementSet>& sets, const std::vector<Site>& sites,
                          const py::dict& table, const RadioRequest& request) {
    const IndexArray satellite = table["satellite"].cast<IndexArray>(), site = table["site"].cast<IndexArray>(),
                     rise = table["rise"].cast<IndexArray>(), culmination = table["culmination"].cast<IndexArray>(),
                     set = table["set"].cast<IndexArray>();
    const py::ssize_t n = satellite.size();
    if (site.size() != n || rise.size() != n || culmination.size() != n || set.size() != n)
        throw py::value_error("the pass columns differ in length");
    const std::int64_t* which[2] = {satellite.data(), site.data()};
    for (py::ssize_t k = 0; k < n; ++k)
        if (which[0][k] < 0 || static_cast<std::size_t>(which[0][k]) >= sets.size() || which[1][k] < 0 ||
            static_cast<std::size_t>(which[1][k]) >= sites.size())
            throw py::value_error("a pass row names no set or site given");
    const char* prefix[3] = {"rise_", "culmination_", "set_"};
    const std::int64_t* times[3] = {rise.data(), culmination.data(), set.data()};
    std::vector<double> dop(3 * n, NAN), lat(3 * n, NAN), lon(3 * n, NAN), hgt(3 * n, NAN), sun_el(3 * n, NAN);
    std::vector<char> lit(3 * n, 0), dark(3 * n, 0);
    SatvisFailure failure{0, ""};
    {
        py::gil_scoped_release release;
        RadioSampling sampling{request};
        for (py::ssize_t k = 0; k < n && failure.status == 0; ++k) {
            const ElementSet& s = sets[static_cast<std::size_t>(which[0][k])];
            const GroundSite& ground = sites[static_cast<std::size_t>(which[1][k])].ground;
            for (int e = 0; e < 3; ++e) {
                if (times[e][k] == NAT) continue;
                RadioView view{};
                const Sgp4Error error = TleRadioAt(s.satellite, ground, TimeOf(times[e][k]), sampling, view);
                if (error != Sgp4Error::None) {
                    failure = SatvisFailure{1, s.label + ": the propagator fails inside the window: " +
                                                   Sgp4ErrorText(error) + " (error " +
                                                   std::to_string(static_cast<int>(error)) + ")"};
                    break;
                }
                const std::size_t at = static_cast<std::size_t>(e * n + k);
                dop[at] = view.doppler_hz;
                lat[at] = view.subpoint_latitude;
                lon[at] = view.subpoint_longitude;
                hgt[at] = view.subpoint_height;
                sun_el[at] = view.sun_elevation;
                lit[at] = view.sunlit;
                dark[at] = view.site_dark;
            }
        }
    }
    if (failure.status != 0) throw failure;
    py::dict d;
    for (int e = 0; e < 3; ++e) {
        const std::string p = prefix[e];
        auto part = [&](const std::vector<double>& v) {
            return py::array(py::cast(std::vector<double>(v.begin() + e * n, v.begin() + (e + 1) * n)));
        };
        auto flags = [&](const std::vector<char>& v) {
            return py::array(py::cast(std::vector<bool>(v.begin() + e * n, v.begin() + (e + 1) * n)));
        };
        if (request.doppler) d[(p + "doppler").c_str()] = part(dop);
        if (request.subpoint) {
            d[(p + "subpoint_latitude").c_str()] = part(lat);
            d[(p + "subpoint_longitude").c_str()] = part(lon);
            d[(p + "subpoint_height").c_str()] = part(hgt);
        }
        if (request.sunlight) {
            d[(p + "sunlit").c_str()] = flags(lit);
            d[(p + "sun_elevation").c_str()] = part(sun_el);
            d[(p + "site_dark").c_str()] = flags(dark);
        }
    }
    return d;
}

// What a track asks for beside the look angles.
struct TrackRequest {
    double min_elevation = 0.0;
    RadioRequest radio;
    bool any_epoch = false;  // no bound on the distance of the times from the epoch
};

// The look angles (and the radio values asked for) at every time.
py::dict Track(const ElementSet& set, const Site& site,
               const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& times,
               const TrackRequest& request) {
    if (set.at_epoch != Sgp4Error::None) throw SatvisFailure{1, set.epoch_message};
    const py::ssize_t n = times.size();
    const std::int64_t* t = times.data();
    for (py::ssize_t k = 0; k < n; ++k)
        if (t[k] == NAT) throw py::value_error("the times hold a not-a-time (NaT)");
    // The window of the track is its earliest time to its latest, as the
    // command line's runs from --from to --to: the same bound on its
    // distance from the epoch, the same warning of a stale set.
    std::vector<std::string> notes;
    if (n > 0) {
        const std::int64_t first = *std::min_element(t, t + n), last = *std::max_element(t, t + n);
        const TimePoint from = TimeOf(first), to = TimeOf(last);
        std::string message;
        if (!request.any_epoch && EpochTooFar({set.satellite, set.label, from, to}, message))
            throw SatvisFailure{1, message};
        const std::string note = StaleNote(set, from, to);
        if (!note.empty()) notes.push_back(note);
    }
    py::array_t<double> azimuth(n), elevation(n), range(n), range_rate(n);
    py::array_t<bool> visible(n);
    const bool doppler = request.radio.doppler, subpoint = request.radio.subpoint,
               sunlight = request.radio.sunlight;
    py::array_t<double> doppler_hz(doppler ? n : 0), sub_lat(subpoint ? n : 0), sub_lon(subpoint ? n : 0),
        sub_h(subpoint ? n : 0), sun_el(sunlight ? n : 0);
    py::array_t<bool> sunlit(sunlight ? n : 0), dark(sunlight ? n : 0);
    double *az = azimuth.mutable_data(), *el = elevation.mutable_data(), *rg = range.mutable_data(),
           *rr = range_rate.mutable_data();
    bool* vis = visible.mutable_data();
    double *dop = doppler_hz.mutable_data(), *lat = sub_lat.mutable_data(), *lon = sub_lon.mutable_data(),
           *hgt = sub_h.mutable_data(), *sel = sun_el.mutable_data();
    bool *lit = sunlit.mutable_data(), *drk = dark.mutable_data();
    SatvisFailure failure{0, ""};
    std::atomic<bool> cancel{false};
    RunRows(n, [&] {
        const bool radio = RadioAsked(request.radio);
        RadioSampling sampling{request.radio};
        // One propagator for the track, as the command line's: the model
        // copied once and the UTC day of the last look kept.
        TlePropagator propagator = TlePropagatorFor(set.satellite);
        std::int64_t day = INT64_MIN;
        TimePoint midnight{};
        for (py::ssize_t k = 0; k < n; ++k) {
            if (cancel.load(std::memory_order_relaxed)) break;
            std::int64_t d = 0, rest = 0;
            SplitDay(t[k], d, rest);
            if (d != day) {
                day = d;
                midnight = Midnight(d);
            }
            const TimePoint when = AddSeconds(midnight, static_cast<double>(rest) * 1e-9);
            Topocentric look{};
            const Sgp4Error error = TleLookAt(propagator, site.ground, when, look);
            if (error != Sgp4Error::None) {
                char line[512];
                std::snprintf(line, sizeof line, "%s: the propagator fails at %s, inside the window: %s (error %d)",
                              set.label.c_str(), FormatUtc(when, 0).c_str(), Sgp4ErrorText(error),
                              static_cast<int>(error));
                failure = SatvisFailure{1, line};
                break;
            }
            if (!std::isfinite(look.azimuth) || !std::isfinite(look.elevation) || !std::isfinite(look.range) ||
                !std::isfinite(look.range_rate)) {
                failure = SatvisFailure{1, set.label + ": the track cannot go on: its row at " +
                                               FormatUtc(when, 0) + " gives a value that is not a finite number"};
                break;
            }
            az[k] = look.azimuth;
            el[k] = look.elevation;
            rg[k] = look.range;
            rr[k] = look.range_rate;
            vis[k] = look.elevation >= request.min_elevation;
            if (!radio) continue;
            RadioView view{};
            const Sgp4Error radio_error = TleRadioAt(set.satellite, site.ground, when, sampling, view);
            if (radio_error != Sgp4Error::None) {
                failure = SatvisFailure{1, set.label + ": the propagator fails inside the window: " +
                                               Sgp4ErrorText(radio_error) + " (error " +
                                               std::to_string(static_cast<int>(radio_error)) + ")"};
                break;
            }
            if (doppler) dop[k] = view.doppler_hz;
            if (subpoint) {
                lat[k] = view.subpoint_latitude;
                lon[k] = view.subpoint_longitude;
                hgt[k] = view.subpoint_height;
            }
            if (sunlight) {
                lit[k] = view.sunlit;
                sel[k] = view.sun_elevation;
                drk[k] = view.site_dark;
            }
        }
    }, cancel);
    if (failure.status != 0) throw failure;
    py::dict d;
    d["azimuth"] = azimuth;
    d["elevation"] = elevation;
    d["range"] = range;
    d["range_rate"] = range_rate;
    d["visible"] = visible;
    if (doppler) d["doppler"] = doppler_hz;
    if (subpoint) {
        d["subpoint_latitude"] = sub_lat;
        d["subpoint_longitude"] = sub_lon;
        d["subpoint_height"] = sub_h;
    }
    if (sunlight) {
        d["sunlit"] = sunlit;
        d["sun_elevation"] = sun_el;
        d["site_dark"] = dark;
    }
    d["notes"] = notes;
    return d;
}

// The UTC text of a time with decimals digits of the second, as the
// command line writes it.
std::string FormatNanoseconds(std::int64_t ns, int decimals) {
    if (decimals < 0 || decimals > 6) throw py::value_error("decimals must lie in 0 .. 6");
    return FormatUtc(TimeOf(ns), decimals);
}

// An ISO UTC text as nanoseconds (the command line's full form).
std::int64_t ParseNanoseconds(const std::string& text) {
    TimePoint t{};
    std::string error;
    if (!ParseUtc(text, t, error)) throw py::value_error(error);
    return ToNanoseconds(t);
}

// The orbit-file model of orbita.dat: the Kepler ellipse over the spherical
// Earth with the file's antenna, times in seconds on the file's own scale.
struct OrbitModel {
    OrbitRecords records;
    SatelliteSource source;
};

OrbitModel LoadOrbitModel(const std::string& path) {
    OrbitModel model;
    std::string message;
    if (!LoadOrbitRecords(path, model.records, message)) throw SatvisFailure{2, message};
    const OrbitRecords& r = model.records;
    ElementsSource(r.orbit, r.site, r.pair, r.settings, model.source);
    return model;
}

// The passes of [from, to] (the file's zone search interval where not
// given); times in s, azimuths clockwise from north.
py::dict OrbitPasses(const OrbitModel& model, std::optional<double> from_s, std::optional<double> to_s) {
    const RunSettings& settings = model.records.settings;
    const double from = from_s ? *from_s : settings.zone_start;
    const double to = to_s ? *to_s : settings.zone_end;
    if (!std::isfinite(from) || !std::isfinite(to)) throw py::value_error("the window's ends must be finite");
    if ((from_s || to_s) && !(from < to)) throw py::value_error("the end of the window is not after its start");
    std::vector<Pass> passes;
    SatvisFailure failure{0, ""};
    std::atomic<bool> cancel{false};
    // Ctrl-C stops the search between two passes.
    satlink::RunWatched([&] {
        PassSearch search;
        PassSearchStart(search, model.source, settings, from, to);
        while (!cancel.load(std::memory_order_relaxed)) {
            Pass pass;
            R2cadaDiagnostic diagnostic;
            const PassStep step = PassSearchNext(search, pass, diagnostic);
            if (step == PassStep::Pass) {
                if (!PassValuesFinite(pass)) {
                    failure = SatvisFailure{1, "the pass list cannot go on: pass " + std::to_string(pass.number) +
                                                   " gives a value that is not a finite number"};
                    break;
                }
                passes.push_back(pass);
                continue;
            }
            if (step == PassStep::Finished) break;
            if (step == PassStep::DiagnosticStop) {
                std::string text;
                for (const auto& line : diagnostic.lines) {
                    char utf8[4 * R2CADA_DIAGNOSTIC_LINE_SIZE];
                    const std::size_t n = Cp866ToUtf8(line, std::strlen(line), utf8, sizeof utf8, false);
                    if (!text.empty()) text += "\n";
                    text.append(utf8, n);
                }
                failure = SatvisFailure{1, text};
            } else {
                failure = SatvisFailure{1, PassSearchFailure(step)};
            }
            break;
        }
    }, cancel);
    if (failure.status != 0) throw failure;
    PassColumns c;
    auto time = [](const PassEvent& e) { return e.known ? e.look.time : NAN; };
    std::vector<double> rise, culmination, set;
    for (const Pass& p : passes) {
        c.number.push_back(p.number);
        rise.push_back(time(p.entry));
        culmination.push_back(time(p.culmination));
        set.push_back(time(p.exit));
        c.rise_azimuth.push_back(EventAzimuth(p.entry));
        c.culmination_azimuth.push_back(EventAzimuth(p.culmination));
        c.set_azimuth.push_back(EventAzimuth(p.exit));
        c.max_elevation.push_back(p.culmination.known ? p.culmination.look.elevation : NAN);
        c.culmination_range.push_back(p.culmination.known ? p.culmination.look.range : NAN);
        c.duration.push_back(p.duration);
        c.never_leaves_view.push_back(p.never_leaves_view);
    }
    py::dict d;
    d["number"] = py::array(py::cast(c.number));
    d["rise"] = py::array(py::cast(rise));
    d["culmination"] = py::array(py::cast(culmination));
    d["set"] = py::array(py::cast(set));
    d["rise_azimuth"] = py::array(py::cast(c.rise_azimuth));
    d["culmination_azimuth"] = py::array(py::cast(c.culmination_azimuth));
    d["set_azimuth"] = py::array(py::cast(c.set_azimuth));
    d["max_elevation"] = py::array(py::cast(c.max_elevation));
    d["culmination_range"] = py::array(py::cast(c.culmination_range));
    d["duration"] = py::array(py::cast(c.duration));
    d["never_leaves_view"] = py::array(py::cast(c.never_leaves_view));
    d["from"] = from;
    d["to"] = to;
    return d;
}

// The look angles at every time (s on the file's scale), azimuth clockwise
// from north.
py::dict OrbitLook(const OrbitModel& model,
                   const py::array_t<double, py::array::c_style | py::array::forcecast>& times) {
    const py::ssize_t n = times.size();
    const double* t = times.data();
    for (py::ssize_t k = 0; k < n; ++k)
        if (!std::isfinite(t[k])) throw py::value_error("the times must be finite");
    py::array_t<double> azimuth(n), elevation(n), range(n);
    py::array_t<bool> visible(n);
    double *az = azimuth.mutable_data(), *el = elevation.mutable_data(), *rg = range.mutable_data();
    bool* vis = visible.mutable_data();
    std::atomic<bool> cancel{false};
    RunRows(n, [&] {
        for (py::ssize_t k = 0; k < n; ++k) {
            if (cancel.load(std::memory_order_relaxed)) break;
            LookAngleResult look{};
            LookAngles(model.source, t[k], look);
            az[k] = AzimuthNorthEast(look.azimuth);
            el[k] = look.elevation;
            rg[k] = look.range;
            vis[k] = look.visible;
        }
    }, cancel);
    py::dict d;
    d["azimuth"] = azimuth;
    d["elevation"] = elevation;
    d["range"] = range;
    d["visible"] = visible;
    return d;
}

}  // namespace

PYBIND11_MODULE(_satlink, m) {
    m.doc() = "The C++ side of satlink: satvis's pass search and look angles.";
    py::class_<ElementSet>(m, "ElementSet")
        .def_property_readonly("name", [](const ElementSet& s) { return s.satellite.record.name; })
        .def_property_readonly("catalogue_number",
                               [](const ElementSet& s) { return s.satellite.record.elements.catalogue_number; })
        .def_property_readonly("designator", [](const ElementSet& s) { return s.satellite.record.designator; })
        .def_property_readonly("epoch_ns", [](const ElementSet& s) { return ToNanoseconds(s.satellite.epoch); })
        .def_property_readonly("revolutions_per_day",
                               [](const ElementSet& s) { return s.satellite.record.revolutions_per_day; })
        .def_property_readonly("label", [](const ElementSet& s) { return s.label; })
        .def_property_readonly("epoch_failure", [](const ElementSet& s) { return s.epoch_message; });
    py::class_<Site>(m, "Site")
        .def(py::init(&MakeNamedSite), py::arg("name"), py::arg("latitude"), py::arg("longitude"),
             py::arg("height_m"))
        .def_property_readonly("name", [](const Site& s) { return s.name; })
        .def_property_readonly("latitude", [](const Site& s) { return s.ground.latitude; })
        .def_property_readonly("longitude", [](const Site& s) { return s.ground.longitude; })
        .def_property_readonly("height_m", [](const Site& s) { return s.ground.height; });
    py::class_<TrackRequest>(m, "TrackRequest")
        .def(py::init([](double min_elevation, double frequency_hz, bool subpoint, bool sunlight) {
                 TrackRequest r;
                 r.min_elevation = min_elevation;
                 r.radio.doppler = frequency_hz > 0.0;
                 r.radio.frequency_hz = frequency_hz;
                 r.radio.subpoint = subpoint;
                 r.radio.sunlight = sunlight;
                 return r;
             }),
             py::arg("min_elevation"), py::arg("frequency_hz"), py::arg("subpoint"), py::arg("sunlight"))
        .def_readwrite("any_epoch", &TrackRequest::any_epoch);
    py::class_<OrbitModel>(m, "OrbitModel")
        .def_property_readonly("zone_start", [](const OrbitModel& o) { return o.records.settings.zone_start; })
        .def_property_readonly("zone_end", [](const OrbitModel& o) { return o.records.settings.zone_end; })
        .def_property_readonly("min_elevation",
                               [](const OrbitModel& o) { return o.records.settings.min_elevation; });
    m.def("load_orbit_file", &LoadOrbitModel, py::arg("path"));
    m.def("orbit_passes", &OrbitPasses, py::arg("model"), py::arg("from_s"), py::arg("to_s"));
    m.def("orbit_look", &OrbitLook, py::arg("model"), py::arg("times_s"));
    m.def("read_elements", &ReadElements, py::arg("path"), py::arg("strict"));
    m.def("parse_elements", &ParseElements, py::arg("name"), py::arg("line1"), py::arg("line2"));
    py::class_<PassRequest>(m, "PassRequest")
        .def(py::init([](std::int64_t from_ns, std::int64_t to_ns, double min_elevation, bool any_epoch) {
                 return PassRequest{from_ns, to_ns, min_elevation, any_epoch};
             }),
             py::arg("from_ns"), py::arg("to_ns"), py::arg("min_elevation"), py::arg("any_epoch"));
    m.def("passes", &Passes, py::arg("sets"), py::arg("sites"), py::arg("request"));
    m.def("pass_radio",
          [](const std::vector<ElementSet>& sets, const std::vector<Site>& sites, const py::dict& table,
             const TrackRequest& request) { return PassRadioColumns(sets, sites, table, request.radio); },
          py::arg("sets"), py::arg("sites"), py::arg("table"), py::arg("request"));
    m.def("track", &Track, py::arg("set"), py::arg("site"), py::arg("times_ns"), py::arg("request"));
    m.def("element_set_age_days", &WindowStartAgeDays, py::arg("set"), py::arg("from_ns"));
    m.def("format_utc", &FormatNanoseconds, py::arg("ns"), py::arg("decimals"));
    m.def("parse_utc", &ParseNanoseconds, py::arg("text"));

    // SatvisFailure becomes satlink.SatvisError(status, message).
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const SatvisFailure& f) {
            py::object cls = py::module_::import("satlink._errors").attr("SatvisError");
            py::object error = cls(f.status, f.message);
            PyErr_SetObject(cls.ptr(), error.ptr());
        }
    });
}
