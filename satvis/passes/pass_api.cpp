/*
 * Turns a satellite source and a time window into a list of passes or the rows of a track,
 * reporting trouble in a PassFailure instead of printing it. ElementSetPasses checks the
 * propagator over the window, builds a source whose time 0 is the window's start and hands it to
 * SourcePasses, which collects passes until the search ends, fails or is cancelled. The two track
 * functions space their rows alike, but ElementSetTrack calls the propagator directly and stops at
 * its first error. Each loop polls the cancel flag before doing more work.
 */
#include "passes/pass_api.h"

#include <cmath>
#include <cstdio>

namespace {

PassFailure Failed(int status, const std::string& message) {
    PassFailure failure;
    failure.status = status;
    failure.message = message;
    return failure;
}

std::string PropagatorFails(const std::string& label, Sgp4Error error) {
    // snprintf cuts a message that would overrun the buffer, so a long label costs the text its
    // end.
    char line[512];
    std::snprintf(line, sizeof line, "%s: the propagator fails inside the window: %s (error %d)",
                  label.c_str(), Sgp4ErrorText(error), static_cast<int>(error));
    return line;
}

std::string PropagatorFailsAt(const std::string& label, const TimePoint& when, Sgp4Error error) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s: the propagator fails at %s, inside the window: %s (error %d)", label.c_str(), FormatUtc(when, 0).c_str(), Sgp4ErrorText(error),
                  static_cast<int>(error));
    return line;
}

bool Cancelled(const std::atomic<bool>* cancel, PassFailure& failure) {
    if (cancel == nullptr || !cancel->load()) return false;
    failure.status = 1;
    failure.cancelled = true;
    failure.message = "cancelled";
    return true;
}

// The order test alone would accept an infinite bound, such as from = 0 and to = infinity.
bool ForwardWindow(const double& from, const double& to) {
    return std::isfinite(from) && std::isfinite(to) && from < to;
}

}  // namespace

std::string SatelliteLabel(const TleRecord& record) {
    return "satellite " + std::to_string(record.elements.catalogue_number) +
           (record.name.empty() ? "" : " (" + record.name + ")");
}

double ElementSetScanStep(const TleSatellite& satellite) {
    // At 15 revolutions a day the period is 5760 s and the step 28.8 s; at 1 a day 432 s is cut to
    // 120 s.
    const double period = 86400.0 / satellite.record.revolutions_per_day;
    double step = period / 200.0;
    if (step < 5.0) step = 5.0;
    if (step > 120.0) step = 120.0;
    return step;
}

PassesOutcome SourcePasses(const SatelliteSource& source, const PassWindow& window,
                           const std::string& label) {
    PassesOutcome out;
    if (!ForwardWindow(window.from, window.to)) {
        out.failure = Failed(2, label + ": the window does not run forward");
        return out;
    }
    PassSearch search;
    PassSearchStart(search, source, window.settings, window.from, window.to);
    for (;;) {
        if (Cancelled(window.cancel, out.failure)) return out;
        Pass pass;
        // The diagnostic is written straight into the failure record, which is why the exits below
        // set its fields singly: assigning from Failed would wipe it.
        const PassStep next = PassSearchNext(search, pass, out.failure.diagnostic);
        if (next == PassStep::Pass) {
            if (!PassValuesFinite(pass)) {
                char line[512];
                std::snprintf(line, sizeof line,
                              "%s: the pass search cannot go on: pass %d gives a value that is not a "
                              "finite number",
                              label.c_str(), static_cast<int>(pass.number));
                out.failure.status = 1;
                out.failure.message = line;
                out.failure.step = next;
                return out;
            }
            out.passes.push_back(pass);
            continue;
        }
        out.failure.step = next;
        // A failed look counts as not visible, so a search can reach Finished despite a propagator
        // error; the recorded error is therefore checked before the step. Sources built by
        // ElementsSource carry a null pointer here.
        const Sgp4Error error = source.model == SatelliteModel::Tle && source.propagation_error
                                    ? *source.propagation_error
                                    : Sgp4Error::None;
        if (error != Sgp4Error::None) {
            out.failure.status = 1;
            out.failure.message = PropagatorFails(label, error);
        } else if (next != PassStep::Finished) {
            out.failure.status = 1;
            out.failure.message = label + ": the pass search cannot go on";
        }
        return out;
    }
}

