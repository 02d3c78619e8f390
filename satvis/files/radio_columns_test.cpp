// The radio columns: every combination of groups keeps its text columns
// aligned under their titles and its CSV cells under their names.
#include "files/radio_columns.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(RadioColumns, EveryCombinationLinesUp) {
    // Wide values that test the columns: the longitude prints as -179.9877, which fills all nine
    // places of its field.
    RadioView view{};
    view.doppler_hz = -12345.6789;
    view.subpoint_latitude = -81.123456789;
    view.subpoint_longitude = -179.987654321;
    view.subpoint_height = 35786.123456;
    view.sunlit = true;
    view.sun_elevation = -89.98765;
    view.site_dark = true;
    // Each bit switches one group, so 0 to 7 covers all eight combinations, including none at all.
    for (int groups = 0; groups < 8; ++groups) {
        RadioRequest r;
        r.doppler = groups & 1;
        r.frequency_hz = 437.8e6;
        r.subpoint = groups & 2;
        r.sunlight = groups & 4;
        const std::string titles = RadioTextTitles(r), units = RadioTextUnits(r);
        // The last column, "Dark", is left-aligned and not padded: "yes" is
        // one shorter than its title.
        EXPECT_EQ(RadioTextCells(r, view).size() + (r.sunlight ? 1 : 0), titles.size()) << groups;
        // Only an upper limit, because with sunlight the units stop six columns before the end of
        // the titles.
        EXPECT_LE(units.size(), titles.size()) << groups;
        // The guard is needed because back() on an empty string is undefined; the units are empty
        // when no group is chosen.
        if (!units.empty()) {
            EXPECT_NE(units.back(), ' ') << groups;
        }
        const std::string names = RadioCsvNames(r, "entry_");
        const auto commas = [](const std::string& s) { return std::count(s.begin(), s.end(), ','); };
        // Every name and cell brings its own leading comma, so the number of commas is the number
        // of columns.
        EXPECT_EQ(commas(names), commas(RadioCsvCells(r, &view))) << groups;
        EXPECT_EQ(commas(names), commas(RadioCsvCells(r, nullptr))) << groups;
        EXPECT_EQ(RadioAsked(r), groups != 0);
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        RadioJsonFields(r, "exit_", nullptr, item);
        // There is one JSON field for each CSV column, even where the names differ, so the comma
        // count serves here too.
        EXPECT_EQ(static_cast<long>(item.size()), commas(names)) << groups;
        for (const auto& [key, value] : item.items()) {
            EXPECT_TRUE(value.is_null()) << key;
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(key.rfind("exit_", 0), 0u) << key;
        }
    }
}

TEST(RadioColumns, CsvCellsOfOneRow) {
    RadioRequest r;
    r.doppler = true;
    r.frequency_hz = 1.0e9;
    r.subpoint = true;
    r.sunlight = true;
    RadioView v{};
    v.doppler_hz = 1234.5678;
    v.subpoint_latitude = 51.5;
    v.subpoint_longitude = -0.125;
    v.subpoint_height = 780.0;
    v.sunlit = false;
    // Just past the fourth decimal, so the cell must read -6.0000.
    v.sun_elevation = -6.00004;
    v.site_dark = true;
    EXPECT_EQ(RadioCsvNames(r, ""),
              ",doppler_hz,subpoint_latitude_deg,subpoint_longitude_deg,subpoint_height_km,sunlit,"
              "sun_elevation_deg,site_dark");
    EXPECT_EQ(RadioCsvCells(r, &v), ",1234.568,51.500000,-0.125000,780.000000,0,-6.0000,1");
    // Seven bare commas: one Doppler column, three for the point and three for sunlight.
    EXPECT_EQ(RadioCsvCells(r, nullptr), ",,,,,,,");
}
