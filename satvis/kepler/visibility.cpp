// Visibility of the satellite from the first antenna and the boundaries of
// a visibility zone.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kepler/geometry.h"
#include "kepler/orbit_model.h"
#include "kepler/table_terms.h"

using namespace orbit_model;

namespace {

constexpr float RELATIVE_TOLERANCE = 1e-6f;

// The visibility test from the orbit-plane state and the separation over
// an antenna on the sphere of radius EARTH_RADIUS.
bool AboveMinElevation(const PlaneState& s, const Separation& g, LD minus_sin_min_elevation) {
    const float R = EARTH_RADIUS;
    const LD RR = R;
    const LD rho = SlantDistance(R, s, g.D);
    const LD r = s.r;
    // minus the sine of the elevation, from the triangle centre-antenna-satellite
    const float minus_sin_el = static_cast<float>((RR * RR + rho * rho - r * r) / (2.0L * RR * rho));
    return minus_sin_min_elevation >= static_cast<LD>(minus_sin_el);
}

// The visibility test for time t and anomaly E given by its sine and cosine.
bool VisibleAt(const float& t, LD sinE, LD cosE, const OrbitElements& o, const Observer& antenna) {
    OrbitTerms k;
    PrepareOrbitTerms(o, k);
    LatitudeTerms l;
    PrepareLatitudeTerms(antenna.latitude, k, l);
    const PlaneState s = OrbitPlane(o, k, sinE, cosE);
    const Separation g = GeocentricSeparation(t, k, l, antenna.longitude, s);
    return AboveMinElevation(s, g, -std::sin(static_cast<LD>(antenna.min_elevation)));
}

// Kepler's equation for the zone search: the mean anomaly is not reduced
// (so the time of any anomaly follows back directly) and the tolerance is
// relative.
float Solve(const float& T, const OrbitElements& o, const float& n) {
    const LD e = o.eccentricity;
    const float M = static_cast<float>((static_cast<LD>(T) - o.perigee_time) * n);
    const LD m = M;
    float E = static_cast<float>(m + e * std::sin(m) + (e * e / 2.0L) * std::sin(2.0L * m));
    for (int pass = 0; pass < NEWTON_PASS_LIMIT; ++pass) {
        const LD x = E;
        const float dE = static_cast<float>((e * std::sin(x) + m - x) / (1.0L - e * std::cos(x)));
        E = static_cast<float>(x + dE);
        if (!(std::fabs(static_cast<LD>(dE)) >
              static_cast<LD>(RELATIVE_TOLERANCE) * std::fabs(static_cast<LD>(E))))
            break;
    }
    return E;
}

// One search point: sin E and cos E, the time of E and its visibility.
struct SearchPoint {
    float sinE, cosE, T;
    bool V;
};
SearchPoint Evaluate(const float& E, const OrbitElements& o, const float& n,
                     const Observer& antenna) {
    SearchPoint p;
    const LD x = E;
    p.sinE = static_cast<float>(std::sin(x));
    p.cosE = static_cast<float>(std::cos(x));
    p.T = static_cast<float>((x - static_cast<LD>(o.eccentricity) * p.sinE) / n +
                             static_cast<LD>(o.perigee_time));
    p.V = VisibleAt(p.T, p.sinE, p.cosE, o, antenna);
    return p;
}

// Texts of the diagnostic stop, CP866 bytes.
const char kDiagnosticHead[] =
    "  \x8f\x90\x88 \x8e\x81\x90\x80\x99\x85\x8d\x88\x88 \x8a \x8f\x8e\x84\x8f\x90\x8e\x83\x90"
    "\x80\x8c\x8c\x85 R2CADA \x81\x9b\x8b\x88 \x87\x80\x84\x80\x8d\x9b \x8f\x8e     \x8f\x8e"
    "\x90\x9f\x84\x8a\x93 \x91\x8b\x85\x84\x8e\x82\x80\x8d\x88\x9f \x91\x8b\x85\x84\x93\x9e"
    "\x99\x88\x85 \x87\x8d\x80\x97\x85\x8d\x88\x9f \x94\x80\x8a\x92\x88\x97\x85\x91\x8a\x88"
    "\x95 \x8f\x80\x90\x80\x8c\x85\x92\x90\x8e\x82";
const char kDiagnosticTail[] =
    "  \x8f\x90\x88 \x9d\x92\x88\x95 \x87\x8d\x80\x97\x85\x8d\x88\x9f\x95 \x94\x80\x8a\x92\x88"
    "\x97\x85\x91\x8a\x88\x95 \x8f\x80\x90\x80\x8c\x85\x92\x90\x8e\x82 \x88\x91\x87 \x8d\x80"
    "\x95\x8e\x84\x88\x92- \x91\x9f \x82\x8d\x85 \x87\x8e\x8d\x9b \x90\x80\x84\x88\x8e\x82\x88"
    "\x84\x88\x8c\x8e\x91\x92\x88 \x8d\x88\x8f, \x91\x8c. \x8e\x8f\x88\x91\x80\x8d\x88\x85 "
    "\x8f\x8e\x84\x8f\x90\x8e\x83. R2CADA";
const char kStopLine[] = "Stop - Program terminated.";

void AppendText(char* line, const char* text) {
    std::strncat(line, text, R2CADA_DIAGNOSTIC_LINE_SIZE - 1 - std::strlen(line));
}

void AppendValues(char* line, const float* values, int count) {
    AppendText(line, "          ");
    for (int k = 0; k < count; ++k) {
        char field[16];
        FormatExponentField(values[k], field);
        AppendText(line, field);
    }
}

// The texts of the diagnostic stop: the call's values in the order of its
// parameters.
void WriteDiagnostic(const ZoneSearch& search, const OrbitElements& orbit,
                     R2cadaDiagnostic& diagnostic) {
    std::memset(&diagnostic, 0, sizeof diagnostic);
    AppendText(diagnostic.lines[0], kDiagnosticHead);
    const Observer& antenna = search.antenna;
    const float first[3] = {search.t, search.probe_step, search.zone_tolerance};
    const float second[6] = {orbit.node_longitude, orbit.perigee_argument, orbit.inclination,
                             orbit.eccentricity,   orbit.perigee_time,     orbit.semi_major_axis};
    const float third[3] = {antenna.latitude, antenna.longitude, antenna.min_elevation};
    AppendValues(diagnostic.lines[1], first, 3);
    AppendValues(diagnostic.lines[2], second, 6);
    AppendValues(diagnostic.lines[3], third, 3);
    AppendText(diagnostic.lines[4], kDiagnosticTail);
    AppendText(diagnostic.lines[5], kStopLine);
}

}  // namespace

