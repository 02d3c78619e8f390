#include "files/schedule_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/fixed_text.h"
#include "files/pass_writer.h"
#include "passes/look_angles.h"
#include "tracking/element_age.h"
#include "tracking/time_words.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int TIME_DECIMALS = 3;

double Rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::string Number(double value, int decimals) { return FixedText(value, decimals); }

std::string Iso(const ScheduleHeader& h, double seconds) {
    if (h.labels != nullptr && TIME_DECIMALS == 3) return UtcLabel(*h.labels, seconds);
    return FormatUtc(AddSeconds(h.from, seconds), TIME_DECIMALS);
}

// The header with the labels of its window, for writing many rows.
struct LabelledHeader {
    UtcLabels labels;
    ScheduleHeader header;
    explicit LabelledHeader(const ScheduleHeader& h) : labels(UtcLabelsFor(h.from, h.to)), header(h) {
        header.labels = &labels;
    }
    LabelledHeader(const LabelledHeader&) = delete;
    LabelledHeader& operator=(const LabelledHeader&) = delete;
};

std::string Clock(const ScheduleHeader& h, double seconds) {
    std::string t = FormatUtc(AddSeconds(h.from, seconds), 0);
    t[10] = ' ';
    t.pop_back();
    return t;
}

const TleSatellite& Satellite(const ScheduleHeader& h, std::size_t k) { return (*h.satellites)[k]; }
const ScheduleSite& Site(const ScheduleHeader& h, std::size_t k) { return (*h.sites)[k]; }

double AgeDays(const ScheduleHeader& h, std::size_t k) {
    return Rounded(ElementSetAgeDays(Satellite(h, k), h.from), 3);
}

std::string SatelliteText(const TleSatellite& s) {
    const TleRecord& r = s.record;
    return std::to_string(r.elements.catalogue_number) + (r.name.empty() ? "" : " " + r.name);
}

// Pass azimuths are counted from north towards west; track azimuths
// clockwise from north.
double PassAzimuth(const ScheduleHeader& h, double azimuth_north_west) {
    return h.azimuth == AzimuthConvention::NorthEast ? AzimuthNorthEast(azimuth_north_west)
                                                     : azimuth_north_west;
}
double TrackAzimuth(const ScheduleHeader& h, double azimuth_north_east) {
    if (h.azimuth == AzimuthConvention::NorthEast) return azimuth_north_east;
    return azimuth_north_east == 0.0 ? 0.0 : 360.0 - azimuth_north_east;
}

const char* AzimuthName(const ScheduleHeader& h) {
    return h.azimuth == AzimuthConvention::NorthEast ? "north-east" : "north-west";
}
const char* AzimuthWords(const ScheduleHeader& h) {
    return h.azimuth == AzimuthConvention::NorthEast ? "clockwise from north" : "from north towards west";
}

Json Common(const ScheduleHeader& h) {
    Json d = Json::object();
    d["from"] = FormatUtc(h.from, TIME_DECIMALS);
    d["to"] = FormatUtc(h.to, TIME_DECIMALS);
    d["min_elevation"] = h.min_elevation;
    d["azimuth"] = AzimuthName(h);
    d["satellites"] = Json::array();
    for (std::size_t k = 0; k < h.satellites->size(); ++k) {
        const TleSatellite& s = Satellite(h, k);
        d["satellites"].push_back({{"name", s.record.name},
                                   {"catalogue_number", s.record.elements.catalogue_number},
                                   {"epoch", FormatUtc(s.epoch, TIME_DECIMALS)},
                                   {"element_set_age_days", AgeDays(h, k)}});
    }
    d["sites"] = Json::array();
    for (const ScheduleSite& s : *h.sites)
        d["sites"].push_back({{"name", s.name},
                              {"latitude", s.site.latitude},
                              {"longitude", s.site.longitude},
                              {"height_m", s.site.height}});
    return d;
}

