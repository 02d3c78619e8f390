// Range and range-rate differences between the first antenna and the second
// one at the end of the baseline.
#include <cmath>

#include "kepler/geometry.h"
#include "kepler/orbit_model.h"
#include "kepler/table_terms.h"

using namespace orbit_model;

namespace {

// Satellite and baseline in the first antenna's horizon frame, the two
// ranges, the angle alpha at the first antenna between baseline and line of
// sight, and the angle psi at the satellite between the two lines of sight.
struct BaselineState {
    Vec3 Y, Ydot, B;
    float rho1, rho2, cos_alpha, cos_psi;
};
// e_dot: the rate of E when the velocity is wanted, else nullptr.
BaselineState Baseline(const RowTerms& row, const OrbitElements& o, const AntennaPair& pair,
                       const TableTerms& terms, const float* e_dot) {
    BaselineState b;
    const HorizonVectors v = HorizonState(AnomalyAt{row.t, row.sinE, row.cosE}, o, terms.orbit,
                                          terms.pair_horizon, e_dot);
    b.Y = v.Y;
    b.Ydot = v.Ydot;
    const LD L = pair.baseline_length;
    b.B = terms.baseline;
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
    return b;
}

// The near-field term is kept unless cos(psi) > PARALLAX_LIMIT is decided
// true (a NaN takes the near-field branch).
bool NearField(float cos_psi) { return !(cos_psi > PARALLAX_LIMIT); }

}  // namespace

float RangeDifference(const RowTerms& row, const OrbitElements& orbit, const AntennaPair& pair,
                      const TableTerms& terms) {
    if (pair.baseline_length == 0.0f) return 0.0f;  // one antenna: no difference
    const BaselineState b = Baseline(row, orbit, pair, terms, nullptr);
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

float RangeRateDifference(const RowTerms& row, const OrbitElements& orbit,
                          const AntennaPair& pair, const TableTerms& terms) {
    if (pair.baseline_length == 0.0f) return 0.0f;  // one antenna: no difference
    const LD a = orbit.semi_major_axis;
    const float e_dot = static_cast<float>(
        terms.sqrt_mu_over_a / (a * (1.0L - static_cast<LD>(orbit.eccentricity) * row.cosE)));
    const BaselineState b = Baseline(row, orbit, pair, terms, &e_dot);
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

namespace {

// The terms of one call of the routines below, worked out afresh.
RowTerms PrepareCall(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                     const AntennaPair& pair, TableTerms& terms) {
    RowTerms row{};
    PrepareOrbitTerms(orbit, terms.orbit);
    PrepareBaselineTerms(pair, terms);
    PrepareRowAnomaly(t, e_anomaly, row);
    return row;
}

}  // namespace

float RangeDifference(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                      const AntennaPair& pair) {
    if (pair.baseline_length == 0.0f) return 0.0f;  // one antenna: no difference
    TableTerms terms;
    const RowTerms row = PrepareCall(t, e_anomaly, orbit, pair, terms);
    return RangeDifference(row, orbit, pair, terms);
}

float RangeRateDifference(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                          const AntennaPair& pair) {
    if (pair.baseline_length == 0.0f) return 0.0f;  // one antenna: no difference
    TableTerms terms;
    const RowTerms row = PrepareCall(t, e_anomaly, orbit, pair, terms);
    terms.sqrt_mu_over_a = SqrtMuOverA(orbit);
    return RangeRateDifference(row, orbit, pair, terms);
}
