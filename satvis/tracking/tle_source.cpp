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

bool PropagatesThroughout(const TleSatellite& satellite, double t0, double t1) {
    // Why this holds: the near-Earth propagation (sgp4/sgp4.cpp) fails at
    // minute t only by one of the tests below, and each quantity tested is
    // bounded over |t| <= T from the model's constants alone. In Earth radii
    // and the time unit in which mu = 1:
    //   tempa = 1 - cc1 t - d2 t^2 - d3 t^3 - d4 t^4, so |tempa - 1| <= da;
    //   tempe = B* cc4 t + B* cc5 (sin mm - sin mo), so |tempe| <= de;
    //   am = ao tempa^2, em = e0 - tempe (MeanEccentricity tests em);
    //   el2 = axnl^2 + aynl^2 <= (em + |aycof| / (am (1 - em^2)))^2 = L^2,
    //   pl = am (1 - el2) (SemiLatusRectum), rl = am (1 - ecose) with
    //   |ecose| <= L; temp1 = J2 / (2 pl), temp2 = temp1 / pl;
    //   mrt = rl (1 - 1.5 temp2 betal con41) + temp1 x1mth2 cos2u / 2
    //   (Decayed tests mrt; the radius is mrt);
    //   the velocity is mvt along the radius and rvdot across it, with
    //   mvt = rdotl - d1, rvdot = rvdotl + d2, |d1| <= am^-1.5 temp1 x1mth2,
    //   |d2| <= am^-1.5 temp1 (x1mth2 + 1.5 |con41|), and
    //   rdotl^2 + rvdotl^2 = 2 / rl - 1 / am for any eccentric anomaly, so
    //   the inverse axis of PlausibleState, 2 / mrt - mvt^2 - rvdot^2, is
    //   1 / am within the sum of the perturbations' bounds.
    // Each test is asked to hold with room to spare (6 km above the surface,
    // a tenth of the way to the other limits), far beyond the rounding of
    // the computed values.
    const Sgp4Model& m = satellite.model;
    if (m.deep_space || m.init_error != Sgp4Error::None) return false;
    const double T = std::fmax(std::fabs(t0), std::fabs(t1)) * (1.0 + 1e-9) + 1e-6;
    if (!std::isfinite(T)) return false;
    const double bstar = std::fabs(m.elements.bstar);
    double da = std::fabs(m.cc1) * T;
    double de = bstar * std::fabs(m.cc4) * T;
    if (!m.simple_drag) {
        da += (std::fabs(m.d2) + (std::fabs(m.d3) + std::fabs(m.d4) * T) * T) * T * T;
        de += 2.0 * bstar * std::fabs(m.cc5);
    }
    if (!(da < 0.1) || !(m.ao > 0.0)) return false;
    const double am_min = m.ao * (1.0 - da) * (1.0 - da), am_max = m.ao * (1.0 + da) * (1.0 + da);
    const double e0 = m.elements.eccentricity;
    if (!(e0 - de > -0.0009) || !(e0 + de < 0.9)) return false;
    const double em = std::fmax(e0 + de, 1.0e-6);
    const double L = em + std::fabs(m.aycof) / (am_min * (1.0 - em * em));
    if (!(L < 0.9)) return false;
    const double pl_min = am_min * (1.0 - L * L), pl_max = am_max;
    const double rl_min = am_min * (1.0 - L), rl_max = am_max * (1.0 + L);
    const double temp1 = 0.5 * wgs72::J2 / pl_min, temp2 = temp1 / pl_min;
    const double con41 = std::fabs(m.con41), x1mth2 = std::fabs(m.x1mth2);
    const double dr = rl_max * 1.5 * temp2 * con41 + 0.5 * temp1 * x1mth2;
    const double mrt_min = rl_min - dr, mrt_max = rl_max + dr;
    if (!(mrt_min > 1.001)) return false;
    // PlausibleState: radius at most twice the apogee radius of the mean orbit.
    if (!(mrt_max < 1.8 * m.ao * (1.0 + e0))) return false;
    const double slow = 1.0 / (am_min * std::sqrt(am_min));
    const double d1 = slow * temp1 * x1mth2, d2 = slow * temp1 * (x1mth2 + 1.5 * con41);
    const double rdotl = std::sqrt(am_max) * L / rl_min, rvdotl = std::sqrt(pl_max) / rl_min;
    const double spread = 2.0 * dr / (mrt_min * rl_min) + 2.0 * rdotl * d1 + d1 * d1 +
                          2.0 * rvdotl * d2 + d2 * d2;
    // The inverse axis times the mean axis ao: within [0.5, 2] with room.
    const double low = m.ao * (1.0 / am_max - spread), high = m.ao * (1.0 / am_min + spread);
    return std::isfinite(low) && std::isfinite(high) && low > 0.55 && high < 1.8;
}

PropagatorFailure FirstPropagatorFailure(const TleSatellite& satellite, const TimePoint& from,
                                         const TimePoint& to, double step) {
    PropagatorFailure failure{false, TimePoint{}, Sgp4Error::None};
    // A window that the propagation provably gets through needs no samples.
    if (PropagatesThroughout(satellite, MinutesFromEpoch(satellite, from),
                             MinutesFromEpoch(satellite, to)))
        return failure;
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