// The heading of the text forms: the window, the sites, the satellites with
// their element sets' ages.
std::string TextHeading(const ScheduleHeader& h, const char* what) {
    char line[512];
    std::string t;
    const std::size_t n = h.satellites->size(), m = h.sites->size();
    std::snprintf(line, sizeof line, "%s of %zu satellite%s over %zu site%s from %s to %s\n", what, n,
                  n == 1 ? "" : "s", m, m == 1 ? "" : "s", FormatUtc(h.from, 0).c_str(),
                  FormatUtc(h.to, 0).c_str());
    t += line;
    std::snprintf(line, sizeof line, "Lowest elevation %.2f deg; azimuths %s\n", h.min_elevation,
                  AzimuthWords(h));
    t += line;
    t += "\nSite                      Latitude    Longitude    Height m\n";
    for (const ScheduleSite& s : *h.sites) {
        std::snprintf(line, sizeof line, "%-24s  %10.6f  %11.6f  %10.1f\n", s.name.c_str(),
                      s.site.latitude, s.site.longitude, s.site.height);
        t += line;
    }
    t += "\nSatellite                       Element set epoch          Age at the start, days\n";
    for (std::size_t k = 0; k < n; ++k) {
        const TleSatellite& s = Satellite(h, k);
        std::snprintf(line, sizeof line, "%-30s  %-24s  %10.2f\n", SatelliteText(s).c_str(),
                      FormatUtc(s.epoch, TIME_DECIMALS).c_str(), AgeDays(h, k));
        t += line;
    }
    return t;
}

struct PassValues {
    bool entry, culmination, exit;
    double entry_azimuth, max_elevation, culmination_azimuth, culmination_range, exit_azimuth;
};
PassValues Values(const ScheduleHeader& h, const Pass& p) {
    PassValues v{};
    v.entry = p.entry.known;
    v.culmination = p.culmination.known;
    v.exit = p.exit.known;
    v.entry_azimuth = Rounded(PassAzimuth(h, p.entry.look.azimuth), 6);
    v.max_elevation = Rounded(p.culmination.look.elevation, 6);
    v.culmination_azimuth = Rounded(PassAzimuth(h, p.culmination.look.azimuth), 6);
    v.culmination_range = Rounded(p.culmination.look.range, 6);
    v.exit_azimuth = Rounded(PassAzimuth(h, p.exit.look.azimuth), 6);
    return v;
}

Json PassItem(const ScheduleHeader& h, const SchedulePass& sp) {
    const Pass& p = sp.pass;
    const PassValues v = Values(h, p);
    const TleSatellite& s = Satellite(h, sp.satellite);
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
    item["satellite"] = s.record.elements.catalogue_number;
    item["satellite_name"] = s.record.name;
    item["site"] = Site(h, sp.site).name;
    item["element_set_age_days"] = AgeDays(h, sp.satellite);
    return item;
}

std::string PassCsvRow(const ScheduleHeader& h, const SchedulePass& sp) {
    const Pass& p = sp.pass;
    const PassValues v = Values(h, p);
    const TleSatellite& s = Satellite(h, sp.satellite);
    std::string t = std::to_string(p.number) + ",";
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
    t += std::to_string(s.record.elements.catalogue_number) + "," + CsvField(s.record.name) + "," +
         CsvField(Site(h, sp.site).name) + "," + Number(AgeDays(h, sp.satellite), 3);
    return t;
}

const char* PASS_CSV_HEADER =
    "number,entry_time,entry_azimuth_deg,culmination_time,max_elevation_deg,"
    "culmination_azimuth_deg,culmination_range_km,exit_time,exit_azimuth_deg,duration_s,"
    "never_leaves_view,satellite,satellite_name,site,element_set_age_days";

