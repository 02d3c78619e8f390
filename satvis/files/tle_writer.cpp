/*
 * Writes the pass list or the track of one satellite over one site as a single string, in JSON,
 * CSV or a text table. The two public functions only choose the form. Each form's function writes
 * its heading from the header, builds one WindowForm for the whole window, and then has the shared
 * field and radio functions write the cells row by row, so the forms agree on the values. The
 * header holds pointers, so the satellite, site and radio data must outlive the call.
 */
#include "files/tle_writer.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "files/pass_fields.h"
#include "base/fixed_text.h"
#include "files/pass_writer.h"
#include "tracking/element_age.h"

namespace {

using Json = nlohmann::ordered_json;

// Used for the epoch and for the JSON window; the text heading gives the window in whole seconds.
constexpr int TIME_DECIMALS = 3;

// Days from the element set's epoch to the window's start, to 0.001 day.
double AgeDays(const TleOutputHeader& h) { return RoundedTo(ElementSetAgeDays(*h.satellite, h.from), 3); }

// The start of both JSON documents. The ordered type writes keys in the order they are added, so
// moving a line here changes the output.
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

// The labels of the window's times, for the cells of its passes and rows.
struct WindowForm {
    // Must stay declared before form: members are initialised in the order of declaration, and
    // form is made from labels.
    UtcLabels labels;
    FieldForm form;
    explicit WindowForm(const TleOutputHeader& h) : labels(UtcLabelsFor(h.from, h.to)), form{labels, h.azimuth} {}
    WindowForm(const WindowForm&) = delete;
    WindowForm& operator=(const WindowForm&) = delete;
};

// The radio columns asked for, or none.
const RadioRequest& Radio(const TleOutputHeader& h) {
    // Static because a reference to it is returned; a local object would be gone by the time the
    // caller used it.
    static const RadioRequest none{};
    return h.radio ? *h.radio : none;
}
// The radio values of pass k's events, or null when there are none.
const PassRadio* RadioOfPass(const TleOutputHeader& h, size_t k) {
    // The null tests come before the uses of the pointers. A list shorter than the passes gives
    // null for the rest, and a non-null result points into the caller's vector.
    if (!h.radio || !RadioAsked(*h.radio) || !h.pass_radio || k >= h.pass_radio->size()) return nullptr;
    return &(*h.pass_radio)[k];
}

std::string PassJson(const TleOutputHeader& h, const std::vector<Pass>& passes) {
    Json d = Common(h);
    d["min_elevation"] = h.min_elevation;
    d["azimuth"] = AzimuthConventionName(h.azimuth);
    d["never_rises"] = passes.empty();
    RadioJsonHeader(Radio(h), d);
    // Set before the loop so that a list without passes still has an empty array under this key.
    d["passes"] = Json::array();
    const WindowForm window(h);
    for (size_t k = 0; k < passes.size(); ++k) {
        const Pass& p = passes[k];
        const PassValues v = PassValuesOf(h.azimuth, p);
        Json item = Json::object();
        AddPassJsonFields(window.form, p, item);
        if (RadioAsked(Radio(h))) {
            const PassRadio* radio = RadioOfPass(h, k);  // null values where none are given
            // Needs both the radio values and the event itself: a pass already in view at the
            // window's start has no entry, so its rise columns are null even if pass_radio has an
            // item for it.
            RadioJsonFields(Radio(h), "entry_", radio && v.entry ? &radio->entry : nullptr, item);
            RadioJsonFields(Radio(h), "culmination_",
                            radio && v.culmination ? &radio->culmination : nullptr, item);
            RadioJsonFields(Radio(h), "exit_", radio && v.exit ? &radio->exit : nullptr, item);
        }
        d["passes"].push_back(item);
    }
    // The replace handler puts U+FFFD for bytes that are not valid UTF-8, which a satellite's name
    // may hold; the default handler would throw. The false leaves non-ASCII characters unescaped.
    return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string PassCsv(const TleOutputHeader& h, const std::vector<Pass>& passes) {
    std::string t = AzimuthHeader(std::string(PASS_CSV_NAMES) + ",element_set_age_days", h.azimuth);
    const RadioRequest& radio = Radio(h);
    if (RadioAsked(radio))
        t += RadioCsvNames(radio, "entry_") + RadioCsvNames(radio, "culmination_") +
             RadioCsvNames(radio, "exit_");
    t += "\n";
    // The age belongs to the element set and the window, not to a pass, so it is formed once and
    // repeated on each row.
    const std::string age = FixedText(AgeDays(h), 3);
    const WindowForm window(h);
    for (size_t k = 0; k < passes.size(); ++k) {
        const Pass& p = passes[k];
        const PassValues v = PassValuesOf(h.azimuth, p);
        // The pieces of a row are joined without separators here, so the commas between them have
        // to come from the cell functions.
        t += PassCsvCells(window.form, p);
        t += age;
        if (RadioAsked(radio)) {
            const PassRadio* r = RadioOfPass(h, k);  // empty cells where none are given
            // All three calls are made for every pass, with null for a missing event, so that a
            // row keeps as many cells as the header names.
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
    // The temporary strings behind the c_str() calls live until the end of the whole statement, so
    // the pointers hold while snprintf runs.
    std::snprintf(line, sizeof line, "%s of satellite %d%s%s%s from %s to %s\n", what,
                  static_cast<int>(r.elements.catalogue_number), r.name.empty() ? "" : " (",
                  r.name.c_str(), r.name.empty() ? "" : ")", FormatUtc(h.from, 0).c_str(),
                  FormatUtc(h.to, 0).c_str());
    t += line;
    // The sign becomes a letter and the number its absolute value: latitude -33.9 is written
    // 33.900000 deg S. Zero counts as N and E.
    std::snprintf(line, sizeof line,
                  "Site %.6f deg %s, %.6f deg %s, %.1f m above the WGS-84 ellipsoid; lowest "
                  "elevation %.2f deg; azimuths %s\n",
                  std::fabs(h.site->latitude), h.site->latitude < 0.0 ? "S" : "N",
                  std::fabs(h.site->longitude), h.site->longitude < 0.0 ? "W" : "E", h.site->height,
                  h.min_elevation, AzimuthConventionWords(h.azimuth));
    t += line;
    // Positive when the epoch is the earlier: a window that starts 2.5 days after it reads "2.50
    // days before the window's start". The word carries the sign, hence the fabs.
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
        // A pass without radio values gets no lines, so the pass numbers in this table can have
        // gaps.
        if (!r) continue;
        const Pass& p = passes[k];
        // These three arrays run in the same order and share the index e; a change to one needs
        // the same change in the others.
        const PassEvent* events[3] = {&p.entry, &p.culmination, &p.exit};
        const RadioView* views[3] = {&r->entry, &r->culmination, &r->exit};
        const char* names[3] = {"rise", "culmination", "set"};
        for (int e = 0; e < 3; ++e) {
            if (!events[e]->known) continue;
            // The widths 4 + 2 + 11 + 2 + 19 make 38 characters, the length of the fixed titles
            // above, so the radio cells start under their own titles. "culmination" just fills its
            // 11.
            std::snprintf(line, sizeof line, "%4d  %-11s  %-19s", static_cast<int>(p.number), names[e],
                          ClockAt(h.from, events[e]->look.time).c_str());
            t += line + RadioTextCells(radio, *views[e]) + "\n";
        }
    }
    return t;
}

std::string PassTable(const TleOutputHeader& h, const std::vector<Pass>& passes) {
    std::string t = TextHeader(h, "Passes");
    // With no passes the text ends here, without titles, notes or radio table.
    if (passes.empty()) {
        t += "The satellite does not rise above the lowest elevation in this window.\n";
        return t;
    }
    t += "\n";
    t += std::string(PASS_TEXT_TITLES) + "\n" + PASS_TEXT_UNITS + "\n";
    const WindowForm window(h);
    for (const Pass& p : passes) t += PassTextCells(window.form, p) + "\n";
    t += PassNotes(passes);
    t += PassRadioTable(h, passes);
    return t;
}

std::string TrackJson(const TleOutputHeader& h, const std::vector<TrackRow>& rows) {
    Json d = Common(h);
    d["step"] = h.step;
    d["min_elevation"] = h.min_elevation;
    d["azimuth"] = AzimuthConventionName(h.azimuth);
    RadioJsonHeader(Radio(h), d);
    d["rows"] = Json::array();
    const WindowForm window(h);
    for (const TrackRow& r : rows) {
        Json item = Json::object();
        AddTrackJsonFields(window.form, r, item);
        // The prefix is empty because a row has one instant, where a pass has three events to tell
        // apart. The call is made for every row, whether or not radio columns are asked for.
        RadioJsonFields(Radio(h), "", &r.radio, item);
        d["rows"].push_back(item);
    }
    return d.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string TrackCsv(const TleOutputHeader& h, const std::vector<TrackRow>& rows) {
    const RadioRequest& radio = Radio(h);
    std::string t = AzimuthHeader(std::string(TRACK_CSV_NAMES) + ",element_set_age_days", h.azimuth) +
                    RadioCsvNames(radio, "") + "\n";
    const std::string age = FixedText(AgeDays(h), 3);
    const WindowForm window(h);
    const bool more = RadioAsked(radio);
    for (const TrackRow& r : rows) {
        // Adds to t in place, unlike PassCsvCells, which returns the cells of a pass.
        AppendTrackCsvCells(t, window.form, r);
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
    t += TRACK_TEXT_TITLES + RadioTextTitles(radio) + "\n";
    // The nine spaces stand for the visible column, which has no unit: two of gap and seven for
    // the padded word, as in the "  %-7s" below. Without them the radio units would sit nine
    // places too far left.
    t += TRACK_TEXT_UNITS + std::string(more ? "         " : "") + RadioTextUnits(radio) + "\n";
    char visible[16];
    const WindowForm window(h);
    for (const TrackRow& r : rows) {
        // The visible column is padded only where more columns follow it.
        std::snprintf(visible, sizeof visible, more ? "  %-7s" : "  %s", r.visible ? "yes" : "no");
        t += TrackTextCells(window.form, r) + visible +
             (more ? RadioTextCells(radio, r.radio) : std::string()) + "\n";
    }
    return t;
}

}  // namespace

std::string TlePassListText(const TleOutputHeader& header, const std::vector<Pass>& passes,
                            DataFormat format) {
    // The default branch takes the text format, so a new DataFormat value would come out as a
    // table until it gets its own case; the same holds for the track.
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
