// The tracking routines for a run of rows: the terms that do not change
// with time (sines and cosines of the orbit's and the antennas' angles, the
// mean motions, the horizon frames, the baseline vector) are worked out once
// into TableTerms, and the terms of one time that several routines share
// (sin E, cos E, the orbit-plane state, the node angle over the first
// antenna with its sine and cosine) once per row into RowTerms.
//
// Every routine here gives bit for bit the result of the routine of the
// same name in geometry.h for the same time and records: a prepared term is
// the same long double or float that the routine computes afresh on each
// call (the same function of the same stored value, or the same product in
// the same order), and every formula keeps its operations and its order.
// The routines of geometry.h are these routines with the terms prepared
// for the one call. (Where the compiler joins a sine and a cosine of one
// argument into one sincosl call, that gives the values of sinl and cosl;
// table_terms_test.cpp holds every row to the formulas as first written.)
#pragma once

#include "base/records.h"
#include "kepler/orbit_model.h"

struct TableTerms {
    float mean_motion_pow;                   // MeanMotionPow
    float mean_motion_div;                   // MeanMotionDiv
    orbit_model::LD sqrt_mu_over_a;          // sqrt(EARTH_MU / a), unrounded
    orbit_model::OrbitTerms orbit;
    orbit_model::LatitudeTerms site_latitude;  // the first antenna, site.latitude
    orbit_model::LD minus_sin_min_elevation;   // -sin(min_elevation)
    // Horizon frames: at the site record as given (for the direction tables
    // the menu loop has put the vertical tilt into its radius field), and at
    // the pair's latitude, longitude and vertical tilt.
    orbit_model::HorizonTerms site_horizon;
    orbit_model::HorizonTerms pair_horizon;
    // The baseline in the first antenna's horizon frame, as floats.
    orbit_model::Vec3 baseline;
    // Fixed terms of the radial velocity: sphi sw si, sphi cw si and 1 - e^2.
    float K5, K6, P;
};
void PrepareTableTerms(const OrbitElements& orbit, const AntennaSite& site,
                       const AntennaPair& pair, const float& min_elevation, TableTerms& terms);
// Parts of PrepareTableTerms, for routines that need only some of the
// terms (the one-call routines of geometry.h prepare just what they use):
// the mean motions and sqrt_mu_over_a; the orbit's terms and those of the
// antenna latitude (orbit, site_latitude, K5, K6, P).
void PrepareMotionTerms(const OrbitElements& orbit, TableTerms& terms);
void PrepareSiteTerms(const OrbitElements& orbit, const float& latitude, TableTerms& terms);
// Only the pair's terms: pair_horizon and baseline.
void PrepareBaselineTerms(const AntennaPair& pair, TableTerms& terms);
// Only what the zone scan needs (EccentricAnomaly and the visibility
// test): the motion terms, the site terms and minus_sin_min_elevation.
void PrepareVisibilityTerms(const OrbitElements& orbit, const AntennaSite& site,
                            const float& min_elevation, TableTerms& terms);

// The terms of one time t with its eccentric anomaly E, seen from the first
// antenna (site.longitude).
struct RowTerms {
    float t, E;
    orbit_model::LD sinE, cosE;
    orbit_model::PlaneState plane;
    orbit_model::Separation separation;
};
RowTerms PrepareRowTerms(const float& t, const float& E, const OrbitElements& orbit,
                         const AntennaSite& site, const TableTerms& terms);
// Only t, E, sinE and cosE: what the horizon-frame routines (direction,
// baseline) read of a row.
void PrepareRowAnomaly(const float& t, const float& E, RowTerms& row);

// As IsVisible (t, E, orbit, site.latitude, site.longitude, min_elevation).
bool IsVisible(const RowTerms& row, const TableTerms& terms);
// One step of the zone scan: EccentricAnomaly and then IsVisible at t.
bool IsVisibleAt(const float& t, const OrbitElements& orbit, const AntennaSite& site,
                 const TableTerms& terms);
// As SlantRange and RangeRate (t, E, orbit, site).
float SlantRange(const RowTerms& row, const AntennaSite& site);
float RangeRate(const RowTerms& row, const OrbitElements& orbit, const AntennaSite& site,
                const TableTerms& terms);
// As AzimuthElevation and AngularRates (t, E, orbit, site), the site's third
// value read as the vertical tilt (terms.site_horizon).
void AzimuthElevation(const RowTerms& row, const OrbitElements& orbit, const TableTerms& terms,
                      float& azimuth, float& elevation);
void AngularRates(const RowTerms& row, const OrbitElements& orbit, const TableTerms& terms,
                  float (&rates)[2]);
// As RangeDifference and RangeRateDifference (t, E, orbit, pair).
float RangeDifference(const RowTerms& row, const OrbitElements& orbit, const AntennaPair& pair,
                      const TableTerms& terms);
float RangeRateDifference(const RowTerms& row, const OrbitElements& orbit,
                          const AntennaPair& pair, const TableTerms& terms);

// One row of the menu's table `line` (2 to 6) at time t, or one step of the
// zone scan (line 1): the eccentric anomaly, the visibility test, then the
// line's own routines, which run whether or not the satellite is visible.
// values hold the routines' results in their order: line 2 E, range,
// radial velocity; line 3 azimuth, elevation; line 4 the two rates (both in
// radians, as the routines give them); lines 5 and 6 the difference.
struct TableRow {
    float e_anomaly;
    bool visible;
    float values[3];
};
// What the rows of a table are computed from: the records (the site's
// third field read as the tilt for lines 3 and 4, as above) and the terms
// prepared from them.
struct TableModel {
    const OrbitElements* orbit;
    const AntennaSite* site;
    const AntennaPair* pair;
    const TableTerms* terms;
};
TableRow ComputeTableRow(int line, const float& t, const TableModel& model);
