// Sites by name and from a file, the schedule's order, and CSV fields.
#include "files/schedule_writer.h"
#include "files/sites_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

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
    EXPECT_FALSE(ReadSitesFile("/dev/zero", none, error));
    EXPECT_EQ(error, "/dev/zero: not a regular file");
}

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

}  // namespace
