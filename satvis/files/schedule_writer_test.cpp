// Sites by name and from a file, the schedule's order, and CSV fields.
#include "files/schedule_writer.h"
#include "files/sites_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tracking/tle_file.h"

namespace {

// Binary mode lets the \r\n and control bytes of the test texts reach the disk unchanged. The
// stream is a temporary that dies at the end of its statement, so the file is flushed and closed
// before the path is returned.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(Sites, NamedAndUnnamedSiteTexts) {
    ScheduleSite site;
    std::string error;
    ASSERT_TRUE(ParseNamedSite("Delft=52,4.5,10", site, error)) << error;
    EXPECT_EQ(site.name, "Delft");
    EXPECT_DOUBLE_EQ(site.site.latitude, 52.0);
    ASSERT_TRUE(ParseNamedSite("-33.9,151.2,50", site, error)) << error;
    EXPECT_EQ(site.name, "-33.9,151.2,50");
    EXPECT_DOUBLE_EQ(site.site.height, 50.0);
    // Here the name passes and the latitude fails, so the message is ParseSite's own; the next
    // case fails on its name, which puts the whole quoted text in front of the reason.
    EXPECT_FALSE(ParseNamedSite("Delft=95,4.5,10", site, error));
    EXPECT_EQ(error, "latitude 95 is outside -90 .. 90 degrees");
    EXPECT_FALSE(ParseNamedSite("=52,4.5,10", site, error));
    EXPECT_EQ(error, "'=52,4.5,10': a site name has 1 to 40 characters");
}

TEST(Sites, TheSitesFileAndItsFaults) {
    const std::string path =
        WriteFile("sites.txt", "# name, latitude, longitude, height\r\nDelft, 52, 4.5, 10\r\n\r\nSydney,-33.9,151.2,50\n");
    std::vector<ScheduleSite> sites;
    std::string error;
    ASSERT_TRUE(ReadSitesFile(path, sites, error)) << error;
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].name, "Delft");
    EXPECT_DOUBLE_EQ(sites[0].site.longitude, 4.5);
    EXPECT_EQ(sites[1].name, "Sydney");
    EXPECT_TRUE(CheckSites(sites, error));
    // Reading does not compare names, so a repeated site shows up only in CheckSites.
    sites.push_back(sites[0]);
    EXPECT_FALSE(CheckSites(sites, error));
    EXPECT_EQ(error, "two sites are named 'Delft'");
    const struct {
        std::string text;
        std::string message;  // after the path
    } faults[] = {
        {"", ": no site in the file"},
        {"# nothing\n", ": no site in the file"},
        {"Delft\n", ", line 1: not NAME,LAT,LON,HEIGHT_M"},
        {"\nDelft,52,4.5\n", ", line 2: '52,4.5' is not LAT,LON,HEIGHT_M (degrees, degrees east, metres)"},
        {"Delft,52,4.5,1e9\n", ", line 1: height 1e9 is outside -1000 .. 100000 m"},
        {",52,4.5,10\n", ", line 1: a site name has 1 to 40 characters"},
        {"Del\x1b" "ft,52,4.5,10\n", ", line 1: a site name holds no comma, '=' or control character"},
    };
    for (const auto& f : faults) {
        const std::string bad = WriteFile("bad-sites.txt", f.text);
        std::vector<ScheduleSite> none;
        EXPECT_FALSE(ReadSitesFile(bad, none, error)) << f.text;
        EXPECT_EQ(error, bad + f.message);
    }
    std::vector<ScheduleSite> none;
    // This device yields zero bytes without end, so it has to be refused for its kind and not by
    // its contents.
    EXPECT_FALSE(ReadSitesFile("/dev/zero", none, error));
    EXPECT_EQ(error, "/dev/zero: not a regular file");
}

