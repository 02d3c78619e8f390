// The fields of one pass and of one track row as the element-set outputs
// write them: the one-satellite pass list and track (tle_writer.h) and the
// schedules of several satellites and sites (schedule_writer.h) put the same
// columns first, in the same forms, and add their own after them. Times are
// seconds from the window's start, written as UTC with milliseconds;
// azimuths in the header's convention.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/data_writer.h"
#include "passes/passes.h"
#include "tracking/earth.h"
#include "tracking/radio.h"
#include "tracking/utc_time.h"
#include "base/fixed_text.h"

// The value rounded to decimals places, as the nearest double to that
// decimal, so that JSON shows it in the fewest digits.
double RoundedTo(double value, int decimals);

// "2026-12-24T20:14:03.125Z": seconds after from, to the millisecond.
std::string IsoAt(const TimePoint& from, double seconds);
// "2026-12-24 20:14:03" for the text tables.
std::string ClockAt(const TimePoint& from, double seconds);

// A pass's azimuths are counted from north towards west, a track row's
// clockwise from north; each in the convention asked for.
double PassAzimuthIn(AzimuthConvention convention, double azimuth_north_west);
double TrackAzimuthIn(AzimuthConvention convention, double azimuth_north_east);
// "north-east" or "north-west"; "clockwise from north" or "from north
// towards west".
const char* AzimuthConventionName(AzimuthConvention convention);
const char* AzimuthConventionWords(AzimuthConvention convention);

// The values of one pass as written; a value the pass lacks is absent
// (false).
struct PassValues {
    bool entry, culmination, exit;
    double entry_azimuth, max_elevation, culmination_azimuth, culmination_range, exit_azimuth;
};
PassValues PassValuesOf(AzimuthConvention convention, const Pass& pass);

// How the cells of one window's passes and rows are written: the labels of
// the window's times (UtcLabelsFor of the window: the same bytes as IsoAt
// and ClockAt from labels.from, without a calendar conversion for every
// time) and the azimuth convention.
struct FieldForm {
    const UtcLabels& labels;
    AzimuthConvention convention;
};

// The pass's JSON fields "number" .. "never_leaves_view" (null where the
// pass lacks the value), added to item.
void AddPassJsonFields(const FieldForm& form, const Pass& pass, nlohmann::ordered_json& item);
// The CSV names of those fields and the cells of a pass, up to and with the
// comma after never_leaves_view.
extern const char* const PASS_CSV_NAMES;
std::string PassCsvCells(const FieldForm& form, const Pass& pass);
// The text table's two heading lines (without their line ends) and a row of
// a pass (without its line end).
extern const char* const PASS_TEXT_TITLES;
extern const char* const PASS_TEXT_UNITS;
std::string PassTextCells(const FieldForm& form, const Pass& pass);

// One row of a track: its time (s from the window's start), the look from
// the site, whether it is at or above the lowest elevation, and the radio
// values where they are asked for.
struct TrackRow {
    double time;
    Topocentric look;
    bool visible;
    RadioView radio;
};

// The same for a track row. The CSV cells end with the comma after visible;
// the text cells end before the visible column.
void AddTrackJsonFields(const FieldForm& form, const TrackRow& row, nlohmann::ordered_json& item);
extern const char* const TRACK_CSV_NAMES;
std::string TrackCsvCells(const FieldForm& form, const TrackRow& row);
// The CSV cells appended to t.
void AppendTrackCsvCells(std::string& t, const FieldForm& form, const TrackRow& row);
extern const char* const TRACK_TEXT_TITLES;
extern const char* const TRACK_TEXT_UNITS;
std::string TrackTextCells(const FieldForm& form, const TrackRow& row);
