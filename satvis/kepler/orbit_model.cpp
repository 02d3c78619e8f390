// Orbit elements check, Kepler's equation and the frames of the orbit model.
#include "kepler/orbit_model.h"

#include <cmath>
#include <cstdint>

#include "kepler/geometry.h"

namespace orbit_model {

// Evaluates sqrt(EARTH_MU / a^3) wholly in long double and rounds once, to float. The
// EccentricAnomaly overload without a mean motion uses this form, so a caller that passes its own
// value must take it from here to get the same anomalies.
float MeanMotionPow(const OrbitElements& o) {
    return static_cast<float>(std::sqrt(static_cast<LD>(EARTH_MU) /
                                        std::pow(static_cast<LD>(o.semi_major_axis), 3.0L)));
}

// The same mean motion by another route, sqrt(EARTH_MU / a) / a. For a = 7500 km this is 7.2703 /
// 7500, about 9.694e-4 rad/s. The last float bit may differ from MeanMotionPow, so swapping the
// two can change results.
float MeanMotionDiv(const OrbitElements& o) {
    const LD a = o.semi_major_axis;
    return static_cast<float>(std::sqrt(static_cast<LD>(EARTH_MU) / a) / a);
}

// Returned in long double, unlike the two mean motions, so the caller decides where rounding
// happens. It needs a positive semi-major axis.
LD SqrtMuOverA(const OrbitElements& o) {
    return std::sqrt(static_cast<LD>(EARTH_MU) / static_cast<LD>(o.semi_major_axis));
}

// Collects what depends on the elements alone and not on time, so one call serves a whole run of
// times. It must be repeated whenever an element changes.
void PrepareOrbitTerms(const OrbitElements& o, OrbitTerms& k) {
    const LD a = o.semi_major_axis;
    const LD e = o.eccentricity;
    k.node_longitude = o.node_longitude;
    k.sw = std::sin(static_cast<LD>(o.perigee_argument));
    k.cw = std::cos(static_cast<LD>(o.perigee_argument));
    k.si = std::sin(static_cast<LD>(o.inclination));
    k.ci = std::cos(static_cast<LD>(o.inclination));
    // Real only for |e| <= 1, and CheckOrbitElements refuses anything not strictly below 1.
    k.root = std::sqrt(1.0L - e * e);
    k.a_root = a * k.root;
    // The bottom row of the plane-to-Earth rotation holds no node longitude, so the Earth's
    // turning leaves it constant and it can be stored here, rounded to float like the other matrix
    // entries.
    k.A3[0] = static_cast<float>(k.si * k.sw);
    k.A3[1] = static_cast<float>(k.si * k.cw);
    k.A3[2] = static_cast<float>(k.ci);
}

// Turns the eccentric anomaly into radius and true anomaly without an inverse function. With e =
// 0.5 and E = 90 degrees, q = 1, sin_nu = 0.866 and cos_nu = -0.5, a true anomaly of 120 degrees.
// For |e| < 1, q stays positive, so the divisions are defined. The later lines use q after its
// rounding to float.
PlaneState OrbitPlane(const OrbitElements& o, const OrbitTerms& k, LD sinE, LD cosE) {
    const LD e = o.eccentricity;
    PlaneState s;
    s.q = static_cast<float>(1.0L - e * cosE);
    s.r = static_cast<float>(static_cast<LD>(o.semi_major_axis) * s.q);
    s.sin_nu = static_cast<float>(k.root * sinE / s.q);
    s.cos_nu = static_cast<float>((cosE - e) / s.q);
    return s;
}

PlaneState OrbitPlane(const OrbitElements& o, LD sinE, LD cosE) {
    OrbitTerms k;
    PrepareOrbitTerms(o, k);
    return OrbitPlane(o, k, sinE, cosE);
}

// Needs k from PrepareOrbitTerms first. The two products mix latitude and inclination, so they go
// stale when either one changes.
void PrepareLatitudeTerms(const float& lat, const OrbitTerms& k, LatitudeTerms& l) {
    l.cphi = std::cos(static_cast<LD>(lat));
    l.sphi = std::sin(static_cast<LD>(lat));
    l.cphi_ci = l.cphi * k.ci;
    l.sphi_si = l.sphi * k.si;
}

// D is minus the cosine of the angle at the Earth's centre between antenna and satellite: -1 with
// the satellite overhead, +1 on the opposite side. SlantDistance relies on this sign.
Separation GeocentricSeparation(const float& t, const OrbitTerms& k, const LatitudeTerms& l,
                                const float& lon, const PlaneState& s) {
    Separation g;
    // Longitude of the node as seen from the antenna's meridian, falling at EARTH_RATE as the
    // Earth turns. It is not folded into one turn, which its sine and cosine do not need.
    g.u = static_cast<float>(static_cast<LD>(k.node_longitude) -
                             static_cast<LD>(EARTH_RATE) * t - static_cast<LD>(lon));
    // sin and cos of the argument of latitude (perigee argument + true anomaly)
    const float sin_wnu = static_cast<float>(k.sw * s.cos_nu + k.cw * s.sin_nu);
    const float cos_wnu = static_cast<float>(k.cw * s.cos_nu - k.sw * s.sin_nu);
    g.su = std::sin(static_cast<LD>(g.u));
    g.cu = std::cos(static_cast<LD>(g.u));
    g.D = static_cast<float>((l.cphi_ci * g.su - l.sphi_si) * sin_wnu - cos_wnu * l.cphi * g.cu);
    return g;
}

// Law of cosines, with a plus sign because D is already the negated cosine. For R = 6371, r = 7500
// and D = -1 the root is of 1274641, giving 1129 km, the plain height difference.
float SlantDistance(const float& R, const PlaneState& s, const float& D) {
    const LD r = s.r;
    const LD RR = R;
    return static_cast<float>(std::sqrt((2.0L * RR * D + r) * r + RR * RR));
}

// One-off form that prepares all terms again on each call. The distance uses antenna.radius; the
// tilt and the lowest elevation play no part.
RangeState GeocentricRange(const float& t, const OrbitElements& o, const Observer& antenna,
                           const PlaneState& s) {
    OrbitTerms k;
    PrepareOrbitTerms(o, k);
    LatitudeTerms l;
    PrepareLatitudeTerms(antenna.latitude, k, l);
    const Separation g = GeocentricSeparation(t, k, l, antenna.longitude, s);
    return RangeState{g.u, g.D, SlantDistance(antenna.radius, s, g.D)};
}

void PrepareHorizonTerms(const float& lat, const float& lon, const float& tilt, HorizonTerms& h) {
    // Rows north, west, up at the latitude of the tilted vertical; the
    // Earth's centre seen from the antenna.
    const float psi = static_cast<float>(static_cast<LD>(lat) + static_cast<LD>(tilt));
    const LD cl = std::cos(static_cast<LD>(lon));
    const LD sl = std::sin(static_cast<LD>(lon));
    const LD cpsi = std::cos(static_cast<LD>(psi));
    const LD spsi = std::sin(static_cast<LD>(psi));
    h.S[0][0] = static_cast<float>(-cl * spsi);
    h.S[0][1] = static_cast<float>(-sl * spsi);
    h.S[0][2] = static_cast<float>(cpsi);
    h.S[1][0] = static_cast<float>(sl);
    h.S[1][1] = static_cast<float>(-cl);
    // West is at right angles to the Earth's axis at every latitude, so it has no z part and the
    // tilt does not affect this row.
    h.S[1][2] = 0.0f;
    h.S[2][0] = static_cast<float>(cl * cpsi);
    h.S[2][1] = static_cast<float>(sl * cpsi);
    h.S[2][2] = static_cast<float>(spsi);
    const LD RE = EARTH_RADIUS;
    // A positive tilt swings the up axis towards north, which moves the Earth's centre to the
    // north side of straight down. With tilt 0 this gives (0, 0, -6371). The length is
    // EARTH_RADIUS, not the antenna's own radius.
    h.P[0] = static_cast<float>(RE * std::sin(static_cast<LD>(tilt)));
    h.P[1] = 0.0f;
    h.P[2] = static_cast<float>(-RE * std::cos(static_cast<LD>(tilt)));
}

// Gives the satellite's position Y in the (north, west, up) frame and, when e_dot is given, its
// velocity Ydot. Both k and h must be prepared for the same orbit and antenna as the call.
HorizonVectors HorizonState(const AnomalyAt& at, const OrbitElements& o, const OrbitTerms& k,
                            const HorizonTerms& h, const float* e_dot) {
    const float& t = at.t;
    const LD sinE = at.sinE, cosE = at.cosE;
    HorizonVectors out{};
    Vec3& Y = out.Y;
    Vec3& Ydot = out.Ydot;
    const LD a = o.semi_major_axis;
    const LD e = o.eccentricity;
    // Position in the orbit plane (towards perigee, 90 deg ahead, normal).
    const float p1 = static_cast<float>(a * (cosE - e));
    // Semi-minor axis times sin E. With a = 10000, e = 0.5 and E = 90 degrees, p1 = -5000 and p2 =
    // 8660, which is 10000 km from the focus.
    const float p2 = static_cast<float>(k.a_root * sinE);
    // Node longitude in the turning Earth-fixed frame at t.
    const float node_t = static_cast<float>(static_cast<LD>(o.node_longitude) -
                                            static_cast<LD>(EARTH_RATE) * t);
    const LD cN = std::cos(static_cast<LD>(node_t));
    const LD sN = std::sin(static_cast<LD>(node_t));
    const LD cw = k.cw, sw = k.sw, ci = k.ci, si = k.si;
    // Rotation from the orbit plane to the Earth-fixed frame.
    float A[3][3];
    A[0][0] = static_cast<float>(cN * cw - sN * ci * sw);
    A[0][1] = static_cast<float>(-cN * sw - sN * ci * cw);
    A[0][2] = static_cast<float>(sN * si);
    A[1][0] = static_cast<float>(cN * ci * sw + sN * cw);
    A[1][1] = static_cast<float>(cN * ci * cw - sN * sw);
    A[1][2] = static_cast<float>(-cN * si);
    A[2][0] = k.A3[0];
    A[2][1] = k.A3[1];
    A[2][2] = k.A3[2];
    // Earth-fixed position (the third orbit-plane component is 0).
    float X[3];
    for (int j = 0; j < 3; ++j)
        X[j] = static_cast<float>(static_cast<LD>(A[j][0]) * p1 + static_cast<LD>(A[j][1]) * p2);
    // Rotating by S keeps the origin at the Earth's centre; adding P moves it to the antenna.
    for (int j = 0; j < 3; ++j)
        Y.v[j] = static_cast<float>(static_cast<LD>(h.S[j][0]) * X[0] +
                                    static_cast<LD>(h.S[j][1]) * X[1] +
                                    static_cast<LD>(h.S[j][2]) * X[2] + h.P[j]);
    // Without a rate of E only the position is wanted, so Ydot stays as initialised.
    if (e_dot == nullptr) return out;
    // Orbit-plane velocity with the routine's rate of E.
    const LD ed = *e_dot;
    const float pd1 = static_cast<float>(-a * ed * sinE);
    const float pd2 = static_cast<float>(a * ed * k.root * cosE);
    // Time derivative of the rotation. The node longitude falls at
    // EARTH_RATE, so d/dt = -EARTH_RATE * d/d(node); written out, the rows
    // are (w A21, w A22, -w cN si), (-w A11, -w A12, -w sN si), 0 with
    // w = +EARTH_RATE.
    const LD w = EARTH_RATE;
    float Ad[2][3];
    Ad[0][0] = static_cast<float>(w * A[1][0]);
    Ad[0][1] = static_cast<float>(w * A[1][1]);
    Ad[0][2] = static_cast<float>(-w * cN * si);
    Ad[1][0] = static_cast<float>(-w * A[0][0]);
    Ad[1][1] = static_cast<float>(-w * A[0][1]);
    Ad[1][2] = static_cast<float>(-w * sN * si);
    // Earth-fixed velocity relative to the turning Earth.
    float Xd[3];
    // Product rule: the turning of the frame acts on the position and the fixed rotation acts on
    // the plane velocity.
    for (int j = 0; j < 2; ++j)
        Xd[j] = static_cast<float>(static_cast<LD>(Ad[j][0]) * p1 + static_cast<LD>(Ad[j][1]) * p2 +
                                   static_cast<LD>(A[j][0]) * pd1 + static_cast<LD>(A[j][1]) * pd2);
    // The bottom row of A is constant, so the frame's turning adds nothing along the axis.
    Xd[2] = static_cast<float>(static_cast<LD>(A[2][0]) * pd1 + static_cast<LD>(A[2][1]) * pd2);
    // S and P are constant in the turning frame, so the velocity is only rotated and P drops out.
    for (int j = 0; j < 3; ++j)
        Ydot.v[j] = static_cast<float>(static_cast<LD>(h.S[j][0]) * Xd[0] +
                                       static_cast<LD>(h.S[j][1]) * Xd[1] +
                                       static_cast<LD>(h.S[j][2]) * Xd[2]);
    return out;
}

// One-off form that reads the antenna's vertical_tilt but not its radius. For many times, prepare
// the terms once and call the other overload.
HorizonVectors HorizonState(const float& t, const float& E, const OrbitElements& o,
                            const Observer& antenna, const float* e_dot) {
    OrbitTerms k;
    PrepareOrbitTerms(o, k);
    HorizonTerms h;
    PrepareHorizonTerms(antenna.latitude, antenna.longitude, antenna.vertical_tilt, h);
    const AnomalyAt at{t, std::sin(static_cast<LD>(E)), std::cos(static_cast<LD>(E))};
    return HorizonState(at, o, k, h, e_dot);
}

}  // namespace orbit_model

