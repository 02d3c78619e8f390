// Output of the real-satellite commands: the pass list and the track of an
// element set seen from a site, as text (a table for reading), CSV or JSON
// (nlohmann-json). Times are UTC in ISO 8601 with milliseconds
// ("2026-12-24T20:14:03.125Z"), angles degrees, lengths km, durations s,
// range rates km/s; azimuths clockwise from north unless the north-west
// convention of the orbita.dat reports is asked for.
//
// Pass list JSON: {"satellite": {"name", "catalogue_number", "epoch",
// "element_set_age_days"},
// "site": {"latitude", "longitude", "height_m"}, "from", "to",
// "min_elevation", "azimuth", "never_rises", "passes": [{"number",
// "entry_time", "entry_azimuth", "culmination_time", "max_elevation",
// "culmination_azimuth", "culmination_range", "exit_time", "exit_azimuth",
// "duration", "never_leaves_view"}, ...]}: the fields of the orbita.dat pass
// list; a value a pass lacks (a rise before the window, a set after it) is
// null. Track JSON: the same "satellite", "site", "from", "to", "step",
// "min_elevation", "azimuth", then "rows": [{"time", "azimuth",
// "elevation", "range", "range_rate", "visible"}, ...]. The CSV rows of both
// go on with element_set_age_days: days from the set's epoch to the window's
// start, negative when the window starts before the epoch; the radio
// columns (radio_columns.h) follow where they are asked for.
#pragma once

#include <string>
#include <vector>

#include "base/data_writer.h"
#include "files/pass_fields.h"
#include "files/radio_columns.h"
#include "passes/passes.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"

struct TleOutputHeader {
    const TleSatellite* satellite;
    const GroundSite* site;
    TimePoint from, to;  // the window; pass and row times are seconds from from
    double min_elevation;  // deg
    AzimuthConvention azimuth;
    double step;  // track step, s (0 for a pass list)
    // The radio columns asked for (none when null), and for a pass list their
    // values at each pass's events, one per pass.
    const RadioRequest* radio = nullptr;
    const std::vector<PassRadio>* pass_radio = nullptr;
};

// The rows of a track are TrackRow (pass_fields.h); their radio values are
// read where header.radio asks for them.

std::string TlePassListText(const TleOutputHeader& header, const std::vector<Pass>& passes,
                            DataFormat format);
std::string TleTrackText(const TleOutputHeader& header, const std::vector<TrackRow>& rows,
                         DataFormat format);
