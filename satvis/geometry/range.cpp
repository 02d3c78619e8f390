// Range from the first antenna at its own distance from the Earth's centre,
// and the radial velocity (the exact time derivative of that range,
// including the turning of the Earth).
#include <cmath>

#include "geometry/geometry.h"
#include "geometry/orbit_model.h"

using namespace orbit_model;

float SlantRange(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                 const AntennaSite& site) {
    const LD E = e_anomaly;
    const PlaneState s = OrbitPlane(orbit, std::sin(E), std::cos(E));
    return GeocentricRange(t, orbit, site.latitude, site.longitude, site.radius, s).rho;
}

float RangeRate(const float& t, const float& e_anomaly, const OrbitElements& orbit,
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
