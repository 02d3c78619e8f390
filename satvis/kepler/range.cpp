// Range from the first antenna at its own distance from the Earth's centre,
// and the radial velocity (the exact time derivative of that range,
// including the turning of the Earth).
#include <cmath>

#include "kepler/geometry.h"
#include "kepler/orbit_model.h"
#include "kepler/table_terms.h"

using namespace orbit_model;

float SlantRange(const RowTerms& row, const AntennaSite& site) {
    return SlantDistance(site.radius, row.plane, row.separation.D);
}

float RangeRate(const RowTerms& row, const OrbitElements& orbit, const AntennaSite& site,
                const TableTerms& terms) {
    const LD a = orbit.semi_major_axis;
    const LD e = orbit.eccentricity;
    const LD sinE = row.sinE;
    const LD cosE = row.cosE;
    const LD root = terms.orbit.root;
    const float n = terms.mean_motion_pow;
    const float q = static_cast<float>(1.0L - e * cosE);
    const float e_dot = static_cast<float>(static_cast<LD>(n) / q);
    const float snu = static_cast<float>(root * sinE / q);
    const float cnu = static_cast<float>((cosE - e) / q);
    // rates of sin and cos of the true anomaly
    const LD qq = q, ed = e_dot;
    const float snu_d = static_cast<float>((cosE * qq - e * sinE * sinE) * root * ed / (qq * qq));
    const float cnu_d = static_cast<float>(-((cosE - e) * e + qq) * ed * sinE / (qq * qq));
    const float rho = SlantRange(row, site);
    if (rho == 0.0f) return 0.0f;  // satellite at the antenna
    // Orbit-orientation terms relative to the antenna's meridian; K3 and K4
    // are the derivatives of K1 and K2 with respect to minus the node angle.
    const LD w = EARTH_RATE;
    const LD su = row.separation.su, cu = row.separation.cu;
    const LD sw = terms.orbit.sw, cw = terms.orbit.cw, ci = terms.orbit.ci;
    const LD cphi = terms.site_latitude.cphi;
    const float K1 = static_cast<float>(cw * cu - sw * ci * su);
    const float K2 = static_cast<float>(cw * ci * su + sw * cu);
    const float K3 = static_cast<float>(sw * ci * cu + cw * su);
    const float K4 = static_cast<float>(sw * su - cw * ci * cu);
    const float K5 = terms.K5;
    const float K6 = terms.K6;
    const float f = static_cast<float>(1.0L + e * cnu);
    const float P = terms.P;
    // rho * rho_dot = r r_dot - R d(r cos(gamma))/dt
    const LD F = f, PP = P, R = site.radius;
    const LD sn = snu, cn = cnu, snd = snu_d, cnd = cnu_d;
    const LD k1 = K1, k2 = K2, k3 = K3, k4 = K4, k5 = K5, k6 = K6;
    return static_cast<float>(
        (-a * a * e * PP * PP * cnd / (F * F * F) -
         ((k3 * cn - k4 * sn) * w * cphi - ((cn * snd - sn * cnd) * e + snd) * (k2 * cphi - k6) / F +
          (k1 * cphi + k5) * cnd / F) *
             a * R * PP / F) /
        static_cast<LD>(rho));
}

namespace {

// The terms of one call of the routines below, worked out afresh.
RowTerms PrepareCall(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                     const AntennaSite& site, TableTerms& terms) {
    PrepareSiteTerms(orbit, site.latitude, terms);
    return PrepareRowTerms(t, e_anomaly, orbit, site, terms);
}

}  // namespace

float SlantRange(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                 const AntennaSite& site) {
    TableTerms terms;
    const RowTerms row = PrepareCall(t, e_anomaly, orbit, site, terms);
    return SlantRange(row, site);
}

float RangeRate(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                const AntennaSite& site) {
    TableTerms terms;
    const RowTerms row = PrepareCall(t, e_anomaly, orbit, site, terms);
    terms.mean_motion_pow = MeanMotionPow(orbit);
    return RangeRate(row, orbit, site, terms);
}
