// What a radio link needs at one instant of a satellite of an element set
// seen from a ground site, beside its look angles: the Doppler shift of a
// carrier, the sub-satellite point, whether the satellite is in sunlight and
// whether the site is dark enough for visual observation.
//
// - Doppler shift: first order in the range rate, shift = -f * range_rate / c
//   (positive while the satellite approaches). It is the one-way shift of a
//   carrier sent at f by either end; a signal sent up and back (a transponder
//   or a radar) shifts twice as much. The terms of second order (the
//   relativistic and the transverse shift) stay below 1e-9 of the carrier.
// - Sub-satellite point: the geodetic latitude, longitude (east positive, in
//   -180 .. 180) and height of the satellite on the WGS-84 ellipsoid, in the
//   Earth-fixed frame of the look angles (see earth.h).
// - Sunlit: the Sun's centre, taken as a point, is above the Earth's limb as
//   seen from the satellite, the Earth being the WGS-84 ellipsoid without an
//   atmosphere. This is the shadow cone the ellipsoid casts from the Sun's
//   centre, which at the Sun's distance is a cylinder to within 2 km at the
//   geostationary height; its edge lies in the middle of the penumbra (a low
//   satellite crosses the penumbra in about 8 s). The Sun's apparent direction
//   comes from ERFA (eraEpv00, with the annual aberration), turned into the
//   propagator's frame by the precession and nutation of IAU 1976/1980 and the
//   equation of the equinoxes.
// - Sun elevation at the site: geometric, of the Sun's centre, above the
//   ellipsoid's horizon plane, without refraction. The site counts as dark
//   when it is below dark_below_deg (default -6 deg: civil twilight is over,
//   the sky is dark enough to see a sunlit satellite with the eye).
#pragma once

#include "sgp4/sgp4.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

// Which values are asked for. Each group is a set of columns of the outputs.
struct RadioRequest {
    bool doppler = false;       // with the carrier frequency
    double frequency_hz = 0.0;  // > 0 when doppler
    bool subpoint = false;
    bool sunlight = false;        // sunlit, the Sun's elevation at the site, site dark
    double dark_below_deg = -6.0;  // the site is dark with the Sun below this elevation
};

bool RadioAsked(const RadioRequest& request);

struct RadioView {
    double doppler_hz;
    double subpoint_latitude;   // deg, geodetic
    double subpoint_longitude;  // deg, east positive, -180 .. 180
    double subpoint_height;     // km above the ellipsoid
    bool sunlit;
    double sun_elevation;  // deg, at the site
    bool site_dark;
};

// The speed of light, km/s.
constexpr double SPEED_OF_LIGHT_KM_S = 299792.458;

// The Doppler shift, Hz, of a carrier of frequency_hz at a range rate in km/s.
double DopplerShift(double frequency_hz, double range_rate_km_s);

// The geocentric position of the Sun's centre in the propagator's TEME frame,
// km, in its apparent direction at t.
void SunPositionTeme(const TimePoint& t, double sun_km[3]);

// The Sun's position at t interpolated linearly between its positions at the
// whole hours of TT on either side (0.2 arc seconds at most from
// SunPositionTeme: the Sun's direction turns by 0.04 deg an hour). The value
// depends on t alone; the cache only keeps the last hour's two positions so
// that the rows of a track compute them once an hour.
struct SunCache {
    bool valid = false;
    double hour = 0.0;  // TT, whole hours from J2000 of the first node
    double first[3] = {0.0, 0.0, 0.0}, second[3] = {0.0, 0.0, 0.0};
};
void SunPositionTemeHourly(const TimePoint& t, SunCache& cache, double sun_km[3]);

// True when the Sun's centre is seen from position (km) above the limb of the
// WGS-84 ellipsoid; sun (km) is the Sun's position in the same geocentric
// frame, whose z axis is the Earth's axis. A position inside the ellipsoid is
// not sunlit.
bool SunlitFrom(const double position_km[3], const double sun_km[3]);

// Geodetic latitude and longitude (deg) and height (km) of an Earth-fixed
// position (km) on the WGS-84 ellipsoid.
void GeodeticPoint(const double position_km[3], double& latitude, double& longitude,
                   double& height_km);

// The radio values a run of times asks for, and the Sun's positions kept
// from one time to the next (one per thread: the cache is written as it goes).
struct RadioSampling {
    const RadioRequest& request;
    SunCache sun{};
};

// Every value of view at t that sampling.request asks for (the others are
// left at zero); the propagator's error when it fails at t (view is then
// not filled). The model is copied for the call, as in TleLookAt. The Sun's
// position is that of SunPositionTemeHourly, through sampling's cache.
Sgp4Error TleRadioAt(const TleSatellite& satellite, const GroundSite& site, const TimePoint& t,
                     RadioSampling& sampling, RadioView& view);
