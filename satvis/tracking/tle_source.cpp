#include "tracking/tle_source.h"

#include <cmath>

Sgp4Error TleSatelliteInit(const TleRecord& record, TleSatellite& satellite) {
    satellite.record = record;
    satellite.epoch = FromUtcJulianDate(record.epoch_jd_day, record.epoch_jd_fraction);
    return Sgp4Init(record.elements, satellite.model);
}

double MinutesFromEpoch(const TleSatellite& satellite, const TimePoint& t) {
    return SecondsBetween(satellite.epoch, t) / 60.0;
}

Sgp4Error TleLookAt(const TleSatellite& satellite, const GroundSite& site, const TimePoint& t,
                    Topocentric& look) {
    Sgp4Model model = satellite.model;
    Sgp4State teme{};
    const Sgp4Error error = Sgp4Propagate(model, MinutesFromEpoch(satellite, t), teme);
    if (error != Sgp4Error::None) return error;
    EarthFixedState fixed{};
    TemeToEarthFixed(teme, t, fixed);
    LookFromSite(site, fixed, look);
    return Sgp4Error::None;
}

TlePropagator TlePropagatorFor(const TleSatellite& satellite) {
    return TlePropagator{&satellite, satellite.model, Ut1Day{}};
}

Sgp4Error TleLookAt(TlePropagator& propagator, const GroundSite& site, const TimePoint& t,
                    Topocentric& look) {
    Sgp4State teme{};
    const Sgp4Error error =
        Sgp4Propagate(propagator.model, MinutesFromEpoch(*propagator.satellite, t), teme);
    if (error != Sgp4Error::None) return error;
    double ut11 = 0.0, ut12 = 0.0;
    Ut1JulianDate(propagator.day, t, ut11, ut12);
    EarthFixedState fixed{};
    TemeToEarthFixedUt1(teme, ut11, ut12, fixed);
    LookFromSite(site, fixed, look);
    return Sgp4Error::None;
}

bool FirstPropagatorFailure(const TleSatellite& satellite, const TimePoint& from,
                            const TimePoint& to, double step, TimePoint& when, Sgp4Error& error) {
    Sgp4Model model = satellite.model;
    Sgp4State state{};
    const double span = SecondsBetween(from, to);
    double good = -1.0;  // last sample that propagated, s from from
    for (long k = 0;; ++k) {
        double s = k * step;
        if (s > span) s = span;
        const Sgp4Error e = Sgp4Propagate(model, MinutesFromEpoch(satellite, AddSeconds(from, s)), state);
        if (e != Sgp4Error::None) {
            error = e;
            double lo = good, hi = s;
            while (lo >= 0.0 && hi - lo > 1.0) {
                const double mid = 0.5 * (lo + hi);
                const Sgp4Error m =
                    Sgp4Propagate(model, MinutesFromEpoch(satellite, AddSeconds(from, mid)), state);
                if (m == Sgp4Error::None) {
                    lo = mid;
                } else {
                    hi = mid;
                    error = m;
                }
            }
            when = AddSeconds(from, hi);
            return true;
        }
        good = s;
        if (s >= span) return false;
    }
}