using namespace orbit_model;

// Returns the first fault found. Finiteness is tested for all six elements before any range, so a
// NaN later in the file is reported ahead of a bad eccentricity.
OrbitCheck CheckOrbitElements(const OrbitElements& orbit) {
    struct Entry {
        const char* field;
        int line;
        float value;
    };
    const Entry entries[6] = {{"node_longitude", 4, orbit.node_longitude},
                              {"perigee_argument", 6, orbit.perigee_argument},
                              {"inclination", 8, orbit.inclination},
                              {"eccentricity", 10, orbit.eccentricity},
                              {"perigee_time", 12, orbit.perigee_time},
                              {"semi_major_axis", 14, orbit.semi_major_axis}};
    for (const Entry& en : entries)
        if (!std::isfinite(en.value))
            return OrbitCheck{OrbitFault::NotFinite, en.field, en.line, en.value,
                              "is not a finite number"};
    if (!(std::fabs(orbit.eccentricity) < 1.0f))
        return OrbitCheck{OrbitFault::EccentricityOutOfRange, "eccentricity", 10,
                          orbit.eccentricity, "is not below 1 in magnitude (no ellipse)"};
    if (!(orbit.semi_major_axis > 0.0f))
        return OrbitCheck{OrbitFault::SemiMajorAxisNotPositive, "semi_major_axis", 14,
                          orbit.semi_major_axis, "is not positive (no ellipse)"};
    // The limit itself is accepted; only larger values are refused.
    if (orbit.semi_major_axis > SEMI_MAJOR_AXIS_LIMIT)
        return OrbitCheck{OrbitFault::SemiMajorAxisTooLarge, "semi_major_axis", 14,
                          orbit.semi_major_axis, "is above 1e7 km (beyond the orbit model)"};
    return OrbitCheck{OrbitFault::None, nullptr, 0, 0.0f, nullptr};
}

