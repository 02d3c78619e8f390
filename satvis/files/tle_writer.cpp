#include "files/tle_writer.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/fixed_text.h"
#include "files/pass_writer.h"
#include "tracking/element_age.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int TIME_DECIMALS = 3;

// Azimuths of the look-angle results are counted from north towards west.
double OutputAzimuth(const TleOutputHeader& h, double azimuth_north_west) {
    return h.azimuth == AzimuthConvention::NorthEast ? AzimuthNorthEast(azimuth_north_west)
                                                     : azimuth_north_west;
}
// Azimuths of the propagator's look are clockwise from north.
double CompassOutput(const TleOutputHeader& h, double azimuth_north_east) {
    if (h.azimuth == AzimuthConvention::NorthEast) return azimuth_north_east;
    return azimuth_north_east == 0.0 ? 0.0 : 360.0 - azimuth_north_east;
}

// The value rounded to decimals places, as the nearest double to that
// decimal, so that JSON shows it in the fewest digits.
double Rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::string Iso(const TleOutputHeader& h, double seconds) {
    return FormatUtc(AddSeconds(h.from, seconds), TIME_DECIMALS);
}

// "2026-12-24 20:14:03" for the text tables.
std::string Clock(const TleOutputHeader& h, double seconds) {
    std::string t = FormatUtc(AddSeconds(h.from, seconds), 0);
    t[10] = ' ';
    t.pop_back();
    return t;
}

// Days from the element set's epoch to the window's start, to 0.001 day.
double AgeDays(const TleOutputHeader& h) { return Rounded(ElementSetAgeDays(*h.satellite, h.from), 3); }

Json Common(const TleOutputHeader& h) {
    Json d = Json::object();
    const TleRecord& r = h.satellite->record;
    d["satellite"] = {{"name", r.name},
                      {"catalogue_number", r.elements.catalogue_number},
                      {"epoch", FormatUtc(h.satellite->epoch, TIME_DECIMALS)},
                      {"element_set_age_days", AgeDays(h)}};
    d["site"] = {{"latitude", h.site->latitude},
                 {"longitude", h.site->longitude},
                 {"height_m", h.site->height}};
    d["from"] = FormatUtc(h.from, TIME_DECIMALS);
    d["to"] = FormatUtc(h.to, TIME_DECIMALS);
    return d;
}

// The values of one pass; a value the pass lacks is absent (false).
struct PassValues {
    bool entry, culmination, exit;
    double entry_azimuth, max_elevation, culmination_azimuth, culmination_range, exit_azimuth;
};
PassValues Values(const TleOutputHeader& h, const Pass& p) {
    PassValues v{};
    v.entry = p.entry.known;
    v.culmination = p.culmination.known;
    v.exit = p.exit.known;
    v.entry_azimuth = Rounded(OutputAzimuth(h, p.entry.look.azimuth), 6);
    v.max_elevation = Rounded(p.culmination.look.elevation, 6);
    v.culmination_azimuth = Rounded(OutputAzimuth(h, p.culmination.look.azimuth), 6);
    v.culmination_range = Rounded(p.culmination.look.range, 6);
    v.exit_azimuth = Rounded(OutputAzimuth(h, p.exit.look.azimuth), 6);
    return v;
}

// The radio columns asked for, or none.
const RadioRequest& Radio(const TleOutputHeader& h) {
    static const RadioRequest none{};
    return h.radio ? *h.radio : none;
}
// The radio values of pass k's events, or null when there are none.
const PassRadio* RadioOfPass(const TleOutputHeader& h, size_t k) {
    if (!h.radio || !RadioAsked(*h.radio) || !h.pass_radio || k >= h.pass_radio->size()) return nullptr;
    return &(*h.pass_radio)[k];
}

const char* AzimuthName(const TleOutputHeader& h) {
    return h.azimuth == AzimuthConvention::NorthEast ? "north-east" : "north-west";
}

