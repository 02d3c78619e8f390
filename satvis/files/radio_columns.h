// The radio columns of the element-set outputs (see tracking/radio.h): only
// the groups asked for, always in this order, after the columns that were
// there before them.
//
//   group      CSV (units in the name)                       JSON
//   Doppler    doppler_hz                                    doppler
//   subpoint   subpoint_latitude_deg, subpoint_longitude_deg, subpoint_latitude, ...
//              subpoint_height_km
//   sunlight   sunlit, sun_elevation_deg, site_dark (1 or 0) sunlit, sun_elevation,
//                                                            site_dark (true or false)
//
// A pass list has them for each of its events, the names prefixed with
// entry_, culmination_ and exit_; a value an event lacks is empty (CSV) or
// null (JSON). The text outputs show them as columns at the end of a track's
// rows, and for a pass list as a second table of its events.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tracking/radio.h"

// The values at the rise, culmination and set of a pass.
struct PassRadio {
    RadioView entry, culmination, exit;
};

// The CSV column names, each with its leading comma.
std::string RadioCsvNames(const RadioRequest& request, const std::string& prefix);
// The CSV cells, each with its leading comma; empty for view == nullptr.
std::string RadioCsvCells(const RadioRequest& request, const RadioView* view);
// The JSON fields of one row or event; null for view == nullptr.
void RadioJsonFields(const RadioRequest& request, const std::string& prefix, const RadioView* view,
                     nlohmann::ordered_json& item);
// The fields of the JSON header: "frequency" (Hz) and "dark_below" (deg),
// each where its group is asked for.
void RadioJsonHeader(const RadioRequest& request, nlohmann::ordered_json& document);
// One line for the text header ("" when nothing is asked for).
std::string RadioTextNote(const RadioRequest& request);
// The two title lines of the text columns (names, then units), and the
// cells of one row; all of the same width.
std::string RadioTextTitles(const RadioRequest& request);
std::string RadioTextUnits(const RadioRequest& request);
std::string RadioTextCells(const RadioRequest& request, const RadioView& view);