OrbitCheck CheckAntennaPair(const AntennaPair& pair) {
    if (!std::isfinite(pair.baseline_length))
        return OrbitCheck{OrbitFault::NotFinite, "baseline_length", 32, pair.baseline_length,
                          "is not a finite number"};
    // Written as a negated <= so that a length equal to the limit passes, in either sign.
    if (!(std::fabs(pair.baseline_length) <= BASELINE_LENGTH_LIMIT))
        return OrbitCheck{OrbitFault::BaselineTooLong, "baseline_length", 32, pair.baseline_length,
                          "km is longer than the Earth's diameter, 12742 km"};
    // A NaN azimuth also fails this comparison and is reported here. Seven radians would be
    // reported as about 401.07 degrees.
    if (!(std::fabs(pair.baseline_azimuth) <= BASELINE_AZIMUTH_LIMIT)) {
        // Named in degrees, as the file gives it.
        const float degrees = static_cast<float>(static_cast<long double>(pair.baseline_azimuth) *
                                                 180.0L / 3.14159274L);
        return OrbitCheck{OrbitFault::BaselineAzimuthTooLarge, "baseline_azimuth", 28, degrees,
                          "degrees is beyond a full turn (360 degrees either way)"};
    }
    return OrbitCheck{OrbitFault::None, nullptr, 0, 0.0f, nullptr};
}

