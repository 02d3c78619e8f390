// The terms of a table that do not change with time, the terms of one row,
// and the row of each menu line.
#include "kepler/table_terms.h"

#include <cmath>

#include "kepler/geometry.h"

using namespace orbit_model;

// Needs only the orbit. EccentricAnomaly and RangeRate take mean_motion_pow from here, so this
// must run before IsVisibleAt or ComputeTableRow is called with these terms.
void PrepareMotionTerms(const OrbitElements& orbit, TableTerms& terms) {
    terms.mean_motion_pow = MeanMotionPow(orbit);
    terms.mean_motion_div = MeanMotionDiv(orbit);
    terms.sqrt_mu_over_a = SqrtMuOverA(orbit);
}

// The orbit terms come first because PrepareLatitudeTerms reads them. The mean motions are not set
// here: the one-call RangeRate fills in mean_motion_pow itself afterwards.
void PrepareSiteTerms(const OrbitElements& orbit, const float& latitude, TableTerms& terms) {
    const LD e = orbit.eccentricity;
    PrepareOrbitTerms(orbit, terms.orbit);
    PrepareLatitudeTerms(latitude, terms.orbit, terms.site_latitude);
    const LD sphi = terms.site_latitude.sphi;
    // The products are formed in long double and rounded once on storing. Regrouping the factors
    // could change the last bit of the radial velocity.
    terms.K5 = static_cast<float>(sphi * terms.orbit.sw * terms.orbit.si);
    terms.K6 = static_cast<float>(sphi * terms.orbit.cw * terms.orbit.si);
    // For e = 0.72 this is 1 - 0.5184 = 0.4816; for a circular orbit it is exactly 1.
    terms.P = static_cast<float>(1.0L - e * e);
}

// Leaves both horizon frames and the baseline unset, so these terms serve IsVisibleAt but not
// every line of ComputeTableRow.
void PrepareVisibilityTerms(const OrbitElements& orbit, const AntennaSite& site,
                            const float& min_elevation, TableTerms& terms) {
    PrepareMotionTerms(orbit, terms);
    PrepareSiteTerms(orbit, site.latitude, terms);
    terms.minus_sin_min_elevation = -std::sin(static_cast<LD>(min_elevation));
}

void PrepareTableTerms(const OrbitElements& orbit, const AntennaSite& site,
                       const AntennaPair& pair, const float& min_elevation, TableTerms& terms) {
    PrepareVisibilityTerms(orbit, site, min_elevation, terms);
    PrepareHorizonTerms(site.latitude, site.longitude, site.radius, terms.site_horizon);
    PrepareBaselineTerms(pair, terms);
}

void PrepareBaselineTerms(const AntennaPair& pair, TableTerms& terms) {
    PrepareHorizonTerms(pair.latitude, pair.longitude, pair.vertical_tilt, terms.pair_horizon);
    const LD L = pair.baseline_length;
    const LD ce = std::cos(static_cast<LD>(pair.baseline_elevation));
    const LD se = std::sin(static_cast<LD>(pair.baseline_elevation));
    const LD cb = std::cos(static_cast<LD>(pair.baseline_azimuth));
    const LD sb = std::sin(static_cast<LD>(pair.baseline_azimuth));
    // Spherical to Cartesian: a length of 40 at zero azimuth and elevation gives (40, 0, 0), and
    // raising the elevation moves length from the first two components into v[2].
    terms.baseline.v[0] = static_cast<float>(L * ce * cb);
    terms.baseline.v[1] = static_cast<float>(L * ce * sb);
    terms.baseline.v[2] = static_cast<float>(L * se);
}

void PrepareRowAnomaly(const float& t, const float& E, RowTerms& row) {
    row.t = t;
    row.E = E;
    // Taken of the stored float E, widened, and kept unrounded for the formulas that follow.
    row.sinE = std::sin(static_cast<LD>(E));
    row.cosE = std::cos(static_cast<LD>(E));
}

RowTerms PrepareRowTerms(const float& t, const float& E, const OrbitElements& orbit,
                         const AntennaSite& site, const TableTerms& terms) {
    RowTerms row;
    PrepareRowAnomaly(t, E, row);
    // The separation is computed from the plane state, so this step must come first. Only the
    // longitude is read from site here; the latitude comes from terms, which must be prepared for
    // the same antenna.
    row.plane = OrbitPlane(orbit, terms.orbit, row.sinE, row.cosE);
    row.separation =
        GeocentricSeparation(t, terms.orbit, terms.site_latitude, site.longitude, row.plane);
    return row;
}

bool IsVisibleAt(const float& t, const OrbitElements& orbit, const AntennaSite& site,
                 const TableTerms& terms) {
    // The same anomaly and test as in ComputeTableRow, so given equal terms the scan and the table
    // agree on visibility.
    const float e_anomaly = EccentricAnomaly(t, orbit, terms.mean_motion_pow);
    return IsVisible(PrepareRowTerms(t, e_anomaly, orbit, site, terms), terms);
}

TableRow ComputeTableRow(int line, const float& t, const TableModel& model) {
    // All four pointers must be set, and the terms prepared from these same records.
    const OrbitElements& orbit = *model.orbit;
    const AntennaSite& site = *model.site;
    const AntennaPair& pair = *model.pair;
    const TableTerms& terms = *model.terms;
    TableRow row;
    row.e_anomaly = EccentricAnomaly(t, orbit, terms.mean_motion_pow);
    const RowTerms r = PrepareRowTerms(t, row.e_anomaly, orbit, site, terms);
    row.visible = IsVisible(r, terms);
    // Lines with fewer than three results leave the remaining values at zero.
    row.values[0] = row.values[1] = row.values[2] = 0.0f;
    switch (line) {
        case 2:
            row.values[0] = row.e_anomaly;
            row.values[1] = SlantRange(r, site);
            row.values[2] = RangeRate(r, orbit, site, terms);
            break;
        case 3: AzimuthElevation(r, orbit, terms, row.values[0], row.values[1]); break;
        case 4: {
            float rates[2] = {0.0f, 0.0f};
            AngularRates(r, orbit, terms, rates);
            row.values[0] = rates[0];
            row.values[1] = rates[1];
            break;
        }
        case 5: row.values[0] = RangeDifference(r, orbit, pair, terms); break;
        case 6: row.values[0] = RangeRateDifference(r, orbit, pair, terms); break;
        default: break;
    }
    return row;
}
