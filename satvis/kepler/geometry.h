// Orbit model and tracking calculations of satvis.
//
// Every routine is a plain procedure: it receives the time t (s), the
// eccentric anomaly E at t (rad, from EccentricAnomaly) and the input
// records by reference, evaluates the orbit formulas afresh, and keeps
// nothing between calls. Formulas are evaluated in long double; every value
// that is stored (a named quantity, a result) is rounded to float.
// No routine touches the screen, the keyboard or a file: the one failure
// that ends the program (the diagnostic stop of R2CADA) is handed back as a
// record with its texts, which the console prints (see R2CADA below).
//
// Frames: Earth-fixed (x towards latitude 0 / longitude 0, y towards
// latitude 0 / longitude 90 E, z towards the north pole), turning with the
// Earth at EARTH_RATE; the antenna's local horizon frame is (north, west,
// up); azimuths are counted from north towards WEST (due west = pi/2, due
// east = 3*pi/2).
#pragma once

#include "base/records.h"
#include "kepler/observer.h"

// Model constants (single precision). EARTH_MU is deliberately 396428.8
// (stored as 396428.8125), not the textbook 398600.4: the tables are
// computed with it.
constexpr float EARTH_MU = 396428.8f;          // km^3/s^2
constexpr float EARTH_RADIUS = 6371.0f;        // km
constexpr float EARTH_RATE = 7.2722054e-5f;    // rad/s, 2*pi/86400
constexpr float PARALLAX_LIMIT = 0.99999952f;  // cos of about 0.056 deg

// Upper bound on the passes of every Newton loop (EccentricAnomaly and the
// Kepler solution inside R2CADA); after it the last E is used.
constexpr int NEWTON_PASS_LIMIT = 100;
// Upper bound on the passes of the boundary walk of R2CADA (refinements
// included, entry and exit searches together).
constexpr long R2CADA_PASS_LIMIT = 1000000;

// ---------------------------------------------------------------------------
// Start-up check of the orbit elements. The console calls it right after
// ReadOrbitFile; when fault != OrbitFault::None it restores the terminal,
// writes one line naming the field, its line in orbita.dat and the value,
// for example
//   orbita.dat, line 10: eccentricity 1.2 is not below 1 in magnitude (no ellipse)
// on standard error and exits with status 2 before the menu.
// A negative eccentricity above -1 is accepted.
enum class OrbitFault {
    None,
    NotFinite,                // some element is NaN or infinite
    EccentricityOutOfRange,   // |eccentricity| >= 1
    SemiMajorAxisNotPositive,  // semi_major_axis <= 0
    SemiMajorAxisTooLarge,     // semi_major_axis > SEMI_MAJOR_AXIS_LIMIT
    BaselineTooLong,           // |baseline_length| > BASELINE_LENGTH_LIMIT
    BaselineAzimuthTooLarge    // |baseline_azimuth| > BASELINE_AZIMUTH_LIMIT
};
// Largest semi-major axis accepted (km): far beyond any orbit of the Earth
// (the Moon's is 384,400 km), and well inside the range where the single-
// precision rates and range-rate differences of the tables still come out
// as numbers rather than NaN or infinity.
constexpr float SEMI_MAJOR_AXIS_LIMIT = 1e7f;
struct OrbitCheck {
    OrbitFault fault;    // None when the elements describe an ellipse
    const char* field;   // record field name, e.g. "eccentricity" (nullptr if None)
    int file_line;       // its value line in orbita.dat (4..14; 0 if None)
    float value;         // the offending value
    const char* reason;  // short English reason (nullptr if None)
};
OrbitCheck CheckOrbitElements(const OrbitElements& orbit);

// Start-up check of the second antenna, called right after
// CheckOrbitElements and reported the same way (status 2, the line and the
// value named; the azimuth is named in degrees, as in the file). Both
// antennas stand on the Earth, so the baseline between them is never longer
// than its diameter; a longer one makes the difference tables overflow into
// infinities and NaN. An azimuth beyond a full turn in either direction is
// a typing error, not a direction. A negative length (the baseline turned
// round) is accepted.
constexpr float BASELINE_LENGTH_LIMIT = 2.0f * EARTH_RADIUS;  // km
constexpr float BASELINE_AZIMUTH_LIMIT = 6.2831855f;          // rad, 360 degrees
OrbitCheck CheckAntennaPair(const AntennaPair& pair);

// ---------------------------------------------------------------------------
// Kepler's equation for time t: the mean anomaly reduced by 6.2831855
// (into [0, 2pi) for t >= perigee_time, (0, 2pi] before it), Newton to an
// absolute 1e-6 with at most NEWTON_PASS_LIMIT passes; E is not reduced
// again. Called once per time step before any other routine.
float EccentricAnomaly(const float& t, const OrbitElements& orbit);
// The same with the mean motion sqrt(EARTH_MU / a^3) (a^3 as a to the power
// 3.0, rounded to float) worked out beforehand, for a run of times.
float EccentricAnomaly(const float& t, const OrbitElements& orbit, const float& mean_motion);