float EccentricAnomaly(const float& t, const OrbitElements& orbit, const float& mean_motion) {
    constexpr float TWO_PI = 6.2831855f;     // reduction of the mean anomaly
    constexpr float TOLERANCE = 1e-6f;       // absolute, rad
    const LD e = orbit.eccentricity;
    const float n = mean_motion;
    // The time difference is taken in long double and only the product is rounded to float.
    float M = static_cast<float>((static_cast<LD>(t) - orbit.perigee_time) * n);
    // Whole turns: M / 2pi truncated towards zero, one less for M < 0; kept
    // in long double, so no time is too far for the count.
    const LD turns = static_cast<LD>(M) / TWO_PI;
    LD k;
    // The bound keeps the conversion within the 64-bit range, outside which it is undefined. A NaN
    // fails the test and goes to trunc.
    if (std::fabs(turns) < 0x1p62L) {
        // The conversion to a 64-bit integer drops the fraction, as trunc
        // does, and the whole part is held exactly; copysign keeps the sign
        // that trunc gives a zero. The same k as trunc, without its cost.
        k = std::copysign(static_cast<LD>(static_cast<int64_t>(turns)), turns);
    } else {
        k = std::trunc(turns);  // beyond 2^62 turns, infinities and NaN
    }
    // Truncation goes towards zero, so negative values need one more turn. M = -1 gives k = 0,
    // then -1, and M becomes 5.283. An exact -2pi ends at 2pi, not 0.
    if (M < 0.0f) k = k - 1.0L;
    M = static_cast<float>(M - k * TWO_PI);
    const LD m = M;
    // Starting value from the series in e up to its second power, which leaves Newton little to
    // correct when e is small.
    float E = static_cast<float>(m + e * std::sin(m) + (e * e / 2.0L) * std::sin(2.0L * m));
    // For e = 0.5 and m = 1 the start is 1.5344, the first correction is -0.0354 and E becomes
    // 1.4990, close to the solution 1.4987. The divisor stays positive while |e| < 1.
    for (int pass = 0; pass < NEWTON_PASS_LIMIT; ++pass) {
        const LD x = E;
        const float dE = static_cast<float>((m + e * std::sin(x) - x) / (1.0L - e * std::cos(x)));
        E = static_cast<float>(x + dE);
        if (!(std::fabs(dE) >= TOLERANCE)) break;  // a NaN ends the loop too
    }
    return E;
}

// Works out the mean motion on every call, including a power and a root; the three-argument
// overload avoids that over a run of times.
float EccentricAnomaly(const float& t, const OrbitElements& orbit) {
    return EccentricAnomaly(t, orbit, MeanMotionPow(orbit));
}