std::string PassTextRows(const ScheduleHeader& h, const std::vector<SchedulePass>& passes,
                         bool countdown) {
    std::string t;
    t += countdown ? "Rise in      " : "";
    t += "Pass  Rise (UTC)           Azimuth  Culmination (UTC)    Elevation  Azimuth"
         "      Range  Set (UTC)            Azimuth   Duration  Satellite                       Site\n";
    t += countdown ? "             " : "";
    t += "                             deg                             deg      deg"
         "         km                          deg          s\n";
    char line[768];
    auto clock = [&](bool known, double s) { return known ? Clock(h, s) : std::string("-"); };
    auto value = [&](bool known, double x, int width, int decimals) {
        char v[64];
        if (known)
            std::snprintf(v, sizeof v, "%*.*f", width, decimals, x);
        else
            std::snprintf(v, sizeof v, "%*s", width, "-");
        return std::string(v);
    };
    for (const SchedulePass& sp : passes) {
        const Pass& p = sp.pass;
        const PassValues v = Values(h, p);
        if (countdown) {
            std::snprintf(line, sizeof line, "%-11s  ", Countdown(PassStart(p)).c_str());
            t += line;
        }
        std::snprintf(line, sizeof line, "%4d  %-19s%s  %-19s%s%s%s  %-19s%s%s  %-30s  %s\n",
                      static_cast<int>(p.number), clock(v.entry, p.entry.look.time).c_str(),
                      value(v.entry, v.entry_azimuth, 9, 1).c_str(),
                      clock(v.culmination, p.culmination.look.time).c_str(),
                      value(v.culmination, v.max_elevation, 11, 2).c_str(),
                      value(v.culmination, v.culmination_azimuth, 9, 1).c_str(),
                      value(v.culmination, v.culmination_range, 11, 1).c_str(),
                      clock(v.exit, p.exit.look.time).c_str(), value(v.exit, v.exit_azimuth, 9, 1).c_str(),
                      value(true, p.duration, 11, 1).c_str(),
                      SatelliteText(Satellite(h, sp.satellite)).c_str(), Site(h, sp.site).name.c_str());
        t += line;
    }
    return t;
}

std::vector<Pass> Plain(const std::vector<SchedulePass>& passes) {
    std::vector<Pass> plain;
    for (const SchedulePass& sp : passes) plain.push_back(sp.pass);
    return plain;
}

}  // namespace

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

double PassStart(const Pass& pass) { return pass.entry.known ? pass.entry.look.time : 0.0; }

void SortSchedule(std::vector<SchedulePass>& passes) {
    std::stable_sort(passes.begin(), passes.end(), [](const SchedulePass& a, const SchedulePass& b) {
        const double ta = PassStart(a.pass), tb = PassStart(b.pass);
        if (ta != tb) return ta < tb;
        if (a.satellite != b.satellite) return a.satellite < b.satellite;
        if (a.site != b.site) return a.site < b.site;
        return a.pass.number < b.pass.number;
    });
    for (std::size_t k = 0; k < passes.size(); ++k) passes[k].pass.number = static_cast<int32_t>(k + 1);
}

