/*
 * Turns passes, gaps and track rows into one finished string, as JSON, CSV or plain text. The
 * three writers at the end test the format for JSON, then CSV, and treat anything else as text.
 * JSON and text begin with the window, sites and satellites, while CSV goes straight to its column
 * names. Passes and rows hold positions in the header's satellite and site lists, so they must be
 * given with the header they were made for. SortSchedule sets the order and the numbers
 * beforehand; the writers keep the order they are given.
 */
#include "files/schedule_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "files/pass_fields.h"
#include "base/fixed_text.h"
#include "files/pass_writer.h"
#include "passes/look_angles.h"
#include "tracking/element_age.h"
#include "tracking/time_words.h"

namespace {

using Json = nlohmann::ordered_json;

// Used for the window's ends in JSON and for element set epochs; the text heading gives the
// window's ends with no decimals.
constexpr int TIME_DECIMALS = 3;

// The position is used as it stands, so k must be below the size of the list and the header's
// pointer must be set. The reference lasts as long as that list.
const TleSatellite& Satellite(const ScheduleHeader& h, std::size_t k) { return (*h.satellites)[k]; }
const ScheduleSite& Site(const ScheduleHeader& h, std::size_t k) { return (*h.sites)[k]; }

// The age is taken at the start of the window, not at the pass or row, so one satellite shows the
// same age throughout an output.
double AgeDays(const ScheduleHeader& h, std::size_t k) {
    return RoundedTo(ElementSetAgeDays(Satellite(h, k), h.from), 3);
}

// The labels of the window's times, for the cells of its passes and rows:
// the calendar is worked out once for the window, not once a row.
struct WindowForm {
    // Must stay declared before form: members are initialised in the order of declaration, and
    // form is built from labels.
    UtcLabels labels;
    FieldForm form;
    explicit WindowForm(const ScheduleHeader& h) : labels(UtcLabelsFor(h.from, h.to)), form{labels, h.azimuth} {}
    // No copying, because a copied form would have been built from the labels of another object.
    WindowForm(const WindowForm&) = delete;
    WindowForm& operator=(const WindowForm&) = delete;
};

// Gives "25544 ISS" for a named satellite and "25544" alone, with no trailing blank, for an empty
// name.
std::string SatelliteText(const TleSatellite& s) {
    const TleRecord& r = s.record;
    return std::to_string(r.elements.catalogue_number) + (r.name.empty() ? "" : " " + r.name);
}

// The ordered JSON type keeps keys in the order they are first set, so the order of these
// statements is the order in the output, and the callers' own keys follow them.
Json Common(const ScheduleHeader& h) {
    Json d = Json::object();
    d["from"] = FormatUtc(h.from, TIME_DECIMALS);
    d["to"] = FormatUtc(h.to, TIME_DECIMALS);
    d["min_elevation"] = h.min_elevation;
    d["azimuth"] = AzimuthConventionName(h.azimuth);
    // Set before the loop so that an empty list still gives the key with an empty array; otherwise
    // the key would be absent.
    d["satellites"] = Json::array();
    for (std::size_t k = 0; k < h.satellites->size(); ++k) {
        const TleSatellite& s = Satellite(h, k);
        // A braced list made up of pairs that start with a string becomes a JSON object, so this
        // adds one object to the array.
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
    // The plural ending is chosen by count, as in "1 satellite over 2 sites". The strings made by
    // FormatUtc live until the end of the whole statement, so their c_str() pointers hold during
    // the call.
    std::snprintf(line, sizeof line, "%s of %zu satellite%s over %zu site%s from %s to %s\n", what, n,
                  n == 1 ? "" : "s", m, m == 1 ? "" : "s", FormatUtc(h.from, 0).c_str(),
                  FormatUtc(h.to, 0).c_str());
    t += line;
    std::snprintf(line, sizeof line, "Lowest elevation %.2f deg; azimuths %s\n", h.min_elevation,
                  AzimuthConventionWords(h.azimuth));
    t += line;
    t += "\nSite                      Latitude    Longitude    Height m\n";
    for (const ScheduleSite& s : *h.sites) {
        // The widths are least widths: a name longer than 24 bytes is written whole and pushes the
        // columns after it to the right.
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

// The pass's own fields go in first and so lead the object; a key set below that has the same name
// as one of them would replace its value.
Json PassItem(const ScheduleHeader& h, const FieldForm& form, const SchedulePass& sp) {
    const TleSatellite& s = Satellite(h, sp.satellite);
    Json item = Json::object();
    AddPassJsonFields(form, sp.pass, item);
    item["satellite"] = s.record.elements.catalogue_number;
    item["satellite_name"] = s.record.name;
    item["site"] = Site(h, sp.site).name;
    item["element_set_age_days"] = AgeDays(h, sp.satellite);
    return item;
}

// The row comes back without a line end, so that NextPassText can add one more cell. The catalogue
// number is joined on directly, which needs PassCsvCells to end with a comma.
std::string PassCsvRow(const ScheduleHeader& h, const FieldForm& form, const SchedulePass& sp) {
    const TleSatellite& s = Satellite(h, sp.satellite);
    return PassCsvCells(form, sp.pass) +
           std::to_string(s.record.elements.catalogue_number) + "," + CsvField(s.record.name) + "," +
           CsvField(Site(h, sp.site).name) + "," + FixedText(AgeDays(h, sp.satellite), 3);
}

// These names follow the order of the cells in PassCsvRow; a column added or moved in one must be
// changed in the other.
const std::string PASS_CSV_HEADER =
    std::string(PASS_CSV_NAMES) + ",satellite,satellite_name,site,element_set_age_days";

std::string PassTextRows(const ScheduleHeader& h, const std::vector<SchedulePass>& passes,
                         bool countdown) {
    std::string t;
    // The countdown column is 13 characters wide in both title lines, matching the 11 characters
    // and two blanks printed before the cells of a pass.
    t += countdown ? "Rise in      " : "";
    t += std::string(PASS_TEXT_TITLES) + "  Satellite                       Site\n";
    t += countdown ? "             " : "";
    t += std::string(PASS_TEXT_UNITS) + "\n";
    char line[768];
    const WindowForm window(h);
    for (const SchedulePass& sp : passes) {
        const Pass& p = sp.pass;
        if (countdown) {
            std::snprintf(line, sizeof line, "%-11s  ", Countdown(PassStart(p)).c_str());
            t += line;
        }
        std::snprintf(line, sizeof line, "%s  %-30s  %s\n", PassTextCells(window.form, p).c_str(),
                      SatelliteText(Satellite(h, sp.satellite)).c_str(), Site(h, sp.site).name.c_str());
        t += line;
    }
    return t;
}

// PassNotes takes bare passes, so this copies them out in the same order, leaving the satellite
// and site positions behind.
std::vector<Pass> Plain(const std::vector<SchedulePass>& passes) {
    std::vector<Pass> plain;
    for (const SchedulePass& sp : passes) plain.push_back(sp.pass);
    return plain;
}

}  // namespace

// Quotes a cell when it holds a comma, a quote or a line break, and returns other text, the empty
// one included, unchanged. For example a"b,c becomes "a""b,c".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

// A pass with no known entry counts as starting at 0. It is sorted by that time, and its countdown
// is worked out from 0.
double PassStart(const Pass& pass) { return pass.entry.known ? pass.entry.look.time : 0.0; }

// Merges the passes of all satellites and sites into one list by start time and numbers it afresh
// from 1. Two passes that both start at 120.0, of satellites 1 and 0, come out with satellite 0
// first.
void SortSchedule(std::vector<SchedulePass>& passes) {
    std::stable_sort(passes.begin(), passes.end(), [](const SchedulePass& a, const SchedulePass& b) {
        const double ta = PassStart(a.pass), tb = PassStart(b.pass);
        // The times are compared exactly. A tolerance here could make a equal to b and b equal to
        // c but not a equal to c, which the sort does not allow.
        if (ta != tb) return ta < tb;
        if (a.satellite != b.satellite) return a.satellite < b.satellite;
        if (a.site != b.site) return a.site < b.site;
        return a.pass.number < b.pass.number;
    });
    // Numbering has to wait until the sort is done, since the earlier number is the last key of
    // the comparison. The earlier numbers are lost here.
    for (std::size_t k = 0; k < passes.size(); ++k) passes[k].pass.number = static_cast<int32_t>(k + 1);
}

std::string SchedulePassText(const ScheduleHeader& header, const std::vector<SchedulePass>& passes,
                             DataFormat format) {
    const ScheduleHeader& h = header;
    if (format == DataFormat::Json) {
        Json d = Common(h);
        // True when the list given is empty; the passes key is then still written, as an empty
        // array.
        d["never_rises"] = passes.empty();
        d["passes"] = Json::array();
        const WindowForm window(h);
        for (const SchedulePass& sp : passes) d["passes"].push_back(PassItem(h, window.form, sp));
        // Text outside ASCII is written as it is, not as escapes. Bytes that are not valid UTF-8
        // are replaced, where the default handler would throw and lose the whole output.
        return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    if (format == DataFormat::Csv) {
        std::string t = AzimuthHeader(PASS_CSV_HEADER, h.azimuth) + "\n";
        const WindowForm window(h);
        for (const SchedulePass& sp : passes) t += PassCsvRow(h, window.form, sp) + "\n";
        return t;
    }
    std::string t = TextHeading(h, "Passes");
    t += "\n";
    // Returns before the column titles and the notes, so an empty list gives the heading and this
    // one sentence.
    if (passes.empty()) {
        t += "No satellite rises above the lowest elevation in this window.\n";
        return t;
    }
    t += PassTextRows(h, passes, false);
    t += PassNotes(Plain(passes));
    return t;
}

// Gaps are the satellite and site pairs reported as having no pass. JSON lists them under
// without_pass and text gives a sentence for each; CSV holds the passes alone.
std::string NextPassText(const ScheduleHeader& header, const std::vector<SchedulePass>& passes,
                         const std::vector<ScheduleGap>& gaps, DataFormat format) {
    const ScheduleHeader& h = header;
    if (format == DataFormat::Json) {
        Json d = Common(h);
        d["passes"] = Json::array();
        const WindowForm window(h);
        for (const SchedulePass& sp : passes) {
            Json item = PassItem(h, window.form, sp);
            item["rise_in"] = RoundedTo(PassStart(sp.pass), 3);
            d["passes"].push_back(item);
        }
        d["without_pass"] = Json::array();
        for (const ScheduleGap& g : gaps)
            d["without_pass"].push_back({{"satellite", Satellite(h, g.satellite).record.elements.catalogue_number},
                                         {"site", Site(h, g.site).name}});
        return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    if (format == DataFormat::Csv) {
        // The extra name goes after the finished header because its cell is added after the
        // finished row, so both stay last.
        std::string t = AzimuthHeader(PASS_CSV_HEADER, h.azimuth) + ",rise_in_s\n";
        const WindowForm window(h);
        for (const SchedulePass& sp : passes)
            t += PassCsvRow(h, window.form, sp) + "," + FixedText(PassStart(sp.pass), 3) + "\n";
        return t;
    }
    std::string t = TextHeading(h, "Next passes");
    t += "\n";
    if (!passes.empty()) t += PassTextRows(h, passes, true);
    if (!gaps.empty()) {
        // The heading is already followed by an empty line, so another is needed only to part the
        // gaps from a table above them.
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
    const ScheduleHeader& h = header;
    // Built ahead of the format tests because all three forms take their row cells from it.
    const WindowForm window(h);
    if (format == DataFormat::Json) {
        Json d = Common(h);
        d["step"] = h.step;
        d["rows"] = Json::array();
        for (const ScheduleRow& sr : rows) {
            const TrackRow& r = sr.row;
            Json item = Json::object();
            AddTrackJsonFields(window.form, r, item);
            item["satellite"] = Satellite(h, sr.satellite).record.elements.catalogue_number;
            item["satellite_name"] = Satellite(h, sr.satellite).record.name;
            item["site"] = Site(h, sr.site).name;
            item["element_set_age_days"] = AgeDays(h, sr.satellite);
            d["rows"].push_back(item);
        }
        return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    if (format == DataFormat::Csv) {
        std::string t = AzimuthHeader(std::string(TRACK_CSV_NAMES) +
                                          ",satellite,satellite_name,site,element_set_age_days",
                                      h.azimuth) +
                        "\n";
        // The cells after a row's own are the same for every row of a
        // satellite and of a site: made once.
        std::vector<std::string> satellite_cells, age_cells, site_cells;
        // Filled in list order, so the positions held in a row serve directly as indexes into
        // these vectors.
        for (std::size_t k = 0; k < h.satellites->size(); ++k) {
            const TleSatellite& s = Satellite(h, k);
            satellite_cells.push_back(std::to_string(s.record.elements.catalogue_number) + "," +
                                      CsvField(s.record.name) + ",");
            // The age cell brings its own leading comma and line end. A row is thus its own cells,
            // then "25544,ISS,", then the site, then ",1.250" and the line end.
            age_cells.push_back("," + FixedText(AgeDays(h, k), 3) + "\n");
        }
        for (const ScheduleSite& site : *h.sites) site_cells.push_back(CsvField(site.name));
        for (const ScheduleRow& sr : rows) {
            // Appends straight to the output, avoiding a temporary string per row. The satellite
            // cells follow at once, so these cells must end with a comma.
            AppendTrackCsvCells(t, window.form, sr.row);
            t += satellite_cells[sr.satellite];
            t += site_cells[sr.site];
            t += age_cells[sr.satellite];
        }
        return t;
    }
    std::string t = TextHeading(h, "Track");
    t += '\n';
    t += std::string(TRACK_TEXT_TITLES) + "  Satellite                       Site\n";
    t += std::string(TRACK_TEXT_UNITS) + "\n";
    char line[512];
    for (const ScheduleRow& sr : rows) {
        const TrackRow& r = sr.row;
        // Visibility is a separate column here, padded to 7 characters, between the cells of the
        // row and the satellite.
        std::snprintf(line, sizeof line, "%s  %-7s  %-30s  %s\n",
                      TrackTextCells(window.form, r).c_str(), r.visible ? "yes" : "no",
                      SatelliteText(Satellite(h, sr.satellite)).c_str(), Site(h, sr.site).name.c_str());
        t += line;
    }
    return t;
}
