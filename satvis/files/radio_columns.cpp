/*
 * Formats the Doppler, sub-satellite point and sunlight values of a satellite for CSV, JSON and
 * text tables. A request says which of the three groups are wanted, and each function tests the
 * same flags in the same order, which is what keeps names, units and cells matched. The functions
 * return pieces without line ends, except for the note, so that a caller can append them to its
 * own header and rows. A null view stands for an event without values and still fills its place in
 * CSV and JSON.
 */
#include "files/radio_columns.h"

#include <cmath>
#include <cstdio>

namespace {

using Json = nlohmann::ordered_json;

// Always writes the given number of decimals, so 51.5 with six becomes 51.500000. A result beyond
// 63 characters would be cut, not overrun the buffer.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The value rounded to decimals places, so that JSON shows it in the fewest
// digits.
double Rounded(double value, int decimals) {
    // For 1234.5678 and three places: 1234567.8 rounds to 1234568, and dividing by 1000 gives
    // 1234.568. Halves round away from zero.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The form goes straight to snprintf, so it must hold exactly one conversion and that one must
// take a double.
std::string Cell(const char* form, double value) {
    char text[64];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

}  // namespace

// The prefix goes between the comma and the name, as in ",entry_doppler_hz". A column added here
// needs its cell at the same place in RadioCsvCells.
std::string RadioCsvNames(const RadioRequest& request, const std::string& prefix) {
    std::string t;
    if (request.doppler) t += "," + prefix + "doppler_hz";
    if (request.subpoint)
        t += "," + prefix + "subpoint_latitude_deg," + prefix + "subpoint_longitude_deg," + prefix +
             "subpoint_height_km";
    if (request.sunlight)
        t += "," + prefix + "sunlit," + prefix + "sun_elevation_deg," + prefix + "site_dark";
    return t;
}

std::string RadioCsvCells(const RadioRequest& request, const RadioView* view) {
    std::string t;
    // Writes the comma even for an empty text, so a null view gives as many fields as a real one
    // and later columns do not shift.
    auto cell = [&t](const std::string& text) {
        t += ',';
        t += text;
    };
    if (request.doppler) cell(view ? Fixed(view->doppler_hz, 3) : std::string());
    if (request.subpoint) {
        cell(view ? Fixed(view->subpoint_latitude, 6) : std::string());
        cell(view ? Fixed(view->subpoint_longitude, 6) : std::string());
        cell(view ? Fixed(view->subpoint_height, 6) : std::string());
    }
    if (request.sunlight) {
        cell(view ? std::string(view->sunlit ? "1" : "0") : std::string());
        cell(view ? Fixed(view->sun_elevation, 4) : std::string());
        cell(view ? std::string(view->site_dark ? "1" : "0") : std::string());
    }
    return t;
}

void RadioJsonFields(const RadioRequest& request, const std::string& prefix, const RadioView* view,
                     Json& item) {
    // The choice between value and null is made here alone, so the key is present either way.
    auto put = [&](const char* name, const Json& value) {
        item[prefix + name] = view ? value : Json(nullptr);
    };
    const RadioView none{};
    const RadioView& v = view ? *view : none;
    if (request.doppler) put("doppler", Rounded(v.doppler_hz, 3));
    if (request.subpoint) {
        put("subpoint_latitude", Rounded(v.subpoint_latitude, 6));
        put("subpoint_longitude", Rounded(v.subpoint_longitude, 6));
        put("subpoint_height", Rounded(v.subpoint_height, 6));
    }
    if (request.sunlight) {
        put("sunlit", v.sunlit);
        put("sun_elevation", Rounded(v.sun_elevation, 4));
        put("site_dark", v.site_dark);
    }
}

void RadioJsonHeader(const RadioRequest& request, Json& document) {
    if (request.doppler) document["frequency"] = request.frequency_hz;
    if (request.sunlight) document["dark_below"] = request.dark_below_deg;
}

std::string RadioTextNote(const RadioRequest& request) {
    std::string t;
    if (request.doppler) {
        // Up to ten significant digits without trailing zeros: 437.8e6 shows as 437800000. From
        // 1e10 on the form changes to an exponent.
        char carrier[64];
        std::snprintf(carrier, sizeof carrier, "%.10g", request.frequency_hz);
        t += std::string("Carrier ") + carrier + " Hz, Doppler shift positive while the satellite approaches";
    }
    // Starts a sentence or continues the carrier's, depending on whether Doppler was asked for.
    // The sub-satellite point adds nothing, so asking for it alone gives an empty note.
    if (request.sunlight)
        t += std::string(t.empty() ? "Dark" : "; dark") + " site: the Sun below " +
             Fixed(request.dark_below_deg, 1) + " deg";
    return t.empty() ? t : t + "\n";
}

// The widths must match the forms in RadioTextCells: 14 for Doppler, 24 + 11 + 10 for the
// sub-satellite point, 8 + 15 + 6 for sunlight.
std::string RadioTextTitles(const RadioRequest& request) {
    std::string t;
    if (request.doppler) t += "       Doppler";
    if (request.subpoint) t += "  Sub-satellite latitude  longitude    height";
    if (request.sunlight) t += "  Sunlit  Sun elevation  Dark";
    return t;
}

std::string RadioTextUnits(const RadioRequest& request) {
    std::string t;
    if (request.doppler) t += "            Hz";
    if (request.subpoint) t += "                     deg        deg        km";
    // Ends under the elevation, since the yes/no columns have no unit; this leaves no trailing
    // blanks.
    if (request.sunlight) t += "                    deg";
    return t;
}

// Takes a reference, unlike the CSV and JSON functions, so the caller must have a view and deal
// with a missing one itself.
std::string RadioTextCells(const RadioRequest& request, const RadioView& v) {
    std::string t;
    if (request.doppler) t += Cell("  %12.1f", v.doppler_hz);
    if (request.subpoint)
        t += Cell("  %22.4f", v.subpoint_latitude) + Cell("  %9.4f", v.subpoint_longitude) +
             Cell("  %8.1f", v.subpoint_height);
    // The first yes or no is padded to eight columns to hold the elevation in place. The last one
    // is not padded, so the row length varies by one.
    if (request.sunlight)
        t += std::string(v.sunlit ? "  yes   " : "  no    ") + Cell("  %13.2f", v.sun_elevation) +
             (v.site_dark ? "  yes" : "  no");
    return t;
}
