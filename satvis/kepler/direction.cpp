// Direction of the satellite seen from the first antenna: azimuth and
// elevation, and their rates.
#include <cmath>

#include "kepler/geometry.h"
#include "kepler/orbit_model.h"
#include "kepler/table_terms.h"

using namespace orbit_model;

void AzimuthElevation(const RowTerms& row, const OrbitElements& orbit, const TableTerms& terms,
                      float& azimuth, float& elevation) {
    constexpr float TWO_PI = 6.283185f;  // just below 2pi, keeps the azimuth below 2pi
    const Vec3 Y =
        HorizonState(AnomalyAt{row.t, row.sinE, row.cosE}, orbit, terms.orbit, terms.site_horizon,
                     nullptr).Y;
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

void AngularRates(const RowTerms& row, const OrbitElements& orbit, const TableTerms& terms,
                  float (&rates)[2]) {
    const float n = terms.mean_motion_div;
    const float e_dot = static_cast<float>(
        static_cast<LD>(n) / (1.0L - static_cast<LD>(orbit.eccentricity) * row.cosE));
    const HorizonVectors v = HorizonState(AnomalyAt{row.t, row.sinE, row.cosE}, orbit, terms.orbit,
                                          terms.site_horizon, &e_dot);
    const Vec3& Y = v.Y;
    const Vec3& Yd = v.Ydot;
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

namespace {

// The terms of one call of the routines below, worked out afresh; the third
// value of the site record is the vertical tilt here.
RowTerms PrepareCall(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                     const AntennaSite& site, TableTerms& terms) {
    RowTerms row{};
    PrepareOrbitTerms(orbit, terms.orbit);
    PrepareHorizonTerms(site.latitude, site.longitude, site.radius, terms.site_horizon);
    PrepareRowAnomaly(t, e_anomaly, row);
    return row;
}

}  // namespace

Direction AzimuthElevation(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                           const AntennaSite& site) {
    TableTerms terms;
    const RowTerms row = PrepareCall(t, e_anomaly, orbit, site, terms);
    Direction direction{0.0f, 0.0f};
    AzimuthElevation(row, orbit, terms, direction.azimuth, direction.elevation);
    return direction;
}

void AngularRates(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                  const AntennaSite& site, float (&rates)[2]) {
    TableTerms terms;
    const RowTerms row = PrepareCall(t, e_anomaly, orbit, site, terms);
    terms.mean_motion_div = MeanMotionDiv(orbit);
    AngularRates(row, orbit, terms, rates);
}
