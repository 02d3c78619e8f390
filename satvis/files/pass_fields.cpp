/*
 * Turns passes and track samples into the fields of the JSON, CSV and text outputs. Passes arrive
 * with azimuths counted towards west and track samples with azimuths counted towards east, so each
 * kind has its own conversion to the convention asked for. Pass values go through PassValuesOf,
 * which converts and rounds once for all three formats; an event the pass lacks then becomes null,
 * an empty cell or a dash. Column titles are kept beside the functions that write the cells, and
 * the two must stay in step.
 */
#include "files/pass_fields.h"

#include <cmath>
#include <cstdio>

#include "passes/look_angles.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int TIME_DECIMALS = 3;

// The text of a value, or "-" where the pass lacks it, right-aligned.
std::string Cell(bool known, double x, int width, int decimals) {
    // The width is a minimum, so a longer number pushes the line out instead of losing digits. For
    // example 25.629505 with width 11 and 2 decimals gives 25.63 behind six spaces.
    char v[64];
    if (known)
        std::snprintf(v, sizeof v, "%*.*f", width, decimals, x);
    else
        std::snprintf(v, sizeof v, "%*s", width, "-");
    return v;
}

std::string ClockOrDash(const FieldForm& form, bool known, double seconds) {
    return known ? ClockAt(form.labels.from, seconds) : std::string("-");
}

// A time of the window as IsoAt writes it.
std::string Iso(const FieldForm& form, double seconds) { return UtcLabel(form.labels, seconds); }

}  // namespace

// Scales, rounds halves away from zero and scales back: 25.6295051 to 6 decimals goes through
// 25629505 to 25.629505. The result is the nearest double, not an exact decimal.
double RoundedTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::string IsoAt(const TimePoint& from, double seconds) {
    return FormatUtc(AddSeconds(from, seconds), TIME_DECIMALS);
}

// Edits the ISO form in place: 2006-06-26T09:20:15Z has its T at index 10, which becomes a space,
// and loses the final Z. The 19 characters left fill the time column of the pass table exactly.
std::string ClockAt(const TimePoint& from, double seconds) {
    std::string t = FormatUtc(AddSeconds(from, seconds), 0);
    t[10] = ' ';
    t.pop_back();
    return t;
}

double PassAzimuthIn(AzimuthConvention convention, double azimuth_north_west) {
    return convention == AzimuthConvention::NorthEast ? AzimuthNorthEast(azimuth_north_west)
                                                      : azimuth_north_west;
}

// Mirrors the angle, so 90 becomes 270. Zero is kept apart because 360 - 0 would write north as
// 360.
double TrackAzimuthIn(AzimuthConvention convention, double azimuth_north_east) {
    if (convention == AzimuthConvention::NorthEast) return azimuth_north_east;
    return azimuth_north_east == 0.0 ? 0.0 : 360.0 - azimuth_north_east;
}

const char* AzimuthConventionName(AzimuthConvention convention) {
    return convention == AzimuthConvention::NorthEast ? "north-east" : "north-west";
}

const char* AzimuthConventionWords(AzimuthConvention convention) {
    return convention == AzimuthConvention::NorthEast ? "clockwise from north"
                                                      : "from north towards west";
}

// Numbers of an event that is not known are filled in all the same and mean nothing, so callers
// must test entry, culmination or exit before using them. Rounding comes after the conversion, so
// it applies to the azimuth actually written.
PassValues PassValuesOf(AzimuthConvention convention, const Pass& p) {
    PassValues v{};
    v.entry = p.entry.known;
    v.culmination = p.culmination.known;
    v.exit = p.exit.known;
    v.entry_azimuth = RoundedTo(PassAzimuthIn(convention, p.entry.look.azimuth), 6);
    v.max_elevation = RoundedTo(p.culmination.look.elevation, 6);
    v.culmination_azimuth = RoundedTo(PassAzimuthIn(convention, p.culmination.look.azimuth), 6);
    v.culmination_range = RoundedTo(p.culmination.look.range, 6);
    v.exit_azimuth = RoundedTo(PassAzimuthIn(convention, p.exit.look.azimuth), 6);
    return v;
}

// An ordered_json keeps the order of insertion, so the order of these lines is the order of the
// keys in the output. Both arms of each choice are wrapped in Json because the conditional
// operator needs one common type.
void AddPassJsonFields(const FieldForm& form, const Pass& p, Json& item) {
    const PassValues v = PassValuesOf(form.convention, p);
    item["number"] = p.number;
    item["entry_time"] = v.entry ? Json(Iso(form, p.entry.look.time)) : Json(nullptr);
    item["entry_azimuth"] = v.entry ? Json(v.entry_azimuth) : Json(nullptr);
    item["culmination_time"] = v.culmination ? Json(Iso(form, p.culmination.look.time)) : Json(nullptr);
    item["max_elevation"] = v.culmination ? Json(v.max_elevation) : Json(nullptr);
    item["culmination_azimuth"] = v.culmination ? Json(v.culmination_azimuth) : Json(nullptr);
    item["culmination_range"] = v.culmination ? Json(v.culmination_range) : Json(nullptr);
    item["exit_time"] = v.exit ? Json(Iso(form, p.exit.look.time)) : Json(nullptr);
    item["exit_azimuth"] = v.exit ? Json(v.exit_azimuth) : Json(nullptr);
    item["duration"] = RoundedTo(p.duration, 3);
    item["never_leaves_view"] = p.never_leaves_view;
}

