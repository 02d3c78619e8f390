/*
 * Checks the orbit file reader by writing small files to /tmp and reading them back. A test takes
 * the valid text from Layout, may replace a line, joins the lines into bytes, stores them in a
 * TempFile and passes its path to Read. The results are compared exactly, without a tolerance,
 * because values must arrive as the nearest float. Failures are judged by the text of the report,
 * which must name the file and the place.
 */
#include "base/orbit_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// 55 lines: every value line carries a distinct value, every other line
// free text.
std::vector<std::string> Layout() {
    // One slot more than the 55 lines, so that the index is the line number; slot 0 stays empty
    // and Join skips it.
    std::vector<std::string> lines(56);
    // The first item of this filler is "free", which is no number. A reader that is off by a line
    // therefore fails here instead of picking up the 1.5.
    for (int k = 1; k <= 55; ++k) lines[k] = "free text " + std::to_string(k) + " 1.5 x";
    const std::pair<int, const char*> values[] = {
        {4, "90"},         {6, "45.0"},      {8, "51.6  inclination, degrees"},
        {10, "0.001"},     {12, "-100"},     {14, "6.771E3"},
        {18, "30"},        {20, "-60"},      {22, "6.4D3"},
        {24, "0.0025"},    {28, "180"},      {30, "10"},
        {32, "1.5"},       {36, "0"},        {38, "600"},
        {40, "60"},        {44, "1e2"},      {46, "8.64d+04"},
        {48, "30"},        {50, "5"},        {53, "0.1"},
        {55, "5"}};
    for (const auto& v : values) lines[static_cast<std::size_t>(v.first)] = v.second;
    return lines;
}

// Holds the text on disk for as long as the object lives, so it must outlive the Read that uses
// its path.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& content) {
        // mkstemp replaces the X's in place, which needs a writable array, and path can be taken
        // only after the call.
        char name[] = "/tmp/orbit_file_test_XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        const ssize_t written = ::write(fd, content.data(), content.size());
        EXPECT_EQ(written, static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    ~TempFile() { std::remove(path.c_str()); }
};

std::string Join(const std::vector<std::string>& lines, int last, const char* end = "\r\n") {
    std::string s;
    for (int k = 1; k <= last; ++k) s += lines[static_cast<std::size_t>(k)] + end;
    return s;
}

// The error buffer must have exactly ORBIT_ERROR_SIZE bytes, since ReadOrbitFile takes a reference
// to an array of that size.
struct Records {
    OrbitElements orbit;
    AntennaSite site;
    AntennaPair pair;
    RunSettings settings;
    char error[ORBIT_ERROR_SIZE];
};

// The records are copied out even after a failure, so a caller must look at the result first.
// Fields that were not reached are then zero from the initialisation of read.
bool Read(const std::string& path, Records& r) {
    OrbitRecords read{};
    const bool ok = ReadOrbitFile(path.c_str(), read, r.error);
    r.orbit = read.orbit;
    r.site = read.site;
    r.pair = read.pair;
    r.settings = read.settings;
    return ok;
}

TEST(OrbitFile, ReadsEveryValueFromItsLine) {
    const TempFile file(Join(Layout(), 55));
    Records r;
    ASSERT_TRUE(Read(file.path, r)) << r.error;
    EXPECT_EQ(r.orbit.node_longitude, 1.5707964f);  // 90 degrees
    EXPECT_EQ(r.orbit.perigee_argument, DegToRad(45.0f));
    EXPECT_EQ(r.orbit.inclination, DegToRad(51.6f));
    EXPECT_EQ(r.orbit.eccentricity, 0.001f);
    EXPECT_EQ(r.orbit.perigee_time, -100.0f);
    EXPECT_EQ(r.orbit.semi_major_axis, 6771.0f);
    EXPECT_EQ(r.site.latitude, DegToRad(30.0f));
    EXPECT_EQ(r.site.longitude, DegToRad(-60.0f));
    EXPECT_EQ(r.site.radius, 6400.0f);
    // The antenna pair has no latitude or longitude line of its own; both repeat the site's
    // values.
    EXPECT_EQ(r.pair.latitude, r.site.latitude);
    EXPECT_EQ(r.pair.longitude, r.site.longitude);
    EXPECT_EQ(r.pair.vertical_tilt, 0.0025f);  // radians in the file, not converted
    EXPECT_EQ(r.pair.baseline_azimuth, DegToRad(180.0f));
    EXPECT_EQ(r.pair.baseline_elevation, DegToRad(10.0f));
    EXPECT_EQ(r.pair.baseline_length, 1.5f);
    EXPECT_EQ(r.settings.table_start, 0.0f);
    EXPECT_EQ(r.settings.table_end, 600.0f);
    EXPECT_EQ(r.settings.table_step, 60.0f);
    EXPECT_EQ(r.settings.zone_start, 100.0f);
    // Written as 8.64d+04 in the file, so this also covers a lower-case d with a signed exponent.
    EXPECT_EQ(r.settings.zone_end, 86400.0f);
    EXPECT_EQ(r.settings.zone_step, 30.0f);
    EXPECT_EQ(r.settings.probe_step, 5.0f);
    EXPECT_EQ(r.settings.zone_tolerance, 0.1f);
    EXPECT_EQ(r.settings.min_elevation, DegToRad(5.0f));
}