bool IsVisible(const float& t, const float& e_anomaly, const OrbitElements& orbit,
               const Observer& antenna) {
    const LD E = e_anomaly;
    return VisibleAt(t, std::sin(E), std::cos(E), orbit, antenna);
}

bool IsVisible(const RowTerms& row, const TableTerms& terms) {
    return AboveMinElevation(row.plane, row.separation, terms.minus_sin_min_elevation);
}

void FormatExponentField(const float& x, char (&field)[16]) {
    char text[32];
    if (std::isnan(x)) {
        std::snprintf(text, sizeof text, "NaN");
    } else if (std::isinf(x)) {
        std::snprintf(text, sizeof text, "%s", x < 0 ? "-Inf" : "Inf");
    } else {
        int exponent = 0;
        char digits[8] = "0000000";
        if (x != 0.0f) {
            // The exact decimal expansion of the float: d0.d1d2...e+X, so
            // |x| = 0.d0d1d2... * 10^(X+1).
            char exact[200];
            std::snprintf(exact, sizeof exact, "%.150e", std::fabs(static_cast<double>(x)));
            char d[8];
            d[0] = exact[0];
            for (int k = 1; k < 8; ++k) d[k] = exact[k + 1];  // skip the point
            exponent = std::atoi(std::strchr(exact, 'e') + 1) + 1;
            // Half away from zero on the exact value: the eighth digit decides.
            bool carry = d[7] >= '5';
            for (int k = 6; k >= 0 && carry; --k) {
                if (d[k] == '9') {
                    d[k] = '0';
                } else {
                    ++d[k];
                    carry = false;
                }
            }
            if (carry) {  // 0.99999995 becomes 0.1000000E+01
                d[0] = '1';
                ++exponent;
            }
            std::memcpy(digits, d, 7);
        }
        std::snprintf(text, sizeof text, "%s0.%sE%c%02d", x < 0.0f ? "-" : "", digits,
                      exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    }
    // At most 14 characters ("-0.dddddddE-45"), right-justified in 15.
    const std::size_t len = std::strlen(text);
    std::memset(field, ' ', 15);
    std::memcpy(field + 15 - len, text, len);
    field[15] = '\0';
}

ZoneSearchStatus R2CADA(const ZoneSearch& search, const OrbitElements& orbit,
                        ZoneBoundaries& zone, R2cadaDiagnostic& diagnostic) {
    const float& t = search.t;
    const float& zone_tolerance = search.zone_tolerance;
    const Observer& antenna = search.antenna;
    const LD e = orbit.eccentricity;
    const float n = MeanMotionPow(orbit);
    const float h = std::fabs(search.probe_step);
    zone.entry_time = t;
    zone.exit_time = t;

    // Start: t itself, then one probe step earlier, then one later, must be
    // judged visible by the search's own Kepler solution.
    float T = t;
    float E = Solve(T, orbit, n);
    SearchPoint cur = Evaluate(E, orbit, n, antenna);
    int attempt = 1;
    while (!cur.V) {
        if (attempt == 1) {
            T = static_cast<float>(static_cast<LD>(t) - h);
            attempt = 2;
        } else if (attempt == 2) {
            T = static_cast<float>(static_cast<LD>(t) + h);
            attempt = 3;
        } else {
            WriteDiagnostic(search, orbit, diagnostic);
            return ZoneSearchStatus::DiagnosticStop;
        }
        E = Solve(T, orbit, n);
        cur = Evaluate(E, orbit, n, antenna);
    }

    // The anchor, and the anomaly covered by one probe step back in time:
    // from here on the walk moves in equal steps of anomaly.
    const float E_ref = E;
    const float sinE_ref = cur.sinE;
    const bool V_ref = cur.V;
    bool V_prev = cur.V;
    float sinE_prev = cur.sinE;
    T = static_cast<float>(static_cast<LD>(T) - h);
    E = Solve(T, orbit, n);
    cur = Evaluate(E, orbit, n, antenna);
    const float dE0 = static_cast<float>(static_cast<LD>(E) - E_ref);
    float dE = dE0;
    if (dE0 == 0.0f) return ZoneSearchStatus::ZeroStep;
    if (!std::isfinite(dE0)) return ZoneSearchStatus::PassLimit;  // no walk possible

    // Walk: entry first (backwards from the anchor), then exit (forwards).
    // A crossing is refined by turning back with a step ten times smaller
    // until the last step spans no more than zone_tolerance.
    bool seeking_entry = true;
    for (long pass = 0; pass < R2CADA_PASS_LIMIT; ++pass) {
        if (cur.V != V_prev) {
            const float dt = static_cast<float>(
                std::fabs((e * (static_cast<LD>(sinE_prev) - cur.sinE) + dE) / n));
            const bool accept =
                dt <= zone_tolerance ||
                std::fabs(static_cast<LD>(dE)) <=
                    std::fabs(static_cast<LD>(RELATIVE_TOLERANCE) * static_cast<LD>(E));
            if (accept && seeking_entry) {
                zone.entry_time = cur.T;
                dE = static_cast<float>(-static_cast<LD>(dE0));
                sinE_prev = sinE_ref;
                V_prev = V_ref;
                E = static_cast<float>(static_cast<LD>(E_ref) + dE);
                seeking_entry = false;
                cur = Evaluate(E, orbit, n, antenna);
                continue;
            }
            if (accept) {
                zone.exit_time = cur.T;
                return ZoneSearchStatus::Found;
            }
            dE = static_cast<float>(-static_cast<LD>(dE) / 10.0L);
        }
        V_prev = cur.V;
        sinE_prev = cur.sinE;
        E = static_cast<float>(static_cast<LD>(E) + dE);
        cur = Evaluate(E, orbit, n, antenna);
    }
    return ZoneSearchStatus::PassLimit;
}