// ---------------------------------------------------------------------------
// True when the satellite is at or above antenna.min_elevation seen from
// (antenna.latitude, antenna.longitude) on the sphere of radius EARTH_RADIUS
// (the antenna's own radius and tilt are not used). An undecidable
// comparison (NaN) gives false.
bool IsVisible(const float& t, const float& e_anomaly, const OrbitElements& orbit,
               const Observer& antenna);

// Zone boundaries around a time t at which IsVisible was true: the entry
// (found first, walking back from t) and the exit (walking forward), each
// within about zone_tolerance of the elevation crossing min_elevation. The
// entry may lie before the scan start (a zone in progress); the exit may
// lie just inside the zone, so the caller steps on while it is still visible.
//
// What one search starts from: the time, the walk's two steps and the
// antenna (its latitude, longitude and min_elevation are read).
struct ZoneSearch {
    float t;               // a time at which IsVisible was true, s
    float probe_step;      // walking step; its magnitude is used, s
    float zone_tolerance;  // time tolerance of a boundary, s
    Observer antenna;
};
// The boundaries found.
struct ZoneBoundaries {
    float entry_time;  // s
    float exit_time;   // s
};
enum class ZoneSearchStatus {
    Found,          // entry_time and exit_time set: write the zone line
    ZeroStep,       // walk failure: the probe step gives an anomaly step of 0
                    // (probe_step 0, or too small to move the float anomaly)
    PassLimit,      // walk failure: R2CADA_PASS_LIMIT passes without finding a
                    // boundary (e.g. a satellite that never leaves view), or
                    // no step to walk with (an infinite probe step)
    DiagnosticStop  // t, t-|h| and t+|h| all judged invisible by the search
};
// Walk failures (ZeroStep, PassLimit): the menu loop shows a clear message
// in the progress window, waits for one key (at end of input it goes on),
// keeps what the report holds and returns to the menu. entry_time and
// exit_time are then not meaningful.
//
// DiagnosticStop: diagnostic.lines[0 .. R2CADA_DIAGNOSTIC_LINES-1] hold the
// complete console text in CP866 bytes, one NUL-terminated line each,
// without line ends: a message line (2 blanks first), three lines of the
// call's values (10 blanks, then 15-character fields "0.dddddddE+dd": t,
// probe_step, zone_tolerance / the six orbit elements / latitude,
// longitude, min_elevation), a second message line (2 blanks first), and
// last "Stop - Program terminated.". The console flushes and closes the
// report, restores the terminal, writes every line followed by a line end
// to standard output (CP866 -> UTF-8 when it is a terminal, raw CP866
// bytes otherwise) and exits with status 1.
constexpr int R2CADA_DIAGNOSTIC_LINES = 6;
constexpr int R2CADA_DIAGNOSTIC_LINE_SIZE = 192;
struct R2cadaDiagnostic {
    char lines[R2CADA_DIAGNOSTIC_LINES][R2CADA_DIAGNOSTIC_LINE_SIZE];
};
ZoneSearchStatus R2CADA(const ZoneSearch& search, const OrbitElements& orbit,
                        ZoneBoundaries& zone, R2cadaDiagnostic& diagnostic);

// The value format of the diagnostic: x right-justified in 15 characters as
// "0.dddddddE+dd" (7 digits, signed two-digit exponent), rounded half away
// from zero on the exact float; "NaN", "Inf", "-Inf" when not finite.
void FormatExponentField(const float& x, char (&field)[16]);

// ---------------------------------------------------------------------------
// Direction of the satellite from the antenna. The third field of `site` is
// read as the VERTICAL TILT (the menu loop puts pair.vertical_tilt into
// site.radius while the direction tables run). azimuth in [0, 2pi) from
// north towards west, elevation in [-pi/2, pi/2], radians. Zenith or nadir
// (north and west components both 0): azimuth 0, elevation +-pi/2 by the
// sign of the up component (0 if that is 0 too). No visibility test inside.
struct Direction {
    float azimuth, elevation;
};
Direction AzimuthElevation(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                           const AntennaSite& site);

// Range (km) and radial velocity (km/s, positive moving away) from the
// antenna at its own distance site.radius from the Earth's centre (no tilt).
// A range of 0 (satellite at the antenna) gives a radial velocity of 0.
float SlantRange(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                 const AntennaSite& site);
float RangeRate(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                const AntennaSite& site);

// Angular rates (rad/s): rates[0] azimuth rate (positive when the azimuth,
// counted towards west, grows), rates[1] elevation rate. The third field of
// `site` is read as the vertical tilt, as for AzimuthElevation. Zenith or
// nadir: both rates 0.
void AngularRates(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                  const AntennaSite& site, float (&rates)[2]);

// Range from the first antenna minus range from the second (km), and its
// time derivative (km/s); the second antenna lies at the end of the baseline
// (azimuth from north towards west, elevation, length) from the first.
// cos(alpha) is limited to [-1, 1]; a baseline of length 0 gives 0; where
// sin(alpha) = 0 the near-field rate terms are 0; an undecidable comparison
// with PARALLAX_LIMIT (NaN) takes the near-field branch.
float RangeDifference(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                      const AntennaPair& pair);
float RangeRateDifference(const float& t, const float& e_anomaly, const OrbitElements& orbit,
                          const AntennaPair& pair);