SourceTrackOutcome SourceTrack(const SatelliteSource& source, const PassWindow& window,
                               const double& step) {
    SourceTrackOutcome out;
    const double from = window.from, to = window.to;
    if (!ForwardWindow(from, to) || !(step > 0.0) || !std::isfinite(step)) {
        out.failure = Failed(2, "a track needs a window that runs forward and a step above 0");
        return out;
    }
    // Counts one row per step plus the first: 999999 s at 1 s gives exactly 1000000 rows and is
    // accepted.
    if ((to - from) / step + 1.0 > TRACK_ROWS_AT_MOST) {
        out.failure = Failed(2, "a track of more than 1000000 rows is refused");
        return out;
    }
    for (long n = 0;; ++n) {
        if (Cancelled(window.cancel, out.failure)) return out;
        // Multiplying from the start keeps rounding errors from adding up row by row. A window of
        // 0 to 100 with step 30 gives 0, 30, 60, 90 and a clamped last row at 100.
        double t = from + n * step;
        if (t > to) t = to;
        LookAngleResult row;
        LookAngles(source, t, row);
        out.rows.push_back(row);
        if (t >= to) break;
    }
    return out;
}

PassesOutcome ElementSetPasses(const ElementSetView& view) {
    PassesOutcome out;
    const TleSatellite& satellite = *view.satellite;
    const double span = SecondsBetween(view.from, view.to);
    // Written as a negation so that a NaN span is refused too.
    if (!(span > 0.0)) {
        out.failure = Failed(2, view.label + ": the window does not run forward");
        return out;
    }
    const double step = ElementSetScanStep(satellite);
    // Comes before the search so that a failure is reported with its instant; the search itself
    // records only an error code.
    const PropagatorFailure check = FirstPropagatorFailure(satellite, view.from, view.to, step);
    if (check.failed) {
        out.failure = Failed(1, PropagatorFailsAt(view.label, check.when, check.error));
        return out;
    }
    // The source holds pointers to error and propagator, so both must live until SourcePasses
    // returns. An error can still appear after the check above, as bisection looks at times
    // between the scan steps.
    Sgp4Error error = Sgp4Error::None;  // where the search records a failure of the propagator
    TlePropagator propagator = TlePropagatorFor(satellite);  // outlives the source
    const SatelliteSource source = TleSource(propagator, view.site, view.from, view.min_elevation, error);
    PassWindow window{0.0, span, RunSettings{}, view.cancel};
    window.settings.zone_step = static_cast<float>(step);
    window.settings.zone_tolerance = source.zone_tolerance;
    return SourcePasses(source, window, view.label);
}

ElementSetTrackOutcome ElementSetTrack(const ElementSetView& view, const double& step) {
    ElementSetTrackOutcome out;
    const double span = SecondsBetween(view.from, view.to);
    if (!(span > 0.0) || !(step > 0.0) || !std::isfinite(step)) {
        out.failure = Failed(
            2, view.label + ": a track needs a window that runs forward and a step above 0");
        return out;
    }
    if (span / step + 1.0 > TRACK_ROWS_AT_MOST) {
        out.failure = Failed(2, view.label + ": a track of more than 1000000 rows is refused");
        return out;
    }
    TlePropagator propagator = TlePropagatorFor(*view.satellite);  // the model carried on
    for (long n = 0;; ++n) {
        if (Cancelled(view.cancel, out.failure)) return out;
        double s = n * step;
        if (s > span) s = span;
        ElementSetRow row{};
        row.time = s;
        const TimePoint at = AddSeconds(view.from, s);
        const Sgp4Error error = TleLookAt(propagator, view.site, at, row.look);
        if (error != Sgp4Error::None) {
            out.failure = Failed(1, PropagatorFailsAt(view.label, at, error));
            // A propagator error discards the rows gathered so far, whereas the non-finite exit
            // below and a cancellation keep them.
            out.rows.clear();
            return out;
        }
        if (!std::isfinite(row.look.azimuth) || !std::isfinite(row.look.elevation) ||
            !std::isfinite(row.look.range) || !std::isfinite(row.look.range_rate)) {
            out.failure = Failed(1, view.label + ": the track cannot go on: its row at " +
                                        FormatUtc(at, 0) +
                                        " gives a value that is not a finite number");
            return out;
        }
        row.visible = row.look.elevation >= view.min_elevation;
        out.rows.push_back(row);
        if (s >= span) break;
    }
    return out;
}