// The rise is stored even when entry is false, so that a sort which read it without looking at
// known would give the wrong order. p{} zeroes the fields not set here.
SchedulePass At(std::size_t satellite, std::size_t site, bool entry, double rise, int number) {
    SchedulePass p{};
    p.satellite = satellite;
    p.site = site;
    p.pass.number = number;
    p.pass.entry.known = entry;
    p.pass.entry.look.time = rise;
    return p;
}

TEST(Schedule, SortedByRiseThenSatelliteThenSiteAndNumberedAgain) {
    std::vector<SchedulePass> passes = {At(1, 0, true, 500.0, 1), At(0, 1, true, 500.0, 1),
                                        At(0, 0, true, 500.0, 2), At(2, 0, false, 77.0, 1),
                                        At(0, 0, true, 100.0, 1)};
    SortSchedule(passes);
    // Satellite 2 has no known entry, so its pass counts from 0 and not 77, and leads. Then come
    // the rise at 100 and the three at 500, as (0,0), (0,1), (1,0). The old numbers give way to 1
    // to 5.
    const struct {
        std::size_t satellite, site;
    } want[] = {{2, 0}, {0, 0}, {0, 0}, {0, 1}, {1, 0}};
    ASSERT_EQ(passes.size(), std::size(want));
    for (std::size_t k = 0; k < passes.size(); ++k) {
        EXPECT_EQ(passes[k].satellite, want[k].satellite) << k;
        EXPECT_EQ(passes[k].site, want[k].site) << k;
        EXPECT_EQ(passes[k].pass.number, static_cast<int>(k + 1));
    }
    // A pass already in view at the window's start starts the schedule.
    EXPECT_EQ(PassStart(passes[0].pass), 0.0);
}

TEST(Schedule, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
    EXPECT_EQ(CsvField("CBERS 2"), "CBERS 2");
    EXPECT_EQ(CsvField("52,4.5,10"), "\"52,4.5,10\"");
    EXPECT_EQ(CsvField("SL-14 \"DEB\""), "\"SL-14 \"\"DEB\"\"\"");
    EXPECT_EQ(CsvField(""), "");
}

