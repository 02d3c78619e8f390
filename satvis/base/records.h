// The four input records of satvis, read once from "orbita.dat" and then only
// read by the calculations. All fields are single-precision reals; angles are
// held in radians, times in seconds, lengths in kilometres.
#pragma once

struct OrbitElements {
    float node_longitude;    // Earth-fixed longitude of the ascending node at time 0
    float perigee_argument;  // argument of perigee
    float inclination;       // inclination of the orbit plane
    float eccentricity;
    float perigee_time;      // time of perigee passage, s
    float semi_major_axis;   // km
};

struct AntennaSite {
    float latitude;   // geocentric latitude
    float longitude;  // east positive
    float radius;     // distance from the Earth's centre, km
};

struct AntennaPair {
    float latitude;            // copy of AntennaSite::latitude
    float longitude;           // copy of AntennaSite::longitude
    float vertical_tilt;       // angle between geocentric radius and local vertical
    float baseline_azimuth;    // direction of the baseline to the second antenna
    float baseline_elevation;
    float baseline_length;     // km
};

struct RunSettings {
    float table_start;     // first row time of tables 2 to 6, s
    float table_end;       // last time of those tables, s
    float table_step;      // their time step, s
    float zone_start;      // start of the zone search, s
    float zone_end;        // the search runs while the time is below this, s
    float zone_step;       // search step while the satellite is not visible, s
    float probe_step;      // probe step of the zone boundary search, s
    float zone_tolerance;  // time tolerance of the zone boundary search, s
    float min_elevation;   // lowest elevation that counts as visible
};

// The four records of one orbit file.
struct OrbitRecords {
    OrbitElements orbit;
    AntennaSite site;
    AntennaPair pair;
    RunSettings settings;
};