// Eleven names in the order in which PassCsvCells writes its values; a column added to one must be
// added to the other.
const char* const PASS_CSV_NAMES =
    "number,entry_time,entry_azimuth_deg,culmination_time,max_elevation_deg,"
    "culmination_azimuth_deg,culmination_range_km,exit_time,exit_azimuth_deg,duration_s,"
    "never_leaves_view";

// A missing event leaves its cells empty but keeps their commas, so later columns do not shift:
// pass 1 without an entry starts with "1,,,". The text ends with a comma, ready for a further
// field.
std::string PassCsvCells(const FieldForm& form, const Pass& p) {
    const PassValues v = PassValuesOf(form.convention, p);
    std::string t = std::to_string(p.number) + ",";
    t += (v.entry ? Iso(form, p.entry.look.time) : "") + ",";
    t += (v.entry ? FixedText(v.entry_azimuth, 6) : "") + ",";
    t += (v.culmination ? Iso(form, p.culmination.look.time) : "") + ",";
    t += (v.culmination ? FixedText(v.max_elevation, 6) : "") + ",";
    t += (v.culmination ? FixedText(v.culmination_azimuth, 6) : "") + ",";
    t += (v.culmination ? FixedText(v.culmination_range, 6) : "") + ",";
    t += (v.exit ? Iso(form, p.exit.look.time) : "") + ",";
    t += (v.exit ? FixedText(v.exit_azimuth, 6) : "") + ",";
    t += FixedText(p.duration, 3) + ",";
    t += p.never_leaves_view ? "1," : "0,";
    return t;
}

// The titles are spaced by hand to the widths in PassTextCells: the first Azimuth ends at column
// 34, which is 4 + 2 + 19 + 9. Changing a width there means moving the titles and units here.
const char* const PASS_TEXT_TITLES =
    "Pass  Rise (UTC)           Azimuth  Culmination (UTC)    Elevation  Azimuth"
    "      Range  Set (UTC)            Azimuth   Duration";
const char* const PASS_TEXT_UNITS =
    "                             deg                             deg      deg"
    "         km                          deg          s";

std::string PassTextCells(const FieldForm& form, const Pass& p) {
    const PassValues v = PassValuesOf(form.convention, p);
    char line[512];
    // The strings behind c_str() are temporaries that live until the end of this whole statement,
    // so they are valid while snprintf reads them.
    std::snprintf(line, sizeof line, "%4d  %-19s%s  %-19s%s%s%s  %-19s%s%s",
                  static_cast<int>(p.number), ClockOrDash(form, v.entry, p.entry.look.time).c_str(),
                  Cell(v.entry, v.entry_azimuth, 9, 1).c_str(),
                  ClockOrDash(form, v.culmination, p.culmination.look.time).c_str(),
                  Cell(v.culmination, v.max_elevation, 11, 2).c_str(),
                  Cell(v.culmination, v.culmination_azimuth, 9, 1).c_str(),
                  Cell(v.culmination, v.culmination_range, 11, 1).c_str(),
                  ClockOrDash(form, v.exit, p.exit.look.time).c_str(),
                  Cell(v.exit, v.exit_azimuth, 9, 1).c_str(), Cell(true, p.duration, 11, 1).c_str());
    return line;
}

// A track sample has no missing values, so nothing becomes null here. The range rate keeps 9
// decimals where the other numbers keep 6.
void AddTrackJsonFields(const FieldForm& form, const TrackRow& row, Json& item) {
    const Topocentric& look = row.look;
    item["time"] = Iso(form, row.time);
    item["azimuth"] = RoundedTo(TrackAzimuthIn(form.convention, look.azimuth), 6);
    item["elevation"] = RoundedTo(look.elevation, 6);
    item["range"] = RoundedTo(look.range, 6);
    item["range_rate"] = RoundedTo(look.range_rate, 9);
    item["visible"] = row.visible;
}

const char* const TRACK_CSV_NAMES = "time,azimuth_deg,elevation_deg,range_km,range_rate_km_s,visible";

std::string TrackCsvCells(const FieldForm& form, const TrackRow& row) {
    std::string t;
    AppendTrackCsvCells(t, form, row);
    return t;
}

// Adds to t without clearing it, so a caller can gather many rows in one string. TrackCsvCells
// goes through here as well, which keeps the two forms identical.
void AppendTrackCsvCells(std::string& t, const FieldForm& form, const TrackRow& row) {
    const Topocentric& look = row.look;
    t += Iso(form, row.time);
    t += ',';
    AppendFixed(t, TrackAzimuthIn(form.convention, look.azimuth), 6);
    t += ',';
    AppendFixed(t, look.elevation, 6);
    t += ',';
    AppendFixed(t, look.range, 6);
    t += ',';
    AppendFixed(t, look.range_rate, 9);
    t += row.visible ? ",1," : ",0,";
}

const char* const TRACK_TEXT_TITLES =
    "Time (UTC)                  Azimuth  Elevation        Range  Range rate  Visible";
const char* const TRACK_TEXT_UNITS = "                                deg        deg           km        km/s";

std::string TrackTextCells(const FieldForm& form, const TrackRow& row) {
    const Topocentric& look = row.look;
    char line[256];
    // The time column is 24 wide, the length of a time with milliseconds such as
    // 2006-06-26T09:20:15.223Z.
    std::snprintf(line, sizeof line, "%-24s  %9.3f  %9.3f  %11.3f  %10.6f", Iso(form, row.time).c_str(),
                  TrackAzimuthIn(form.convention, look.azimuth), look.elevation, look.range,
                  look.range_rate);
    return line;
}
