// The tracking formulas of satvis as first written: every routine works
// out every term afresh from the input records on each call. The routines
// of the program take the terms that do not change with time ready-made
// (table_rows.h); the tests hold them to these, bit for bit, over many
// times, orbits and antennas. Kept unchanged on purpose: a change to a
// formula of the program is a change of the printed tables.
#pragma once

#include <cmath>

#include "base/records.h"
#include "kepler/geometry.h"

namespace original {

using LD = long double;

struct PlaneState {
    float q, r, sin_nu, cos_nu;
};
struct RangeState {
    float u, D, rho;
};
struct Vec3 {
    float v[3];
};

inline float MeanMotionPow(const OrbitElements& o) {
    return static_cast<float>(std::sqrt(static_cast<LD>(EARTH_MU) /
                                        std::pow(static_cast<LD>(o.semi_major_axis), 3.0L)));
}

inline float MeanMotionDiv(const OrbitElements& o) {
    const LD a = o.semi_major_axis;
    return static_cast<float>(std::sqrt(static_cast<LD>(EARTH_MU) / a) / a);
}

inline PlaneState OrbitPlane(const OrbitElements& o, LD sinE, LD cosE) {
    const LD e = o.eccentricity;
    PlaneState s;
    s.q = static_cast<float>(1.0L - e * cosE);
    s.r = static_cast<float>(static_cast<LD>(o.semi_major_axis) * s.q);
    s.sin_nu = static_cast<float>(std::sqrt(1.0L - e * e) * sinE / s.q);
    s.cos_nu = static_cast<float>((cosE - e) / s.q);
    return s;
}

inline RangeState GeocentricRange(const float& t, const OrbitElements& o, const float& lat,
                           const float& lon, const float& R, const PlaneState& s) {
    RangeState g;
    g.u = static_cast<float>(static_cast<LD>(o.node_longitude) -
                             static_cast<LD>(EARTH_RATE) * t - static_cast<LD>(lon));
    const LD sw = std::sin(static_cast<LD>(o.perigee_argument));
    const LD cw = std::cos(static_cast<LD>(o.perigee_argument));
    // sin and cos of the argument of latitude (perigee argument + true anomaly)
    const float sin_wnu = static_cast<float>(sw * s.cos_nu + cw * s.sin_nu);
    const float cos_wnu = static_cast<float>(cw * s.cos_nu - sw * s.sin_nu);
    const LD cphi = std::cos(static_cast<LD>(lat));
    const LD sphi = std::sin(static_cast<LD>(lat));
    const LD ci = std::cos(static_cast<LD>(o.inclination));
    const LD si = std::sin(static_cast<LD>(o.inclination));
    const LD su = std::sin(static_cast<LD>(g.u));
    const LD cu = std::cos(static_cast<LD>(g.u));
    g.D = static_cast<float>((cphi * ci * su - sphi * si) * sin_wnu - cos_wnu * cphi * cu);
    const LD r = s.r;
    const LD RR = R;
    g.rho = static_cast<float>(std::sqrt((2.0L * RR * g.D + r) * r + RR * RR));
    return g;
}

inline void HorizonState(const float& t, const float& E, const OrbitElements& o, const float& lat,
                  const float& lon, const float& tilt, bool with_rate, const float& e_dot,
                  Vec3& Y, Vec3& Ydot) {
    const LD a = o.semi_major_axis;
    const LD e = o.eccentricity;
    const LD sinE = std::sin(static_cast<LD>(E));
    const LD cosE = std::cos(static_cast<LD>(E));
    const LD root = std::sqrt(1.0L - e * e);
    // Position in the orbit plane (towards perigee, 90 deg ahead, normal).
    const float p1 = static_cast<float>(a * (cosE - e));
    const float p2 = static_cast<float>(a * root * sinE);
    // Node longitude in the turning Earth-fixed frame at t.
    const float node_t = static_cast<float>(static_cast<LD>(o.node_longitude) -
                                            static_cast<LD>(EARTH_RATE) * t);
    const LD cN = std::cos(static_cast<LD>(node_t));
    const LD sN = std::sin(static_cast<LD>(node_t));
    const LD cw = std::cos(static_cast<LD>(o.perigee_argument));
    const LD sw = std::sin(static_cast<LD>(o.perigee_argument));
    const LD ci = std::cos(static_cast<LD>(o.inclination));
    const LD si = std::sin(static_cast<LD>(o.inclination));
    // Rotation from the orbit plane to the Earth-fixed frame.
    float A[3][3];
    A[0][0] = static_cast<float>(cN * cw - sN * ci * sw);
    A[0][1] = static_cast<float>(-cN * sw - sN * ci * cw);
    A[0][2] = static_cast<float>(sN * si);
    A[1][0] = static_cast<float>(cN * ci * sw + sN * cw);
    A[1][1] = static_cast<float>(cN * ci * cw - sN * sw);
    A[1][2] = static_cast<float>(-cN * si);
    A[2][0] = static_cast<float>(si * sw);
    A[2][1] = static_cast<float>(si * cw);
    A[2][2] = static_cast<float>(ci);
    // Earth-fixed position (the third orbit-plane component is 0).
    float X[3];
    for (int j = 0; j < 3; ++j)
        X[j] = static_cast<float>(static_cast<LD>(A[j][0]) * p1 + static_cast<LD>(A[j][1]) * p2);
    // Horizon frame: rows north, west, up at the latitude of the tilted
    // vertical; the Earth's centre seen from the antenna.
    const float psi = static_cast<float>(static_cast<LD>(lat) + static_cast<LD>(tilt));
    const LD cl = std::cos(static_cast<LD>(lon));
    const LD sl = std::sin(static_cast<LD>(lon));
    const LD cpsi = std::cos(static_cast<LD>(psi));
    const LD spsi = std::sin(static_cast<LD>(psi));
    float S[3][3];
    S[0][0] = static_cast<float>(-cl * spsi);
    S[0][1] = static_cast<float>(-sl * spsi);
    S[0][2] = static_cast<float>(cpsi);
    S[1][0] = static_cast<float>(sl);
    S[1][1] = static_cast<float>(-cl);
    S[1][2] = 0.0f;
    S[2][0] = static_cast<float>(cl * cpsi);
    S[2][1] = static_cast<float>(sl * cpsi);
    S[2][2] = static_cast<float>(spsi);
    const LD RE = EARTH_RADIUS;
    const float P[3] = {static_cast<float>(RE * std::sin(static_cast<LD>(tilt))), 0.0f,
                        static_cast<float>(-RE * std::cos(static_cast<LD>(tilt)))};
    for (int j = 0; j < 3; ++j)
        Y.v[j] = static_cast<float>(static_cast<LD>(S[j][0]) * X[0] +
                                    static_cast<LD>(S[j][1]) * X[1] +
                                    static_cast<LD>(S[j][2]) * X[2] + P[j]);
    if (!with_rate) return;
    // Orbit-plane velocity with the routine's rate of E.
    const LD ed = e_dot;
    const float pd1 = static_cast<float>(-a * ed * sinE);
    const float pd2 = static_cast<float>(a * ed * root * cosE);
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
    for (int j = 0; j < 2; ++j)
        Xd[j] = static_cast<float>(static_cast<LD>(Ad[j][0]) * p1 + static_cast<LD>(Ad[j][1]) * p2 +
                                   static_cast<LD>(A[j][0]) * pd1 + static_cast<LD>(A[j][1]) * pd2);
    Xd[2] = static_cast<float>(static_cast<LD>(A[2][0]) * pd1 + static_cast<LD>(A[2][1]) * pd2);
    for (int j = 0; j < 3; ++j)
        Ydot.v[j] = static_cast<float>(static_cast<LD>(S[j][0]) * Xd[0] +
                                       static_cast<LD>(S[j][1]) * Xd[1] +
                                       static_cast<LD>(S[j][2]) * Xd[2]);
}

inline float EccentricAnomaly(const float& t, const OrbitElements& orbit) {
    constexpr float TWO_PI = 6.2831855f;     // reduction of the mean anomaly
    constexpr float TOLERANCE = 1e-6f;       // absolute, rad
    const LD e = orbit.eccentricity;
    const float n = MeanMotionPow(orbit);
    float M = static_cast<float>((static_cast<LD>(t) - orbit.perigee_time) * n);
    // Whole turns: M / 2pi truncated towards zero, one less for M < 0; kept
    // in long double, so no time is too far for the count.
    LD k = std::trunc(static_cast<LD>(M) / TWO_PI);
    if (M < 0.0f) k = k - 1.0L;
    M = static_cast<float>(M - k * TWO_PI);
    const LD m = M;
    float E = static_cast<float>(m + e * std::sin(m) + (e * e / 2.0L) * std::sin(2.0L * m));
    for (int pass = 0; pass < NEWTON_PASS_LIMIT; ++pass) {
        const LD x = E;
        const float dE = static_cast<float>((m + e * std::sin(x) - x) / (1.0L - e * std::cos(x)));
        E = static_cast<float>(x + dE);
        if (!(std::fabs(dE) >= TOLERANCE)) break;  // a NaN ends the loop too
    }
    return E;
}

// The visibility test for time t and anomaly E given by its sine and cosine,
// on the sphere of radius EARTH_RADIUS.
inline bool VisibleAt(const float& t, LD sinE, LD cosE, const OrbitElements& o, const float& lat,
               const float& lon, const float& min_elevation) {
    const PlaneState s = OrbitPlane(o, sinE, cosE);
    const float R = EARTH_RADIUS;
    const RangeState g = GeocentricRange(t, o, lat, lon, R, s);
    const LD RR = R;
    const LD rho = g.rho;
    const LD r = s.r;
    // minus the sine of the elevation, from the triangle centre-antenna-satellite
    const float minus_sin_el = static_cast<float>((RR * RR + rho * rho - r * r) / (2.0L * RR * rho));
    return -std::sin(static_cast<LD>(min_elevation)) >= static_cast<LD>(minus_sin_el);
}

inline bool IsVisible(const float& t, const float& e_anomaly, const OrbitElements& orbit,
               const float& latitude, const float& longitude, const float& min_elevation) {
    const LD E = e_anomaly;
    return VisibleAt(t, std::sin(E), std::cos(E), orbit, latitude, longitude, min_elevation);
}

inline void AzimuthElevation(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                      const AntennaSite& site, float& azimuth, float& elevation) {
    constexpr float TWO_PI = 6.283185f;  // just below 2pi, keeps the azimuth below 2pi
    Vec3 Y, unused;
    const float no_rate = 0.0f;
    // The third value of the site record is the vertical tilt here.
    HorizonState(t, e_anomaly, orbit, site.latitude, site.longitude, site.radius, false, no_rate,
                 Y, unused);
    if (Y.v[0] == 0.0f && Y.v[1] == 0.0f) {
        // Zenith or nadir: no azimuth; elevation +-pi/2 by the up component.
        azimuth = 0.0f;
        const float right_angle = static_cast<float>(std::atan(HUGE_VALL));
        elevation = Y.v[2] > 0.0f ? right_angle : Y.v[2] < 0.0f ? -right_angle : 0.0f;
        return;
    }
    const LD y1 = Y.v[0], y2 = Y.v[1], y3 = Y.v[2];
    azimuth = static_cast<float>(std::atan2(y2, y1));
    if (azimuth < 0.0f) azimuth = static_cast<float>(static_cast<LD>(azimuth) + TWO_PI);
    elevation = static_cast<float>(std::atan(y3 / std::sqrt(y1 * y1 + y2 * y2)));
}

inline void AngularRates(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                  const AntennaSite& site, float (&rates)[2]) {
    const float n = MeanMotionDiv(orbit);
    const float e_dot = static_cast<float>(
        static_cast<LD>(n) /
        (1.0L - static_cast<LD>(orbit.eccentricity) * std::cos(static_cast<LD>(e_anomaly))));
    Vec3 Y, Yd;
    // The third value of the site record is the vertical tilt here.
    HorizonState(t, e_anomaly, orbit, site.latitude, site.longitude, site.radius, true, e_dot, Y,
                 Yd);
    const LD y1 = Y.v[0], y2 = Y.v[1], y3 = Y.v[2];
    const LD d1 = Yd.v[0], d2 = Yd.v[1], d3 = Yd.v[2];
    const float H = static_cast<float>(y1 * y1 + y2 * y2);
    if (H == 0.0f) {  // zenith or nadir: the direction has no defined rates
        rates[0] = 0.0f;
        rates[1] = 0.0f;
        return;
    }
    const LD h = H;
    rates[0] = static_cast<float>((y1 * d2 - y2 * d1) / h);
    rates[1] = static_cast<float>((d3 * h - (y1 * d1 + y2 * d2) * y3) / std::sqrt(h) / (y3 * y3 + h));
}

inline float SlantRange(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                 const AntennaSite& site) {
    const LD E = e_anomaly;
    const PlaneState s = OrbitPlane(orbit, std::sin(E), std::cos(E));
    return GeocentricRange(t, orbit, site.latitude, site.longitude, site.radius, s).rho;
}

inline float RangeRate(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                const AntennaSite& site) {
    const LD a = orbit.semi_major_axis;
    const LD e = orbit.eccentricity;
    const LD sinE = std::sin(static_cast<LD>(e_anomaly));
    const LD cosE = std::cos(static_cast<LD>(e_anomaly));
    const LD root = std::sqrt(1.0L - e * e);
    const float n = MeanMotionPow(orbit);
    const float q = static_cast<float>(1.0L - e * cosE);
    const float e_dot = static_cast<float>(static_cast<LD>(n) / q);
    const float snu = static_cast<float>(root * sinE / q);
    const float cnu = static_cast<float>((cosE - e) / q);
    // rates of sin and cos of the true anomaly
    const LD qq = q, ed = e_dot;
    const float snu_d = static_cast<float>((cosE * qq - e * sinE * sinE) * root * ed / (qq * qq));
    const float cnu_d = static_cast<float>(-((cosE - e) * e + qq) * ed * sinE / (qq * qq));
    const PlaneState s = OrbitPlane(orbit, sinE, cosE);
    const RangeState g =
        GeocentricRange(t, orbit, site.latitude, site.longitude, site.radius, s);
    if (g.rho == 0.0f) return 0.0f;  // satellite at the antenna
    // Orbit-orientation terms relative to the antenna's meridian; K3 and K4
    // are the derivatives of K1 and K2 with respect to minus the node angle.
    const LD w = EARTH_RATE;
    const LD su = std::sin(static_cast<LD>(g.u)), cu = std::cos(static_cast<LD>(g.u));
    const LD sw = std::sin(static_cast<LD>(orbit.perigee_argument));
    const LD cw = std::cos(static_cast<LD>(orbit.perigee_argument));
    const LD si = std::sin(static_cast<LD>(orbit.inclination));
    const LD ci = std::cos(static_cast<LD>(orbit.inclination));
    const LD sphi = std::sin(static_cast<LD>(site.latitude));
    const LD cphi = std::cos(static_cast<LD>(site.latitude));
    const float K1 = static_cast<float>(cw * cu - sw * ci * su);
    const float K2 = static_cast<float>(cw * ci * su + sw * cu);
    const float K3 = static_cast<float>(sw * ci * cu + cw * su);
    const float K4 = static_cast<float>(sw * su - cw * ci * cu);
    const float K5 = static_cast<float>(sphi * sw * si);
    const float K6 = static_cast<float>(sphi * cw * si);
    const float f = static_cast<float>(1.0L + e * cnu);
    const float P = static_cast<float>(1.0L - e * e);
    // rho * rho_dot = r r_dot - R d(r cos(gamma))/dt
    const LD F = f, PP = P, R = site.radius;
    const LD sn = snu, cn = cnu, snd = snu_d, cnd = cnu_d;
    const LD k1 = K1, k2 = K2, k3 = K3, k4 = K4, k5 = K5, k6 = K6;
    return static_cast<float>(
        (-a * a * e * PP * PP * cnd / (F * F * F) -
         ((k3 * cn - k4 * sn) * w * cphi - ((cn * snd - sn * cnd) * e + snd) * (k2 * cphi - k6) / F +
          (k1 * cphi + k5) * cnd / F) *
             a * R * PP / F) /
        static_cast<LD>(g.rho));
}

// Satellite and baseline in the first antenna's horizon frame, the two
// ranges, the angle alpha at the first antenna between baseline and line of
// sight, and the angle psi at the satellite between the two lines of sight.
struct BaselineState {
    Vec3 Y, Ydot, B;
    float rho1, rho2, cos_alpha, cos_psi;
};
inline void Baseline(const float& t, const float& E, const OrbitElements& o, const AntennaPair& pair,
              bool with_rate, const float& e_dot, BaselineState& b) {
    HorizonState(t, E, o, pair.latitude, pair.longitude, pair.vertical_tilt, with_rate, e_dot,
                 b.Y, b.Ydot);
    const LD L = pair.baseline_length;
    const LD ce = std::cos(static_cast<LD>(pair.baseline_elevation));
    const LD se = std::sin(static_cast<LD>(pair.baseline_elevation));
    const LD cb = std::cos(static_cast<LD>(pair.baseline_azimuth));
    const LD sb = std::sin(static_cast<LD>(pair.baseline_azimuth));
    b.B.v[0] = static_cast<float>(L * ce * cb);
    b.B.v[1] = static_cast<float>(L * ce * sb);
    b.B.v[2] = static_cast<float>(L * se);
    const LD y1 = b.Y.v[0], y2 = b.Y.v[1], y3 = b.Y.v[2];
    const LD b1 = b.B.v[0], b2 = b.B.v[1], b3 = b.B.v[2];
    b.rho1 = static_cast<float>(std::sqrt(y1 * y1 + y2 * y2 + y3 * y3));
    b.rho2 = static_cast<float>(
        std::sqrt((b1 - y1) * (b1 - y1) + (b2 - y2) * (b2 - y2) + (b3 - y3) * (b3 - y3)));
    b.cos_alpha = static_cast<float>((b1 * y1 + b2 * y2 + b3 * y3) / (static_cast<LD>(b.rho1) * L));
    // Rounding can push |cos(alpha)| past 1 along the line of sight.
    if (b.cos_alpha > 1.0f) b.cos_alpha = 1.0f;
    if (b.cos_alpha < -1.0f) b.cos_alpha = -1.0f;
    b.cos_psi = static_cast<float>(-(y1 * (b1 - y1) + y2 * (b2 - y2) + y3 * (b3 - y3)) /
                                   (static_cast<LD>(b.rho1) * b.rho2));
    if (b.cos_psi > 1.0f) b.cos_psi = 1.0f;
}

// The near-field term is kept unless cos(psi) > PARALLAX_LIMIT is decided
// true (a NaN takes the near-field branch).
inline bool NearField(float cos_psi) { return !(cos_psi > PARALLAX_LIMIT); }


inline float RangeDifference(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                      const AntennaPair& pair) {
    if (pair.baseline_length == 0.0f) return 0.0f;  // one antenna: no difference
    BaselineState b;
    const float no_rate = 0.0f;
    Baseline(t, e_anomaly, orbit, pair, false, no_rate, b);
    const LD L = pair.baseline_length;
    // Law of sines: rho1 - rho2 = L cos(alpha) - L sin(alpha) (1 - cos(psi)) / sin(psi).
    float result = static_cast<float>(L * b.cos_alpha);
    if (NearField(b.cos_psi)) {
        const LD ca = b.cos_alpha, cp = b.cos_psi;
        const LD sp = std::sqrt(1.0L - cp * cp);
        if (sp == 0.0L)  // satellite on the baseline between the antennas
            result = static_cast<float>(static_cast<LD>(b.rho1) - b.rho2);
        else
            result = static_cast<float>(result - (1.0L - cp) * L * std::sqrt(1.0L - ca * ca) / sp);
    }
    return result;
}

inline float RangeRateDifference(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                          const AntennaPair& pair) {
    if (pair.baseline_length == 0.0f) return 0.0f;  // one antenna: no difference
    const LD a = orbit.semi_major_axis;
    const float e_dot = static_cast<float>(
        std::sqrt(static_cast<LD>(EARTH_MU) / a) /
        (a * (1.0L - static_cast<LD>(orbit.eccentricity) * std::cos(static_cast<LD>(e_anomaly)))));
    BaselineState b;
    Baseline(t, e_anomaly, orbit, pair, true, e_dot, b);
    const LD L = pair.baseline_length;
    const LD y1 = b.Y.v[0], y2 = b.Y.v[1], y3 = b.Y.v[2];
    const LD d1 = b.Ydot.v[0], d2 = b.Ydot.v[1], d3 = b.Ydot.v[2];
    const LD b1 = b.B.v[0], b2 = b.B.v[1], b3 = b.B.v[2];
    const float BYd = static_cast<float>(b1 * d1 + b2 * d2 + b3 * d3);
    const float YYd = static_cast<float>(y1 * d1 + y2 * d2 + y3 * d3);
    const float bproj = static_cast<float>((b1 * y1 + b2 * y2 + b3 * y3) / static_cast<LD>(b.rho1));
    const LD r1 = b.rho1, r2 = b.rho2;
    // rate of cos(alpha)
    const float ca_d = static_cast<float>(
        (static_cast<LD>(BYd) * r1 - static_cast<LD>(bproj) * YYd) / (L * r1 * r1));
    float result = static_cast<float>(L * ca_d);
    if (NearField(b.cos_psi)) {
        const LD ca = b.cos_alpha, cp = b.cos_psi;
        const float sa = static_cast<float>(std::sqrt(1.0L - ca * ca));
        const float sp = static_cast<float>(std::sqrt(1.0L - cp * cp));
        // Along the baseline's line (sin alpha or sin psi 0) the near-field
        // term vanishes, and so does its rate.
        if (sa != 0.0f && sp != 0.0f) {
            const LD SA = sa, SP = sp, cad = ca_d;
            const float sa_d = static_cast<float>(-ca * cad / SA);
            const LD yyd = YYd, byd = BYd;
            // exact rate of cos(psi); the ranges change at YYd/rho1 and
            // (YYd - BYd)/rho2
            const float cp_d = static_cast<float>(
                ((2.0L * yyd - byd) - cp * ((yyd - byd) * r1 / r2 + yyd * r2 / r1)) / (r1 * r2));
            const float sp_d = static_cast<float>(-static_cast<LD>(cp_d) * cp / SP);
            const LD sad = sa_d, cpd = cp_d, spd = sp_d;
            result = static_cast<float>(
                result + L * (-(1.0L - cp) * sad / SP + SA * spd / (1.0L + cp) + SA * cpd / SP));
        }
    }
    return result;
}

}  // namespace original
