#include "console/tle_search.h"

#include <cmath>
#include <cstdio>

#include "base/termination.h"

std::string TleLabel(const TleRecord& record) {
    return "satellite " + std::to_string(record.elements.catalogue_number) +
           (record.name.empty() ? "" : " (" + record.name + ")");
}

std::string EpochFailureMessage(const TleRecord& record, const TleSatellite& satellite,
                                Sgp4Error error) {
    char line[512];
    std::snprintf(line, sizeof line, "%s: the propagator fails at its epoch %s already: %s (error %d)",
                  TleLabel(record).c_str(), FormatUtc(satellite.epoch, 0).c_str(),
                  Sgp4ErrorText(error), static_cast<int>(error));
    return line;
}

bool EpochTooFar(const TleSatellite& satellite, const std::string& label, const TimePoint& from,
                 const TimePoint& to, std::string& message) {
    const TleOrbitClass orbit_class = OrbitClassOf(satellite);
    const double limit = EpochDistanceLimit(orbit_class);
    const double from_epoch = SecondsBetween(satellite.epoch, from);
    const double to_epoch = SecondsBetween(satellite.epoch, to);
    const bool from_farther = std::fabs(from_epoch) > std::fabs(to_epoch);
    const double farthest = from_farther ? from_epoch : to_epoch;
    if (std::fabs(farthest) <= limit) return false;
    const std::string reach = FormatUtc(from_farther ? from : to, 0);
    char days[64];
    std::snprintf(days, sizeof days, "%.1f days %s", std::fabs(farthest) / 86400.0,
                  farthest < 0.0 ? "before" : "after");
    char line[768];
    std::snprintf(line, sizeof line,
                  "%s: the window reaches %s, %s the element set's epoch %s; a %s is "
                  "propagated at most %.0f days from its epoch (--any-epoch lifts this bound)",
                  label.c_str(), reach.c_str(), days, FormatUtc(satellite.epoch, 0).c_str(),
                  orbit_class == TleOrbitClass::NearEarth
                      ? "near-Earth set (period below 225 min)"
                      : "deep-space set (period of 225 min or more)",
                  limit / 86400.0);
    message = line;
    return true;
}

double TleScanStep(const TleSatellite& satellite) {
    const double period = 86400.0 / satellite.record.revolutions_per_day;
    double step = period / 200.0;
    if (step < 5.0) step = 5.0;
    if (step > 120.0) step = 120.0;
    return step;
}

int CheckTleWindow(const TleSatellite& satellite, const std::string& label, const TimePoint& from,
                   const TimePoint& to, double step, std::string& message) {
    const PropagatorFailure failure = FirstPropagatorFailure(satellite, from, to, step);
    if (!failure.failed) return 0;
    const TimePoint& when = failure.when;
    const Sgp4Error error = failure.error;
    char line[512];
    std::snprintf(line, sizeof line, "%s: the propagator fails at %s, inside the window: %s (error %d)",
                  label.c_str(), FormatUtc(when, 0).c_str(), Sgp4ErrorText(error),
                  static_cast<int>(error));
    message = line;
    return 1;
}

TlePassResult FindTlePasses(const TlePassQuery& query, TlePropagator& propagator,
                            SatelliteSource& source, Sgp4Error& error) {
    TlePassResult result;
    const TleSatellite& satellite = *query.satellite;
    const std::string& label = *query.label;
    const double step = TleScanStep(satellite);
    propagator = TlePropagatorFor(satellite);
    source = TleSource(propagator, *query.site, query.from, query.min_elevation, error);
    RunSettings settings{};
    settings.zone_step = static_cast<float>(step);
    settings.zone_tolerance = source.zone_tolerance;
    PassSearch search;
    PassSearchStart(search, source, settings, 0.0, query.span);
    for (;;) {
        if (TerminationSignal() != 0) EndByTermination();
        Pass pass;
        R2cadaDiagnostic diagnostic;
        const PassStep next = PassSearchNext(search, pass, diagnostic);
        if (next == PassStep::Pass) {
            if (!PassValuesFinite(pass)) {
                char line[512];
                std::snprintf(line, sizeof line,
                              "%s: the pass search cannot go on: pass %d gives a value that is not a "
                              "finite number",
                              label.c_str(), static_cast<int>(pass.number));
                result.status = 1;
                result.message = line;
                return result;
            }
            result.passes.push_back(pass);
            continue;
        }
        if (error != Sgp4Error::None) {
            char line[512];
            std::snprintf(line, sizeof line, "%s: the propagator fails inside the window: %s (error %d)",
                          label.c_str(), Sgp4ErrorText(error), static_cast<int>(error));
            result.status = 1;
            result.message = line;
        } else if (next != PassStep::Finished) {
            result.status = 1;
            result.message = label + ": the pass search cannot go on";
        }
        return result;
    }
}
