/*
 * Turns a list of passes into one string as a readable table, CSV or JSON, with the format switch
 * at the end choosing the builder. The three builders draw on one helper that flattens a pass into
 * a fixed array of floats, with nan standing for a value the pass lacks, and each then shows nan
 * in its own way. The array order is therefore shared by the names, the CSV and JSON loops and the
 * hand-written table columns. The text form also ends with notes that explain its missing times.
 * Nothing here touches a file or keeps state between calls.
 */
#include "files/pass_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/orbit_file.h"
#include "files/pass_fields.h"

namespace {

using Json = nlohmann::ordered_json;

// Only the NorthEast convention needs a conversion; under the other one the stored angle is passed
// on as it is.
double Azimuth(const PassListHeader& header, const double& azimuth) {
    return header.azimuth == AzimuthConvention::NorthEast ? AzimuthNorthEast(azimuth) : azimuth;
}

// The fields of one pass as floats (the model's stored precision); nan for
// a value the pass lacks.
constexpr int PASS_FIELDS = 10;
// Entry k names f[k] as filled by Fields, so both must change together. The flag has to stay last,
// because JsonList stops one short of the end and CsvList treats the last index specially.
const char* const FIELD_NAMES[PASS_FIELDS] = {
    "entry_time",          "entry_azimuth",     "culmination_time", "max_elevation",
    "culmination_azimuth", "culmination_range", "exit_time",        "exit_azimuth",
    "duration",            "never_leaves_view"};

// The array is taken by reference with its size, so a caller with an array of another length does
// not compile.
void Fields(const PassListHeader& header, const Pass& pass, float (&f)[PASS_FIELDS]) {
    // One marker serves every missing value, so the writers need only isfinite and not the three
    // known flags.
    const float lacking = NAN;
    f[0] = pass.entry.known ? static_cast<float>(pass.entry.look.time) : lacking;
    f[1] = pass.entry.known ? static_cast<float>(Azimuth(header, pass.entry.look.azimuth)) : lacking;
    const bool culmination = pass.culmination.known;
    f[2] = culmination ? static_cast<float>(pass.culmination.look.time) : lacking;
    f[3] = culmination ? static_cast<float>(pass.culmination.look.elevation) : lacking;
    f[4] = culmination ? static_cast<float>(Azimuth(header, pass.culmination.look.azimuth)) : lacking;
    f[5] = culmination ? static_cast<float>(pass.culmination.look.range) : lacking;
    f[6] = pass.exit.known ? static_cast<float>(pass.exit.look.time) : lacking;
    f[7] = pass.exit.known ? static_cast<float>(Azimuth(header, pass.exit.look.azimuth)) : lacking;
    // The duration has no known flag and is always filled in, even for a pass cut off by the
    // window.
    f[8] = static_cast<float>(pass.duration);
    f[9] = pass.never_leaves_view ? 1.0f : 0.0f;
}

// The JSON number is the double nearest to the text FloatText gives, not the float widened
// directly. Widening 0.1f would make the library print 0.10000000149011612.
Json Number(float value) {
    // JSON has no notation for nan or infinity, so both become null.
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    FloatText(value, text);
    return std::strtod(text, nullptr);
}

std::string JsonList(const PassListHeader& header, const std::vector<Pass>& passes) {
    // The ordered JSON type keeps the order of insertion, so the order of these assignments is the
    // order of the keys in the output.
    Json document = Json::object();
    document["from"] = Number(static_cast<float>(header.from));
    document["to"] = Number(static_cast<float>(header.to));
    document["min_elevation"] = Number(RadToDeg(header.min_elevation));
    document["azimuth"] = AzimuthConventionName(header.azimuth);
    document["never_rises"] = passes.empty();
    // Set before the loop so that a list without passes still has "passes" as an empty array and
    // not as a missing key.
    document["passes"] = Json::array();
    for (const Pass& pass : passes) {
        float f[PASS_FIELDS];
        Fields(header, pass, f);
        Json item = Json::object();
        item["number"] = pass.number;
        // Stops before the flag, which is added below as a JSON boolean and not as the number 1 or
        // 0.
        for (int k = 0; k < PASS_FIELDS - 1; ++k) item[FIELD_NAMES[k]] = Number(f[k]);
        item["never_leaves_view"] = pass.never_leaves_view;
        document["passes"].push_back(item);
    }
    return document.dump(2) + "\n";
}

std::string CsvList(const PassListHeader& header, const std::vector<Pass>& passes) {
    std::string text = "number";
    for (const char* name : FIELD_NAMES) text += std::string(",") + name;
    // The complete line of names goes through AzimuthHeader before the line end is added.
    text = AzimuthHeader(text, header.azimuth) + "\n";
    for (const Pass& pass : passes) {
        float f[PASS_FIELDS];
        Fields(header, pass, f);
        text += std::to_string(pass.number);
        for (int k = 0; k < PASS_FIELDS; ++k) {
            // The comma comes before the test for a value, so a missing one leaves an empty field
            // and each row has ten commas, as many as the line of names.
            text += ',';
            if (k == PASS_FIELDS - 1) {
                // Written from the pass itself, which keeps the flag a bare 1 or 0 whatever form
                // FloatText gives a float.
                text += pass.never_leaves_view ? "1" : "0";
            } else if (std::isfinite(f[k])) {
                char number[32];
                FloatText(f[k], number);
                text += number;
            }
        }
        text += "\n";
    }
    return text;
}

// A value in a text column, or "-" for one the pass lacks.
std::string Column(float value, int width, int decimals) {
    // The width is a minimum: a longer value is not cut but pushes the rest of its row to the
    // right. Even the largest float, 39 digits before the point, fits the buffer.
    char text[64];
    if (std::isfinite(value))
        std::snprintf(text, sizeof text, "%*.*f", width, decimals, static_cast<double>(value));
    else
        std::snprintf(text, sizeof text, "%*s", width, "-");
    return text;
}

std::string TextList(const PassListHeader& header, const std::vector<Pass>& passes) {
    char line[256];
    std::string text;
    std::snprintf(line, sizeof line,
                  "Passes from %.1f s to %.1f s, lowest elevation %.1f deg, azimuths %s\n",
                  header.from, header.to, static_cast<double>(RadToDeg(header.min_elevation)),
                  AzimuthConventionWords(header.azimuth));
    text += line;
    // Without passes there is nothing to put under the titles, so one sentence replaces the table
    // and the notes.
    if (passes.empty()) {
        text += "The satellite does not rise above the lowest elevation in this window.\n";
        return text;
    }
    text += "\n";
    text += "Pass      Entry  Azimuth  Culmination  Elevation  Azimuth    Range"
            "       Exit  Azimuth   Duration\n";
    text += "              s      deg            s        deg      deg       km"
            "          s      deg          s\n";
    for (const Pass& pass : passes) {
        float f[PASS_FIELDS];
        Fields(header, pass, f);
        std::snprintf(line, sizeof line, "%4d", static_cast<int>(pass.number));
        text += line;
        // Each width equals that of its title with the blanks before it, "      Entry" being 11
        // and "  Culmination" 13, so a changed title needs its width changed here. f[9] is left
        // out, as PassNotes puts that flag into words.
        text += Column(f[0], 11, 1) + Column(f[1], 9, 1) + Column(f[2], 13, 1) +
                Column(f[3], 11, 2) + Column(f[4], 9, 1) + Column(f[5], 9, 1) +
                Column(f[6], 11, 1) + Column(f[7], 9, 1) + Column(f[8], 11, 1) + "\n";
    }
    text += PassNotes(passes);
    return text;
}

}  // namespace

