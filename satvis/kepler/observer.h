// The antenna as the orbit model looks from it: where it stands, how its
// vertical leans and from which elevation a satellite counts as seen. The
// visibility test and the zone search read latitude, longitude and
// min_elevation (on the sphere of radius EARTH_RADIUS: the radius is not
// theirs); the horizon frame reads latitude, longitude and vertical_tilt.
#pragma once

#include "base/records.h"

struct Observer {
    float latitude;       // geocentric latitude, rad
    float longitude;      // east positive, rad
    float radius;         // distance from the Earth's centre, km
    float vertical_tilt;  // angle between the geocentric radius and the local vertical, rad
    float min_elevation;  // lowest elevation that counts as visible, rad
};

// The first antenna of orbita.dat with the run's lowest elevation (no tilt).
inline Observer ObserverAt(const AntennaSite& site, const float& min_elevation) {
    return Observer{site.latitude, site.longitude, site.radius, 0.0f, min_elevation};
}
