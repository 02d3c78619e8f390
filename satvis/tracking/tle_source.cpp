#include "tracking/tle_source.h"

#include <cmath>

Sgp4Error TleSatelliteInit(const TleRecord& record, TleSatellite& satellite) {
    satellite.record = record;
    satellite.epoch = FromDayCount(UtcDayCount{record.epoch_jd_day, record.epoch_jd_fraction});
    return Sgp4Init(record.elements, satellite.model);
}

TleOrbitClass OrbitClassOf(const TleSatellite& satellite) {
    return satellite.model.deep_space ? TleOrbitClass::DeepSpace : TleOrbitClass::NearEarth;
}

double EpochDistanceLimit(TleOrbitClass orbit_class) {
    constexpr double DAY = 86400.0;
    return orbit_class == TleOrbitClass::NearEarth ? 60.0 * DAY : 180.0 * DAY;
}

bool PlausibleState(const TleSatellite& satellite, const Sgp4State& teme) {
    const double* p = teme.position;
    const double* v = teme.velocity;
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const double a = satellite.model.ao * wgs72::RADIUS;  // mean semi-major axis, km
    const double e = satellite.model.elements.eccentricity;
    if (!std::isfinite(r) || !std::isfinite(v2) || !(r > 0.0)) return false;
    if (!(r <= 2.0 * a * (1.0 + e))) return false;
    // 1 / a from the energy equation: positive for a bound orbit.
    const double inverse_axis = 2.0 / r - v2 / wgs72::MU;
    return inverse_axis > 0.0 && inverse_axis * a >= 0.5 && inverse_axis * a <= 2.0;
}

namespace {

double Minutes(const TleSatellite& satellite, const UtcDayCount& now) {
    return ((now.day - satellite.record.epoch_jd_day) +
            (now.fraction - satellite.record.epoch_jd_fraction)) *
           1440.0;
}

// One propagation step with the plausibility check of its state.
Sgp4Error PropagateChecked(const TleSatellite& satellite, Sgp4Model& model, Ut1Day& day,
                           const TimePoint& t, Sgp4State& state) {
    const Sgp4Error error = Sgp4Propagate(model, MinutesFromEpoch(satellite, day, t), state);
    if (error != Sgp4Error::None) return error;
    return PlausibleState(satellite, state) ? Sgp4Error::None : Sgp4Error::Implausible;
}

}  // namespace

double MinutesFromEpoch(const TleSatellite& satellite, const TimePoint& t) {
    return Minutes(satellite, DayCountOf(t));
}

double MinutesFromEpoch(const TleSatellite& satellite, Ut1Day& day, const TimePoint& t) {
    return Minutes(satellite, DayCountOf(day, t));
}

Sgp4Error TleLookAt(const TleSatellite& satellite, const GroundSite& site, const TimePoint& t,
                    Topocentric& look) {
    Sgp4Model model = satellite.model;
    Ut1Day day{};
    Sgp4State teme{};
    const Sgp4Error error = PropagateChecked(satellite, model, day, t, teme);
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
        PropagateChecked(*propagator.satellite, propagator.model, propagator.day, t, teme);
    if (error != Sgp4Error::None) return error;
    double ut11 = 0.0, ut12 = 0.0;
    Ut1JulianDate(propagator.day, t, ut11, ut12);
    EarthFixedState fixed{};
    TemeToEarthFixedUt1(teme, ut11, ut12, fixed);
    LookFromSite(site, fixed, look);
    return Sgp4Error::None;
}

PropagatorFailure FirstPropagatorFailure(const TleSatellite& satellite, const TimePoint& from,
                                         const TimePoint& to, double step) {
    PropagatorFailure failure{false, TimePoint{}, Sgp4Error::None};
    Sgp4Error& error = failure.error;
    Sgp4Model model = satellite.model;
    Ut1Day day{};
    Sgp4State state{};
    const double span = SecondsBetween(from, to);
    double good = -1.0;  // last sample that propagated, s from from
    for (long k = 0;; ++k) {
        double s = k * step;
        if (s > span) s = span;
        const Sgp4Error e = PropagateChecked(satellite, model, day, AddSeconds(from, s), state);
        if (e != Sgp4Error::None) {
            error = e;
            double lo = good, hi = s;
            while (lo >= 0.0 && hi - lo > 1.0) {
                const double mid = 0.5 * (lo + hi);
                const Sgp4Error m = PropagateChecked(satellite, model, day, AddSeconds(from, mid), state);
                if (m == Sgp4Error::None) {
                    lo = mid;
                } else {
                    hi = mid;
                    error = m;
                }
            }
            failure.when = AddSeconds(from, hi);
            failure.failed = true;
            return failure;
        }
        good = s;
        if (s >= span) return failure;
    }
}