// The rows' and passes' times of every form are the calendar texts of their
// instants to the millisecond, also where the window's labels cannot take
// the quick form (a window across a leap second, a start off the
// millisecond) and at times a hair either side of half-milliseconds.
TEST(Schedule, TimesOfEveryFormAreTheCalendarTexts) {
    TleRecord record;
    std::string error;
    ASSERT_TRUE(ParseTle({"set", 1, "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
                          "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"},
                         TleReadOptions{}, record, error))
        << error;
    std::vector<TleSatellite> satellites(2);
    ASSERT_EQ(TleSatelliteInit(record, satellites[0]), Sgp4Error::None);
    satellites[1] = satellites[0];
    const std::vector<ScheduleSite> sites = {{"A", GroundSite{52.0, 4.5, 10.0, {}, {}, {}, {}}},
                                             {"B,2", GroundSite{-20.0, 30.0, 0.0, {}, {}, {}, {}}}};
    // A plain start; one whose 120 s window takes in the leap second at the end of 2016; one 0.4
    // ms off a millisecond; and one a millisecond before the year 2000.
    const char* starts[] = {"2026-06-26T00:00:00Z", "2016-12-31T23:59:30Z", "2026-06-26T00:00:00.0004Z",
                            "1999-12-31T23:59:59.999Z"};
    for (const char* start : starts) {
        TimePoint from{};
        ASSERT_TRUE(ParseUtc(start, from, error)) << error;
        const double span = 120.0;
        const ScheduleHeader h{&satellites, &sites, from, AddSeconds(from, span), 0.0,
                               AzimuthConvention::NorthEast, 0.25};
        std::vector<ScheduleRow> rows;
        std::vector<SchedulePass> passes;
        std::vector<std::string> want;
        // Fixed and set anew for each start, so runs repeat exactly and the four starts share the
        // same offsets. The unsigned product below wraps on overflow, which the language defines.
        unsigned long long seed = 7;
        for (int n = 0; n < 400; ++n) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 53 bits fit a double exactly; divided by 2^53 they give a fraction from 0 to
            // just under 1, stretched here over the window.
            double t = static_cast<double>(seed >> 11) / 9007199254740992.0 * span;
            // n % 6 is 1 or 4 here, so t lands 0.4 microseconds below or 0.2 above a
            // half-millisecond: a drawn 12.3456 becomes 12.3454996 for n = 7 and 12.3455002 for n
            // = 4.
            if (n % 3 == 1) t = std::floor(t * 1000.0) / 1000.0 + 0.0005 + (n % 6 - 3) * 2e-7;
            // Tries both ends of the window. These two lines must follow the one above, which also
            // applies to n = 1.
            if (n == 0) t = 0.0;
            if (n == 1) t = span;
            TrackRow row{};
            row.time = t;
            row.look.elevation = 10.0;
            // Four successive rows go through all pairs of satellite and site. The times are in no
            // order and the checks match by index, so the writers must keep the order given.
            rows.push_back(ScheduleRow{static_cast<std::size_t>(n % 2), static_cast<std::size_t>(n / 2 % 2), row});
            SchedulePass p{};
            p.pass.number = n + 1;
            p.pass.entry = p.pass.culmination = p.pass.exit = PassEvent{true, {}};
            p.pass.entry.look.time = p.pass.culmination.look.time = p.pass.exit.look.time = t;
            passes.push_back(p);
            want.push_back(FormatUtc(AddSeconds(from, t), 3));
        }
        std::istringstream csv(ScheduleTrackText(h, rows, DataFormat::Csv));
        std::string line;
        std::getline(csv, line);  // the header
        for (std::size_t k = 0; k < want.size(); ++k) {
            ASSERT_TRUE(std::getline(csv, line));
            EXPECT_EQ(line.substr(0, line.find(',')), want[k]) << start << " row " << k;
        }
        const auto json = nlohmann::json::parse(ScheduleTrackText(h, rows, DataFormat::Json));
        for (std::size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(json["rows"][k]["time"], want[k]) << start << " row " << k;
        std::istringstream text(ScheduleTrackText(h, rows, DataFormat::Text));
        std::size_t k = 0;
        // Heading lines are passed over: a row must begin with the wanted century, have T at index
        // 10 and be longer than the 24 characters of a millisecond time. k moves on only for such
        // a row, so its final count shows whether one was missed.
        while (std::getline(text, line) && k < want.size())
            if (line.compare(0, 2, want[k].substr(0, 2)) == 0 && line.size() > 24 && line[10] == 'T') {
                EXPECT_EQ(line.substr(0, 24), want[k]) << start << " row " << k;
                ++k;
            }
        EXPECT_EQ(k, want.size()) << start;
        const auto pass_json = nlohmann::json::parse(SchedulePassText(h, passes, DataFormat::Json));
        for (std::size_t j = 0; j < want.size(); ++j)
            for (const char* field : {"entry_time", "culmination_time", "exit_time"})
                EXPECT_EQ(pass_json["passes"][j][field], want[j]) << start << " pass " << j << " " << field;
        std::istringstream pass_csv(SchedulePassText(h, passes, DataFormat::Csv));
        std::getline(pass_csv, line);
        for (std::size_t j = 0; j < want.size(); ++j) {
            ASSERT_TRUE(std::getline(pass_csv, line));
            std::vector<std::string> cells;
            // Cutting at every comma ignores quoting, which is enough because the time columns,
            // cells 1, 3 and 7, come before the names.
            std::istringstream cut(line);
            for (std::string cell; std::getline(cut, cell, ',');) cells.push_back(cell);
            ASSERT_GT(cells.size(), 7u);
            EXPECT_EQ(cells[1], want[j]) << start << " pass " << j;
            EXPECT_EQ(cells[3], want[j]) << start << " pass " << j;
            EXPECT_EQ(cells[7], want[j]) << start << " pass " << j;
        }
    }
}

}  // namespace
