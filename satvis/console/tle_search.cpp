/*
 * Turns pass-search and propagation-check outcomes into values and message text that the caller
 * can act on. The two window checks write their message only when they object, so a caller reads
 * it only after a true or nonzero result. The search fills the propagator and source that its
 * caller owns, then runs over them and hands back status, message and passes together.
 */
#include "console/tle_search.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "base/termination.h"

std::string EpochFailureMessage(const TleRecord& record, const TleSatellite& satellite,
                                Sgp4Error error) {
    char line[512];
    std::snprintf(line, sizeof line, "%s: the propagator fails at its epoch %s already: %s (error %d)",
                  SatelliteLabel(record).c_str(), FormatUtc(satellite.epoch, 0).c_str(),
                  Sgp4ErrorText(error), static_cast<int>(error));
    return line;
}

bool EpochTooFar(const TleWindow& window, std::string& message) {
    const TleSatellite& satellite = window.satellite;
    const TimePoint& from = window.from;
    const TimePoint& to = window.to;
    const TleOrbitClass orbit_class = OrbitClassOf(satellite);
    const double limit = EpochDistanceLimit(orbit_class);
    const double from_epoch = SecondsBetween(satellite.epoch, from);
    const double to_epoch = SecondsBetween(satellite.epoch, to);
    // The distance from the epoch peaks at one end of the window, so testing the two ends covers
    // everything between. With from 2 days before the epoch and to 5 days after, the 5 is tested;
    // on a tie, to is used.
    const bool from_farther = std::fabs(from_epoch) > std::fabs(to_epoch);
    const double farthest = from_farther ? from_epoch : to_epoch;
    // A window reaching exactly to the limit is still accepted.
    if (std::fabs(farthest) <= limit) return false;
    const std::string reach = FormatUtc(from_farther ? from : to, 0);
    char days[64];
    // The sign of the offset picks the word and its size the number: -216000 s prints as "2.5 days
    // before".
    std::snprintf(days, sizeof days, "%.1f days %s", std::fabs(farthest) / 86400.0,
                  farthest < 0.0 ? "before" : "after");
    char line[768];
    std::snprintf(line, sizeof line,
                  "%s: the window reaches %s, %s the element set's epoch %s; a %s is "
                  "propagated at most %.0f days from its epoch (--any-epoch lifts this bound)",
                  window.label.c_str(), reach.c_str(), days, FormatUtc(satellite.epoch, 0).c_str(),
                  orbit_class == TleOrbitClass::NearEarth ? "near-Earth set (period below 225 min)"
                                                          : "deep-space set (period of 225 min or more)",
                  limit / 86400.0);
    message = line;
    return true;
}

int CheckTleWindow(const TleWindow& window, double step, std::string& message) {
    const PropagatorFailure failure = FirstPropagatorFailure(window.satellite, window.from, window.to, step);
    if (!failure.failed) return 0;
    const TimePoint& when = failure.when;
    const Sgp4Error error = failure.error;
    char line[512];
    std::snprintf(line, sizeof line, "%s: the propagator fails at %s, inside the window: %s (error %d)",
                  window.label.c_str(), FormatUtc(when, 0).c_str(), Sgp4ErrorText(error),
                  static_cast<int>(error));
    message = line;
    return 1;
}

TlePassResult FindTlePasses(const TlePassQuery& query, TlePropagator& propagator,
                            SatelliteSource& source, Sgp4Error& error) {
    const TleSatellite& satellite = *query.satellite;
    // The propagator must be set before the source is built on it. Both live with the caller, so
    // the source stays usable after this returns.
    propagator = TlePropagatorFor(satellite);
    source = TleSource(propagator, *query.site, query.from, query.min_elevation, error);
    const std::atomic<bool>* cancel = query.cancel != nullptr ? query.cancel : &TerminationRequested();
    // Window times are seconds counted from query.from, the same start the source was given.
    PassWindow window{0.0, query.span, RunSettings{}, cancel};
    window.settings.zone_step = static_cast<float>(ElementSetScanStep(satellite));
    window.settings.zone_tolerance = source.zone_tolerance;
    PassesOutcome found = SourcePasses(source, window, *query.label);
    // Only a stop through the program's own flag ends the run here; a caller's flag falls through
    // and is reported in the result.
    if (found.failure.cancelled && query.cancel == nullptr) EndByTermination();
    TlePassResult result;
    result.cancelled = found.failure.cancelled;
    result.status = found.failure.status;
    result.message = std::move(found.failure.message);
    result.passes = std::move(found.passes);
    return result;
}