std::string SchedulePassText(const ScheduleHeader& header, const std::vector<SchedulePass>& passes,
                             DataFormat format) {
    const LabelledHeader labelled(header);
    const ScheduleHeader& h = labelled.header;
    if (format == DataFormat::Json) {
        Json d = Common(h);
        d["never_rises"] = passes.empty();
        d["passes"] = Json::array();
        for (const SchedulePass& sp : passes) d["passes"].push_back(PassItem(h, sp));
        return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    if (format == DataFormat::Csv) {
        std::string t = AzimuthHeader(PASS_CSV_HEADER, h.azimuth) + "\n";
        for (const SchedulePass& sp : passes) t += PassCsvRow(h, sp) + "\n";
        return t;
    }
    std::string t = TextHeading(h, "Passes");
    t += "\n";
    if (passes.empty()) {
        t += "No satellite rises above the lowest elevation in this window.\n";
        return t;
    }
    t += PassTextRows(h, passes, false);
    t += PassNotes(Plain(passes));
    return t;
}

std::string NextPassText(const ScheduleHeader& header, const std::vector<SchedulePass>& passes,
                         const std::vector<ScheduleGap>& gaps, DataFormat format) {
    const LabelledHeader labelled(header);
    const ScheduleHeader& h = labelled.header;
    if (format == DataFormat::Json) {
        Json d = Common(h);
        d["passes"] = Json::array();
        for (const SchedulePass& sp : passes) {
            Json item = PassItem(h, sp);
            item["rise_in"] = Rounded(PassStart(sp.pass), 3);
            d["passes"].push_back(item);
        }
        d["without_pass"] = Json::array();
        for (const ScheduleGap& g : gaps)
            d["without_pass"].push_back({{"satellite", Satellite(h, g.satellite).record.elements.catalogue_number},
                                         {"site", Site(h, g.site).name}});
        return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    if (format == DataFormat::Csv) {
        std::string t = AzimuthHeader(PASS_CSV_HEADER, h.azimuth) + ",rise_in_s\n";
        for (const SchedulePass& sp : passes)
            t += PassCsvRow(h, sp) + "," + Number(PassStart(sp.pass), 3) + "\n";
        return t;
    }
    std::string t = TextHeading(h, "Next passes");
    t += "\n";
    if (!passes.empty()) t += PassTextRows(h, passes, true);
    if (!gaps.empty()) {
        if (!passes.empty()) t += "\n";
        for (const ScheduleGap& g : gaps)
            t += "No pass of " + SatelliteText(Satellite(h, g.satellite)) + " over " + Site(h, g.site).name +
                 " before " + FormatUtc(h.to, 0) + ".\n";
    }
    t += PassNotes(Plain(passes));
    return t;
}

std::string ScheduleTrackText(const ScheduleHeader& header, const std::vector<ScheduleRow>& rows,
                              DataFormat format) {
    const LabelledHeader labelled(header);
    const ScheduleHeader& h = labelled.header;
    if (format == DataFormat::Json) {
        Json d = Common(h);
        d["step"] = h.step;
        d["rows"] = Json::array();
        for (const ScheduleRow& sr : rows) {
            const TrackRow& r = sr.row;
            Json item = Json::object();
            item["time"] = Iso(h, r.time);
            item["azimuth"] = Rounded(TrackAzimuth(h, r.look.azimuth), 6);
            item["elevation"] = Rounded(r.look.elevation, 6);
            item["range"] = Rounded(r.look.range, 6);
            item["range_rate"] = Rounded(r.look.range_rate, 9);
            item["visible"] = r.visible;
            item["satellite"] = Satellite(h, sr.satellite).record.elements.catalogue_number;
            item["satellite_name"] = Satellite(h, sr.satellite).record.name;
            item["site"] = Site(h, sr.site).name;
            item["element_set_age_days"] = AgeDays(h, sr.satellite);
            d["rows"].push_back(item);
        }
        return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    if (format == DataFormat::Csv) {
        std::string t = AzimuthHeader("time,azimuth_deg,elevation_deg,range_km,range_rate_km_s,visible,"
                                      "satellite,satellite_name,site,element_set_age_days",
                                      h.azimuth) +
                        "\n";
        for (const ScheduleRow& sr : rows) {
            const TrackRow& r = sr.row;
            const TleSatellite& s = Satellite(h, sr.satellite);
            t += Iso(h, r.time) + "," + Number(TrackAzimuth(h, r.look.azimuth), 6) + "," +
                 Number(r.look.elevation, 6) + "," + Number(r.look.range, 6) + "," +
                 Number(r.look.range_rate, 9) + (r.visible ? ",1," : ",0,") +
                 std::to_string(s.record.elements.catalogue_number) + "," + CsvField(s.record.name) +
                 "," + CsvField(Site(h, sr.site).name) + "," + Number(AgeDays(h, sr.satellite), 3) + "\n";
        }
        return t;
    }
    std::string t = TextHeading(h, "Track");
    t += "\nTime (UTC)                  Azimuth  Elevation        Range  Range rate  Visible  "
         "Satellite                       Site\n";
    t += "                                deg        deg           km        km/s\n";
    char line[512];
    for (const ScheduleRow& sr : rows) {
        const TrackRow& r = sr.row;
        std::snprintf(line, sizeof line, "%-24s  %9.3f  %9.3f  %11.3f  %10.6f  %-7s  %-30s  %s\n",
                      Iso(h, r.time).c_str(), TrackAzimuth(h, r.look.azimuth), r.look.elevation,
                      r.look.range, r.look.range_rate, r.visible ? "yes" : "no",
                      SatelliteText(Satellite(h, sr.satellite)).c_str(), Site(h, sr.site).name.c_str());
        t += line;
    }
    return t;
}
