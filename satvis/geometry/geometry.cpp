// Stub bodies (interface commit); the real bodies follow.
#include "geometry/geometry.h"

#include <cstring>

// Accepts whatever it is given, NaN included, as the argument is never read; field and reason are
// null here, so callers must test fault before using them.
OrbitCheck CheckOrbitElements(const OrbitElements&) {
    return OrbitCheck{OrbitFault::None, nullptr, 0, 0.0f, nullptr};
}
float EccentricAnomaly(const float&, const OrbitElements&) { return 0.0f; }
bool IsVisible(const float&, const float&, const OrbitElements&, const float&, const float&,
               const float&) {
    return false;
}
ZoneSearchStatus R2CADA(const float& t, const float&, const float&, const OrbitElements&,
                        const float&, const float&, const float&, float& entry_time,
                        float& exit_time, R2cadaDiagnostic& diagnostic) {
    // Both outputs get a value although ZeroStep is a walk failure, after which the times are not
    // meaningful.
    entry_time = t;
    exit_time = t;
    // Zeroing the whole record leaves each line an empty NUL-terminated string, so no stale bytes
    // can be printed.
    std::memset(&diagnostic, 0, sizeof diagnostic);
    return ZoneSearchStatus::ZeroStep;
}
void AzimuthElevation(const float&, const float&, const OrbitElements&, const AntennaSite&,
                      float& azimuth, float& elevation) {
    azimuth = 0.0f;
    elevation = 0.0f;
}
float SlantRange(const float&, const float&, const OrbitElements&, const AntennaSite&) {
    return 0.0f;
}
float RangeRate(const float&, const float&, const OrbitElements&, const AntennaSite&) {
    return 0.0f;
}
void AngularRates(const float&, const float&, const OrbitElements&, const AntennaSite&,
                  float (&rates)[2]) {
    // The parameter is a reference to an array of exactly two floats, so both indexes are in
    // bounds.
    rates[0] = 0.0f;
    rates[1] = 0.0f;
}
float RangeDifference(const float&, const float&, const OrbitElements&, const AntennaPair&) {
    return 0.0f;
}
// Consistent with RangeDifference above: a constant 0 has the time derivative 0.
float RangeRateDifference(const float&, const float&, const OrbitElements&, const AntennaPair&) {
    return 0.0f;
}
