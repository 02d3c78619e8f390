#include "tracking/radio.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace {

constexpr double DEG = M_PI / 180.0;
constexpr double WGS84_A = 6378.137;              // km
constexpr double WGS84_F = 1.0 / 298.257223563;
constexpr double TT_MINUS_TAI_DAYS = 32.184 / ERFA_DAYSEC;

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

bool RadioAsked(const RadioRequest& request) {
    return request.doppler || request.subpoint || request.sunlight;
}

double DopplerShift(double frequency_hz, double range_rate_km_s) {
    return -frequency_hz * range_rate_km_s / SPEED_OF_LIGHT_KM_S;
}

void SunPositionTeme(const TimePoint& t, double sun_km[3]) {
    // TT stands for TDB here: they differ by less than 2 ms.
    const double tt1 = t.tai1, tt2 = t.tai2 + TT_MINUS_TAI_DAYS;
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt1, tt2, pvh, pvb);
    // The geometric Sun from the geocentre (au), then its apparent direction
    // for an observer moving with the Earth's barycentric velocity.
    double sun[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
    double distance = 0.0, direction[3];
    eraPn(sun, &distance, direction);
    double v[3];
    const double au_per_day_in_c = ERFA_DAU / ERFA_DAYSEC / ERFA_CMPS;
    for (int i = 0; i < 3; ++i) v[i] = pvb[1][i] * au_per_day_in_c;
    const double bm1 = std::sqrt(1.0 - Dot(v, v));
    double apparent[3];
    eraAb(direction, v, distance, bm1, apparent);
    // Mean equator and equinox of J2000 to the true equator and equinox of
    // the date, then to TEME (the true equator, the mean equinox).
    double npb[3][3];
    eraPnm80(tt1, tt2, npb);
    double of_date[3];
    eraRxp(npb, apparent, of_date);
    double turn[3][3];
    eraIr(turn);
    eraRz(eraEqeq94(tt1, tt2), turn);
    double teme[3];
    eraRxp(turn, of_date, teme);
    const double km = distance * ERFA_DAU / 1000.0;
    for (int i = 0; i < 3; ++i) sun_km[i] = teme[i] * km;
}

void SunPositionTemeHourly(const TimePoint& t, SunCache& cache, double sun_km[3]) {
    // Hours of TT from J2000, split so that the fraction keeps its digits.
    const double days = (t.tai1 - ERFA_DJ00) + (t.tai2 + TT_MINUS_TAI_DAYS);
    const double hours = days * 24.0;
    const double hour = std::floor(hours);
    if (!cache.valid || cache.hour != hour) {
        for (int k = 0; k < 2; ++k) {
            const double node_days = (hour + k) / 24.0;
            const TimePoint node{ERFA_DJ00, node_days - TT_MINUS_TAI_DAYS};
            SunPositionTeme(node, k == 0 ? cache.first : cache.second);
        }
        cache.hour = hour;
        cache.valid = true;
    }
    const double f = hours - hour;
    for (int i = 0; i < 3; ++i) sun_km[i] = cache.first[i] + f * (cache.second[i] - cache.first[i]);
}

bool SunlitFrom(const double position_km[3], const double sun_km[3]) {
    // Stretching z by a/b turns the ellipsoid into the sphere of radius a
    // and keeps straight lines straight: the line of sight to the Sun is
    // tested against that sphere.
    const double stretch = 1.0 / (1.0 - WGS84_F);
    const double p[3] = {position_km[0], position_km[1], position_km[2] * stretch};
    const double d[3] = {sun_km[0] - position_km[0], sun_km[1] - position_km[1],
                         (sun_km[2] - position_km[2]) * stretch};
    const double a2 = WGS84_A * WGS84_A;
    const double pp = Dot(p, p);
    if (!(pp > a2)) return false;
    const double pd = Dot(p, d);
    if (pd >= 0.0) return true;  // the Sun lies ahead, away from the Earth
    const double dd = Dot(d, d);
    // The closest approach of the line to the centre lies before the Sun.
    return pp - pd * (pd / dd) > a2;
}

void GeodeticPoint(const double position_km[3], double& latitude, double& longitude,
                   double& height_km) {
    double xyz[3] = {position_km[0] * 1000.0, position_km[1] * 1000.0, position_km[2] * 1000.0};
    double elong = 0.0, phi = 0.0, height = 0.0;
    if (eraGc2gd(ERFA_WGS84, xyz, &elong, &phi, &height) != 0) {
        latitude = longitude = height_km = 0.0;
        return;
    }
    latitude = phi / DEG;
    longitude = elong / DEG;
    height_km = height / 1000.0;
}

Sgp4Error TleRadioAt(const TleSatellite& satellite, const GroundSite& site, const TimePoint& t,
                     RadioSampling& sampling, RadioView& view) {
    const RadioRequest& request = sampling.request;
    Sgp4Model model = satellite.model;
    Sgp4State teme{};
    const Sgp4Error error = Sgp4Propagate(model, MinutesFromEpoch(satellite, t), teme);
    if (error != Sgp4Error::None) return error;
    EarthFixedState fixed{};
    TemeToEarthFixed(teme, t, fixed);
    view = RadioView{};
    if (request.doppler) {
        Topocentric look{};
        LookFromSite(site, fixed, look);
        view.doppler_hz = DopplerShift(request.frequency_hz, look.range_rate);
    }
    if (request.subpoint)
        GeodeticPoint(fixed.position, view.subpoint_latitude, view.subpoint_longitude,
                      view.subpoint_height);
    if (request.sunlight) {
        Sgp4State sun{};
        SunPositionTemeHourly(t, sampling.sun, sun.position);
        EarthFixedState sun_fixed{};
        TemeToEarthFixed(sun, t, sun_fixed);
        view.sunlit = SunlitFrom(fixed.position, sun_fixed.position);
        Topocentric look{};
        LookFromSite(site, sun_fixed, look);
        view.sun_elevation = look.elevation;
        view.site_dark = look.elevation < request.dark_below_deg;
    }
    return Sgp4Error::None;
}