// A pass gets at most one note, the first that applies, so the order of the tests matters. The
// case with both ends missing must come before the cases with one, or it would be reported as only
// "already in view". A missing culmination is mentioned only when both ends are known.
std::string PassNotes(const std::vector<Pass>& passes) {
    std::string text;
    char line[128];
    for (const Pass& pass : passes) {
        const char* note = nullptr;
        if (pass.never_leaves_view)
            note = "never leaves view in this window";
        else if (!pass.entry.known && !pass.exit.known)
            note = "in view at the start and at the end of the window";
        else if (!pass.entry.known)
            note = "already in view at the start of the window";
        else if (!pass.exit.known)
            note = "still in view at the end of the window";
        else if (!pass.culmination.known)
            note = "culminates outside the window";
        if (note == nullptr) continue;
        // The separating empty line is added with the first note only, so a list that needs no
        // notes gives an empty string.
        if (text.empty()) text += "\n";
        std::snprintf(line, sizeof line, "Pass %d %s.\n", static_cast<int>(pass.number), note);
        text += line;
    }
    return text;
}

std::string PassListText(const PassListHeader& header, const std::vector<Pass>& passes,
                         DataFormat format) {
    switch (format) {
        case DataFormat::Json: return JsonList(header, passes);
        case DataFormat::Csv: return CsvList(header, passes);
        // Any format other than JSON and CSV gets the readable table.
        default: return TextList(header, passes);
    }
}
