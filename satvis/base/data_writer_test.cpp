// The number text of CSV and JSON, and the rows of the data formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "base/data_writer.h"

namespace {

TEST(FloatText, ShortestTextThatReadsBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* text;
    };
    // Where plain and exponent notation differ in length, the shorter one is expected, and plain
    // wins a tie: 0.0001234 and 1.234e-04 both take nine characters. The smallest subnormal is
    // about 1.4e-45, yet one digit is enough, since 1e-45 already reads back as it.
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {0.1f, "0.1"},
        {12400.0f, "12400"},
        {10633.206f, "10633.206"},
        {1.0f / 3.0f, "0.33333334"},
        {-2.25f, "-2.25"},
        {16777216.0f, "16777216"},
        {123456792.0f, "123456792"},
        {1.5e10f, "1.5e+10"},
        {0.0001234f, "0.0001234"},
        {1.0e-7f, "1e-07"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {NAN, "nan"},
        {-INFINITY, "-inf"},
    };
    for (const Case& c : cases) {
        char text[32];
        const int length = FloatText(c.value, text);
        // Compared as text, because NaN equals nothing and -0 equals 0 as numbers.
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.text)));
    }
    // Any float reads back exactly, in at most 9 significant digits.
    std::mt19937 random(12);
    for (int k = 0; k < 200000; ++k) {
        // One draw gives the 32 bits of a float, so subnormals and huge values turn up as well as
        // ordinary ones.
        const uint32_t bits = random();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // A NaN would fail the equality below even when written correctly; the table above covers
        // the values that are not finite.
        if (!std::isfinite(value)) continue;
        char text[32];
        FloatText(value, text);
        ASSERT_EQ(std::strtof(text, nullptr), value) << text;
    }
}

// The rows of one table through a pipe.
std::string Rows(DataFormat format, AzimuthConvention azimuth, int table) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // The writer gets the pipe's write end, with no rows, no error and an empty buffer to start
    // from.
    TableData data{format, azimuth, table, 0, DataFile{fds[1], 0, ""}};
    EXPECT_TRUE(TableDataBegin(data));
    // The same numbers serve every table, whatever its columns mean; a table with one value column
    // uses only the first.
    const float seen[3] = {90.0f, 45.5f, 0.0f}, none[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(TableDataRow(data, 10.0f, true, seen));
    EXPECT_TRUE(TableDataRow(data, 20.0f, false, none));
    // Must come before the write end is closed, as it writes out what is still buffered. The few
    // rows fit in the pipe, so writing ends before reading starts; output beyond the pipe's
    // capacity would block here.
    EXPECT_TRUE(TableDataEnd(data));
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    // read() returns 0 only once no write end is open, so the close above is what ends this loop.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(fds[0]);
    return text;
}

TEST(TableData, RowsOutOfViewKeepTheirTimeAndTheAzimuthTurnsOnRequest) {
    EXPECT_EQ(Rows(DataFormat::Csv, AzimuthConvention::NorthWest, 3),
              "time_s,azimuth_deg_nw,elevation_deg,visible\n10,90,45.5,1\n20,,,0\n");
    EXPECT_EQ(Rows(DataFormat::Csv, AzimuthConvention::NorthWest, 4),
              "time_s,azimuth_rate_deg_s_nw,elevation_rate_deg_s,visible\n10,90,45.5,1\n20,,,0\n");
    // 90 degrees towards west is 360 - 90 = 270 clockwise from north.
    EXPECT_EQ(Rows(DataFormat::Csv, AzimuthConvention::NorthEast, 3),
              "time_s,azimuth_deg,elevation_deg,visible\n10,270,45.5,1\n20,,,0\n");
    EXPECT_EQ(Rows(DataFormat::Csv, AzimuthConvention::NorthEast, 4),
              "time_s,azimuth_rate_deg_s,elevation_rate_deg_s,visible\n10,-90,45.5,1\n20,,,0\n");
    // No azimuth column here, so the convention leaves the 90 alone.
    EXPECT_EQ(Rows(DataFormat::Csv, AzimuthConvention::NorthEast, 5),
              "time_s,range_difference_km,visible\n10,90,1\n20,,0\n");
    // The ordered type keeps the keys in document order, which the dumps below compare; the
    // default type would sort them.
    const auto document = nlohmann::ordered_json::parse(
        Rows(DataFormat::Json, AzimuthConvention::NorthWest, 2));
    EXPECT_EQ(document["table"], "range");
    EXPECT_EQ(document["columns"].size(), 5u);
    ASSERT_EQ(document["rows"].size(), 2u);
    // The 10.0 shows that the document holds floats with a decimal point: a bare 10 would parse as
    // an integer and dump as 10.
    EXPECT_EQ(document["rows"][0].dump(),
              R"({"time_s":10.0,"eccentric_anomaly_rad":90.0,"range_km":45.5,"range_rate_km_s":0.0,"visible":1})");
    EXPECT_EQ(document["rows"][1].dump(),
              R"({"time_s":20.0,"eccentric_anomaly_rad":null,"range_km":null,"range_rate_km_s":null,"visible":0})");
}

// The JSON keys stay as they are under either convention: the document's
// "azimuth" field names it.
TEST(TableData, JsonNamesTheConventionAndKeepsItsKeys) {
    for (const AzimuthConvention azimuth : {AzimuthConvention::NorthWest, AzimuthConvention::NorthEast}) {
        const auto document = nlohmann::ordered_json::parse(Rows(DataFormat::Json, azimuth, 3));
        EXPECT_EQ(document["azimuth"], azimuth == AzimuthConvention::NorthWest ? "north-west" : "north-east");
        // Column 0 is the time; the CSV suffix must not appear here.
        EXPECT_EQ(document["columns"][1], "azimuth_deg");
        EXPECT_TRUE(document["rows"][0].contains("azimuth_deg"));
    }
}

TEST(AzimuthHeader, NorthWestMarksEveryAzimuthColumn) {
    struct Case {
        const char* header;
        AzimuthConvention azimuth;
        const char* expected;
    };
    // The suffix follows the whole name, unit included, also in the last column, which has no
    // comma after it. Empty names and an empty header pass through unchanged.
    const Case cases[] = {
        {"time,azimuth_deg,elevation_deg", AzimuthConvention::NorthWest, "time,azimuth_deg_nw,elevation_deg"},
        {"time,azimuth_deg,elevation_deg", AzimuthConvention::NorthEast, "time,azimuth_deg,elevation_deg"},
        {"number,entry_azimuth,culmination_azimuth_deg,exit_azimuth", AzimuthConvention::NorthWest,
         "number,entry_azimuth_nw,culmination_azimuth_deg_nw,exit_azimuth_nw"},
        {"azimuth", AzimuthConvention::NorthWest, "azimuth_nw"},
        {"a,,b", AzimuthConvention::NorthWest, "a,,b"},
        {"", AzimuthConvention::NorthWest, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AzimuthHeader(c.header, c.azimuth), c.expected) << c.header;
}

}  // namespace