TEST(OrbitFile, ValueLineForms) {
    struct Case {
        const char* line;
        float value;
    };
    // 16777217 is 2^24 + 1, halfway between two floats, and rounds to the even one, 16777216.
    // 1e-50 is below the smallest float and is accepted as 0, while a number that is too large is
    // refused.
    const Case cases[] = {
        {"51.6  inclination", 51.6f}, {"  \t 6.4E3", 6400.0f}, {"6.4D3", 6400.0f},
        {"6.4d3,km", 6400.0f},        {"+.5", 0.5f},           {"-7.", -7.0f},
        {"16777217", 16777216.0f},    {"1e-50", 0.0f},         {"2.5\tx", 2.5f},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Layout();
        lines[10] = c.line;
        // A lone LF ends lines as well as CR LF.
        const TempFile file(Join(lines, 55, "\n"));
        Records r;
        ASSERT_TRUE(Read(file.path, r)) << c.line << ": " << r.error;
        EXPECT_EQ(r.orbit.eccentricity, c.value) << c.line;
    }
}

TEST(OrbitFile, LongerFilesAndLastLineWithoutLineEnd) {
    std::vector<std::string> lines = Layout();
    const TempFile longer(Join(lines, 55) + "more\r\nand more\r\n");
    Records r;
    EXPECT_TRUE(Read(longer.path, r)) << r.error;
    // The last byte of this file is the 5 of "7.5": the end of the file has to end the item as a
    // line end would.
    std::string exact = Join(lines, 54) + "7.5";
    const TempFile no_end(exact);
    ASSERT_TRUE(Read(no_end.path, r)) << r.error;
    EXPECT_EQ(r.settings.min_elevation, DegToRad(7.5f));
}

TEST(OrbitFile, FailuresNameTheFileAndTheLine) {
    struct Case {
        int line;
        const char* text;  // nullptr: the file ends before this line
        const char* report;
    };
    const Case cases[] = {
        {10, "1.2.3", ", line 10: \"1.2.3\" is not a number"},
        {4, "abc 12", ", line 4: \"abc\" is not a number"},
        {22, "   ", ", line 22: no value on this line"},
        {24, "", ", line 24: no value on this line"},
        {55, "1e", ", line 55: \"1e\" is not a number"},
        {40, "1e39", ", line 40: \"1e39\" is beyond the range of a single-precision number"},
        {36, "inf", ", line 36: \"inf\" is not a number"},
        {38, "0x10", ", line 38: \"0x10\" is not a number"},
        {48, nullptr, nullptr},  // an item too long to keep, see below
        {31, nullptr, ": the file ends before line 31"},
        {55, nullptr, ": the file ends before line 55"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Layout();
        std::string content;
        if (c.report == nullptr) {
            // 2001 characters cannot fit in the 400-byte report, so just the start of the quoted
            // item is looked for below.
            lines[static_cast<std::size_t>(c.line)] = std::string(2000, '0') + "1";
            content = Join(lines, 55);
        } else if (c.text != nullptr) {
            lines[static_cast<std::size_t>(c.line)] = c.text;
            content = Join(lines, 55);
        } else {
            content = Join(lines, c.line - 1);
        }
        const TempFile file(content);
        Records r;
        EXPECT_FALSE(Read(file.path, r));
        // The report has to begin with the path as it was given.
        EXPECT_EQ(std::string(r.error).substr(0, file.path.size()), file.path);
        const std::string report =
            c.report != nullptr ? c.report : ", line " + std::to_string(c.line) + ": \"000";
        EXPECT_NE(std::string(r.error).find(report), std::string::npos) << r.error << " / " << report;
    }
}

TEST(OrbitFile, MissingFile) {
    Records r;
    EXPECT_FALSE(Read("/nonexistent/orbita.dat", r));
    // No line was reached, so the report has the system's reason and no line number.
    EXPECT_STREQ(r.error, "/nonexistent/orbita.dat: No such file or directory");
}

TEST(OrbitFile, DegreesAndBack) {
    // Half of SINGLE_PI is exact in a float, so equality can be asked for here and on the way
    // back.
    EXPECT_EQ(DegToRad(90.0f), 1.5707964f);
    EXPECT_EQ(DegToRad(180.0f), SINGLE_PI);
    EXPECT_EQ(RadToDeg(SINGLE_PI), 180.0f);
    EXPECT_EQ(RadToDeg(1.5707964f), 90.0f);
}

}  // namespace
