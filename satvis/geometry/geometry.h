// Subsystem 6 of satvis: the orbit model and the tracking calculations
// (Parts 6.1 to 6.6 of the spec).
//
// Every routine is a plain procedure: it receives the time t (s), the
// eccentric anomaly E at t (rad, from EccentricAnomaly) and the input
// records by reference, evaluates the formulas F1-F9 of Part 6.1 afresh in
// long double, rounds each stored value to float, and keeps nothing between
// calls. No routine touches the screen, the keyboard or a file: the one
// failure that ends the program (the diagnostic stop of R2CADA) is returned
// as a record with its texts, which the console prints (see R2CADA below).
//
// Frames: Earth-fixed (x to lat 0/lon 0, y to lat 0/lon 90 E, z to the
// north pole), turning with the Earth at EARTH_RATE; the antenna's local
// horizon frame is (north, west, up); azimuths are counted from north
// towards WEST (due west = pi/2, due east = 3*pi/2).
#pragma once

#include "files/records.h"

// Constants of Part 6.1 (single precision). EARTH_MU is the value of the
// original program (stored as 396428.8125), not the textbook 398600.4.
constexpr float EARTH_MU = 396428.8f;        // km^3/s^2
constexpr float EARTH_RADIUS = 6371.0f;      // km
constexpr float EARTH_RATE = 7.2722054e-5f;  // rad/s
constexpr float PARALLAX_LIMIT = 0.99999952f;  // Part 6.6, cos of ~0.056 deg

// Upper bound on the passes of every Newton loop (EccentricAnomaly and the
// Solve step of R2CADA); after it the last E is used.
constexpr int NEWTON_PASS_LIMIT = 100;
// Upper bound on the passes of the R2CADA walk (step 4 of Part 6.2,
// refinements included, entry and exit searches together).
constexpr long R2CADA_PASS_LIMIT = 1000000;

// ---------------------------------------------------------------------------
// Start-up check of the orbit elements (decision of issue 6). The console
// calls it right after ReadOrbitFile; when fault != OrbitFault::None it
// restores the terminal, writes one line naming the field, the file line and
// the value (for example
//   orbita.dat, line 10: eccentricity 1.2 is not below 1 (no ellipse)
// ) on standard error and exits with status 2 before the menu.
// A negative eccentricity above -1 is accepted.
enum class OrbitFault {
    None,
    NotFinite,                // some element is NaN or infinite
    EccentricityOutOfRange,   // |eccentricity| >= 1
    SemiMajorAxisNotPositive  // semi_major_axis <= 0
};
struct OrbitCheck {
    OrbitFault fault;   // None when the elements describe an ellipse
    const char* field;  // record field name, e.g. "eccentricity" (nullptr if None)
    int file_line;      // its value line in orbita.dat (4..14; 0 if None)
    float value;        // the offending value
    const char* reason; // short English reason, e.g. "is not below 1 in magnitude"
};
OrbitCheck CheckOrbitElements(const OrbitElements& orbit);

// ---------------------------------------------------------------------------
// Part 6.1, F2: Kepler's equation for time t, mean anomaly reduced by
// 6.2831855 (k truncated in long double, k-1 for M < 0), Newton to an
// absolute 1e-6 with at most NEWTON_PASS_LIMIT passes. E is not reduced again.
float EccentricAnomaly(const float& t, const OrbitElements& orbit);

// ---------------------------------------------------------------------------
// Part 6.2: true when the satellite is at or above min_elevation seen from
// (latitude, longitude) on the sphere of radius EARTH_RADIUS (the antenna's
// own radius is not used). NaN gives false.
bool IsVisible(const float& t, const float& e_anomaly, const OrbitElements& orbit,
               const float& latitude, const float& longitude, const float& min_elevation);

// Part 6.2: zone boundaries around a time t at which IsVisible was true.
enum class ZoneSearchStatus {
    Found,          // entry_time and exit_time set; go on with the zone line
    ZeroStep,       // walk failure: the probe step gives an anomaly step of 0
                    // (probe_step 0 or too small for the float anomaly)
    PassLimit,      // walk failure: R2CADA_PASS_LIMIT passes without finding
                    // the boundary (e.g. a satellite that never leaves view)
    DiagnosticStop  // t, t-|h| and t+|h| all judged invisible by the search:
                    // the original program's diagnostic stop (see below)
};
// Walk failures (ZeroStep, PassLimit): the menu loop shows a clear message in
// the progress window, waits for one key (at end of input it goes on), keeps
// what the report holds and returns to the menu. entry_time / exit_time are
// then not meaningful (entry_time is set if the entry was already found).
//
// DiagnosticStop: `diagnostic.lines[0 .. R2CADA_DIAGNOSTIC_LINES-1]` hold the
// complete console text of Part 6.2 in CP866 bytes, one NUL-terminated line
// each, without line ends: the two blank-prefixed message lines around three
// lines of values (10 blanks, then 15-character fields 0.dddddddE+dd rounded
// half away from zero), and as the last line "Stop - Program terminated.".
// The console flushes and closes the report, restores the terminal, writes
// every line followed by a line end to standard output (CP866 -> UTF-8 when
// it is a terminal, raw CP866 bytes otherwise) and exits with status 1.
constexpr int R2CADA_DIAGNOSTIC_LINES = 6;
constexpr int R2CADA_DIAGNOSTIC_LINE_SIZE = 192;
struct R2cadaDiagnostic {
    char lines[R2CADA_DIAGNOSTIC_LINES][R2CADA_DIAGNOSTIC_LINE_SIZE];
};
ZoneSearchStatus R2CADA(const float& t, const float& probe_step, const float& zone_tolerance,
                        const OrbitElements& orbit, const float& latitude,
                        const float& longitude, const float& min_elevation,
                        float& entry_time, float& exit_time, R2cadaDiagnostic& diagnostic);

// ---------------------------------------------------------------------------
// Part 6.3: direction of the satellite from the antenna. The third field of
// `site` is read as the VERTICAL TILT (the menu loop puts pair.vertical_tilt
// into site.radius for lines 3 and 4). azimuth in [0, 2pi) from north
// towards west, elevation in [-pi/2, pi/2], radians. Zenith/nadir
// (Y1 = Y2 = 0): azimuth 0, elevation +-pi/2 by the sign of Y3 (0 if Y3 = 0).
void AzimuthElevation(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                      const AntennaSite& site, float& azimuth, float& elevation);

// Part 6.4: range (km) and radial velocity (km/s, positive moving away) from
// the antenna at its own radius site.radius (no tilt). A range of 0 gives a
// radial velocity of 0.
float SlantRange(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                 const AntennaSite& site);
float RangeRate(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                const AntennaSite& site);

// Part 6.5: rates[0] = azimuth rate, rates[1] = elevation rate (rad/s; the
// spec's rates[1] and rates[2]). Third field of `site` read as the vertical
// tilt, as for AzimuthElevation. Zenith/nadir: both rates 0.
void AngularRates(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                  const AntennaSite& site, float (&rates)[2]);

// Part 6.6: range from the first antenna minus range from the second (km) and
// its time derivative (km/s). cos(alpha) limited to [-1, 1]; baseline length
// 0 gives 0; where sin(alpha) = 0 the near-field rate terms are 0; a NaN
// comparison with PARALLAX_LIMIT takes the near-field branch.
float RangeDifference(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                      const AntennaPair& pair);
float RangeRateDifference(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                          const AntennaPair& pair);