std::string PassJson(const TleOutputHeader& h, const std::vector<Pass>& passes) {
    Json d = Common(h);
    d["min_elevation"] = h.min_elevation;
    d["azimuth"] = AzimuthName(h);
    d["never_rises"] = passes.empty();
    RadioJsonHeader(Radio(h), d);
    d["passes"] = Json::array();
    for (size_t k = 0; k < passes.size(); ++k) {
        const Pass& p = passes[k];
        const PassValues v = Values(h, p);
        Json item = Json::object();
        item["number"] = p.number;
        item["entry_time"] = v.entry ? Json(Iso(h, p.entry.look.time)) : Json(nullptr);
        item["entry_azimuth"] = v.entry ? Json(v.entry_azimuth) : Json(nullptr);
        item["culmination_time"] = v.culmination ? Json(Iso(h, p.culmination.look.time)) : Json(nullptr);
        item["max_elevation"] = v.culmination ? Json(v.max_elevation) : Json(nullptr);
        item["culmination_azimuth"] = v.culmination ? Json(v.culmination_azimuth) : Json(nullptr);
        item["culmination_range"] = v.culmination ? Json(v.culmination_range) : Json(nullptr);
        item["exit_time"] = v.exit ? Json(Iso(h, p.exit.look.time)) : Json(nullptr);
        item["exit_azimuth"] = v.exit ? Json(v.exit_azimuth) : Json(nullptr);
        item["duration"] = Rounded(p.duration, 3);
        item["never_leaves_view"] = p.never_leaves_view;
        if (RadioAsked(Radio(h))) {
            const PassRadio* radio = RadioOfPass(h, k);  // null values where none are given
            RadioJsonFields(Radio(h), "entry_", radio && v.entry ? &radio->entry : nullptr, item);
            RadioJsonFields(Radio(h), "culmination_",
                            radio && v.culmination ? &radio->culmination : nullptr, item);
            RadioJsonFields(Radio(h), "exit_", radio && v.exit ? &radio->exit : nullptr, item);
        }
        d["passes"].push_back(item);
    }
    return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string Number(double value, int decimals) { return FixedText(value, decimals); }

std::string PassCsv(const TleOutputHeader& h, const std::vector<Pass>& passes) {
    std::string t = AzimuthHeader(
                        "number,entry_time,entry_azimuth_deg,culmination_time,max_elevation_deg,"
                        "culmination_azimuth_deg,culmination_range_km,exit_time,exit_azimuth_deg,"
                        "duration_s,never_leaves_view,element_set_age_days",
                        h.azimuth);
    const RadioRequest& radio = Radio(h);
    if (RadioAsked(radio))
        t += RadioCsvNames(radio, "entry_") + RadioCsvNames(radio, "culmination_") +
             RadioCsvNames(radio, "exit_");
    t += "\n";
    const std::string age = Number(AgeDays(h), 3);
    for (size_t k = 0; k < passes.size(); ++k) {
        const Pass& p = passes[k];
        const PassValues v = Values(h, p);
        t += std::to_string(p.number) + ",";
        t += (v.entry ? Iso(h, p.entry.look.time) : "") + ",";
        t += (v.entry ? Number(v.entry_azimuth, 6) : "") + ",";
        t += (v.culmination ? Iso(h, p.culmination.look.time) : "") + ",";
        t += (v.culmination ? Number(v.max_elevation, 6) : "") + ",";
        t += (v.culmination ? Number(v.culmination_azimuth, 6) : "") + ",";
        t += (v.culmination ? Number(v.culmination_range, 6) : "") + ",";
        t += (v.exit ? Iso(h, p.exit.look.time) : "") + ",";
        t += (v.exit ? Number(v.exit_azimuth, 6) : "") + ",";
        t += Number(p.duration, 3) + ",";
        t += p.never_leaves_view ? "1," : "0,";
        t += age;
        if (RadioAsked(radio)) {
            const PassRadio* r = RadioOfPass(h, k);  // empty cells where none are given
            t += RadioCsvCells(radio, r && v.entry ? &r->entry : nullptr) +
                 RadioCsvCells(radio, r && v.culmination ? &r->culmination : nullptr) +
                 RadioCsvCells(radio, r && v.exit ? &r->exit : nullptr);
        }
        t += "\n";
    }
    return t;
}

std::string TextHeader(const TleOutputHeader& h, const char* what) {
    const TleRecord& r = h.satellite->record;
    char line[512];
    std::string t;
    std::snprintf(line, sizeof line, "%s of satellite %d%s%s%s from %s to %s\n", what,
                  static_cast<int>(r.elements.catalogue_number), r.name.empty() ? "" : " (",
                  r.name.c_str(), r.name.empty() ? "" : ")", FormatUtc(h.from, 0).c_str(),
                  FormatUtc(h.to, 0).c_str());
    t += line;
    std::snprintf(line, sizeof line,
                  "Site %.6f deg %s, %.6f deg %s, %.1f m above the WGS-84 ellipsoid; lowest "
                  "elevation %.2f deg; azimuths %s\n",
                  std::fabs(h.site->latitude), h.site->latitude < 0.0 ? "S" : "N",
                  std::fabs(h.site->longitude), h.site->longitude < 0.0 ? "W" : "E", h.site->height,
                  h.min_elevation,
                  h.azimuth == AzimuthConvention::NorthEast ? "clockwise from north"
                                                            : "from north towards west");
    t += line;
    const double days = SecondsBetween(h.satellite->epoch, h.from) / 86400.0;
    std::snprintf(line, sizeof line, "Element set epoch %s, %.2f days %s the window's start\n",
                  FormatUtc(h.satellite->epoch, TIME_DECIMALS).c_str(), std::fabs(days),
                  days >= 0.0 ? "before" : "after");
    t += line;
    t += RadioTextNote(Radio(h));
    return t;
}

// The radio values at the rise, culmination and set of every pass, as a
// second table ("" when none are asked for).
std::string PassRadioTable(const TleOutputHeader& h, const std::vector<Pass>& passes) {
    const RadioRequest& radio = Radio(h);
    if (!RadioAsked(radio)) return "";
    std::string t = "\nAt rise, culmination and set\n";
    t += "Pass  Event        Time (UTC)         " + RadioTextTitles(radio) + "\n";
    t += "                                      " + RadioTextUnits(radio) + "\n";
    char line[128];
    for (size_t k = 0; k < passes.size(); ++k) {
        const PassRadio* r = RadioOfPass(h, k);
        if (!r) continue;
        const Pass& p = passes[k];
        const PassEvent* events[3] = {&p.entry, &p.culmination, &p.exit};
        const RadioView* views[3] = {&r->entry, &r->culmination, &r->exit};
        const char* names[3] = {"rise", "culmination", "set"};
        for (int e = 0; e < 3; ++e) {
            if (!events[e]->known) continue;
            std::snprintf(line, sizeof line, "%4d  %-11s  %-19s", static_cast<int>(p.number), names[e],
                          Clock(h, events[e]->look.time).c_str());
            t += line + RadioTextCells(radio, *views[e]) + "\n";
        }
    }
    return t;
}

std::string PassTable(const TleOutputHeader& h, const std::vector<Pass>& passes) {
    std::string t = TextHeader(h, "Passes");
    if (passes.empty()) {
        t += "The satellite does not rise above the lowest elevation in this window.\n";
        return t;
    }
    t += "\n";
    t += "Pass  Rise (UTC)           Azimuth  Culmination (UTC)    Elevation  Azimuth"
         "      Range  Set (UTC)            Azimuth   Duration\n";
    t += "                             deg                             deg      deg"
         "         km                          deg          s\n";
    char line[512];
    auto clock = [&](bool known, double s) { return known ? Clock(h, s) : std::string("-"); };
    auto value = [&](bool known, double x, int width, int decimals) {
        char v[64];
        if (known)
            std::snprintf(v, sizeof v, "%*.*f", width, decimals, x);
        else
            std::snprintf(v, sizeof v, "%*s", width, "-");
        return std::string(v);
    };
    for (const Pass& p : passes) {
        const PassValues v = Values(h, p);
        std::snprintf(line, sizeof line, "%4d  %-19s%s  %-19s%s%s%s  %-19s%s%s\n",
                      static_cast<int>(p.number), clock(v.entry, p.entry.look.time).c_str(),
                      value(v.entry, v.entry_azimuth, 9, 1).c_str(),
                      clock(v.culmination, p.culmination.look.time).c_str(),
                      value(v.culmination, v.max_elevation, 11, 2).c_str(),
                      value(v.culmination, v.culmination_azimuth, 9, 1).c_str(),
                      value(v.culmination, v.culmination_range, 11, 1).c_str(),
                      clock(v.exit, p.exit.look.time).c_str(),
                      value(v.exit, v.exit_azimuth, 9, 1).c_str(),
                      value(true, p.duration, 11, 1).c_str());
        t += line;
    }
    t += PassNotes(passes);
    t += PassRadioTable(h, passes);
    return t;
}

std::string TrackJson(const TleOutputHeader& h, const std::vector<TrackRow>& rows) {
    Json d = Common(h);
    d["step"] = h.step;
    d["min_elevation"] = h.min_elevation;
    d["azimuth"] = AzimuthName(h);
    RadioJsonHeader(Radio(h), d);
    d["rows"] = Json::array();
    const UtcLabels labels = UtcLabelsFor(h.from, h.to);
    for (const TrackRow& r : rows) {
        Json item = Json::object();
        item["time"] = UtcLabel(labels, r.time);
        item["azimuth"] = Rounded(CompassOutput(h, r.look.azimuth), 6);
        item["elevation"] = Rounded(r.look.elevation, 6);
        item["range"] = Rounded(r.look.range, 6);
        item["range_rate"] = Rounded(r.look.range_rate, 9);
        item["visible"] = r.visible;
        RadioJsonFields(Radio(h), "", &r.radio, item);
        d["rows"].push_back(item);
    }
    return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string TrackCsv(const TleOutputHeader& h, const std::vector<TrackRow>& rows) {
    const RadioRequest& radio = Radio(h);
    std::string t =
        AzimuthHeader("time,azimuth_deg,elevation_deg,range_km,range_rate_km_s,visible,element_set_age_days",
                      h.azimuth) +
        RadioCsvNames(radio, "") + "\n";
    const std::string age = Number(AgeDays(h), 3);
    const UtcLabels labels = UtcLabelsFor(h.from, h.to);
    const bool more = RadioAsked(radio);
    for (const TrackRow& r : rows) {
        t += UtcLabel(labels, r.time);
        t += ',';
        AppendFixed(t, CompassOutput(h, r.look.azimuth), 6);
        t += ',';
        AppendFixed(t, r.look.elevation, 6);
        t += ',';
        AppendFixed(t, r.look.range, 6);
        t += ',';
        AppendFixed(t, r.look.range_rate, 9);
        t += r.visible ? ",1," : ",0,";
        t += age;
        if (more) t += RadioCsvCells(radio, &r.radio);
        t += '\n';
    }
    return t;
}

std::string TrackTable(const TleOutputHeader& h, const std::vector<TrackRow>& rows) {
    std::string t = TextHeader(h, "Track");
    t += "\n";
    const RadioRequest& radio = Radio(h);
    const bool more = RadioAsked(radio);
    t += "Time (UTC)                  Azimuth  Elevation        Range  Range rate  Visible" +
         RadioTextTitles(radio) + "\n";
    t += "                                deg        deg           km        km/s" +
         std::string(more ? "         " : "") + RadioTextUnits(radio) + "\n";
    char line[256];
    const UtcLabels labels = UtcLabelsFor(h.from, h.to);
    for (const TrackRow& r : rows) {
        // The visible column is padded only where more columns follow it.
        std::snprintf(line, sizeof line, more ? "%-24s  %9.3f  %9.3f  %11.3f  %10.6f  %-7s"
                                              : "%-24s  %9.3f  %9.3f  %11.3f  %10.6f  %s",
                      UtcLabel(labels, r.time).c_str(), CompassOutput(h, r.look.azimuth), r.look.elevation,
                      r.look.range, r.look.range_rate, r.visible ? "yes" : "no");
        t += line + (more ? RadioTextCells(radio, r.radio) : std::string()) + "\n";
    }
    return t;
}

}  // namespace

std::string TlePassListText(const TleOutputHeader& header, const std::vector<Pass>& passes,
                            DataFormat format) {
    switch (format) {
        case DataFormat::Json: return PassJson(header, passes);
        case DataFormat::Csv: return PassCsv(header, passes);
        default: return PassTable(header, passes);
    }
}

std::string TleTrackText(const TleOutputHeader& header, const std::vector<TrackRow>& rows,
                         DataFormat format) {
    switch (format) {
        case DataFormat::Json: return TrackJson(header, rows);
        case DataFormat::Csv: return TrackCsv(header, rows);
        default: return TrackTable(header, rows);
    }
}
