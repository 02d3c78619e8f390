// The gnuplot script of a pass picture: the time axis never shows one label
// twice, the elevation axis fits the pass, the sky track has time marks and
// the title the rise and set times.
#include "files/pass_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "tracking/tle_file.h"
#include "tracking/utc_time.h"

namespace {

// The value of a line "KEY<value>" of the script, up to the end of the line
// or of the setting (";").
std::string After(const std::string& script, const std::string& key) {
    const std::size_t at = script.find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size();
    return script.substr(from, script.find_first_of(";\n", from) - from);
}

struct Picture {
    TleSatellite satellite;
    GroundSite site;
    Sgp4Error error = Sgp4Error::None;
    TlePropagator propagator{};
    SatelliteSource source;
};

// A pass of CBERS 2 from 2006-06-26T09:20:00Z lasting span seconds, its top
// at elevation top_deg, seen above 5 deg.
std::string Script(Picture& p, double span, double top_deg, bool with_entry = true) {
    TleRecord rec;
    std::string error;
    EXPECT_TRUE(ParseTle({"set", 1, "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
                          "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"},
                         TleReadOptions{}, rec, error));
    EXPECT_EQ(TleSatelliteInit(rec, p.satellite), Sgp4Error::None);
    MakeSite(52.0, 4.5, 10.0, p.site);
    TimePoint origin{};
    EXPECT_TRUE(ParseUtc("2006-06-26T09:20:00Z", origin, error));
    p.propagator = TlePropagatorFor(p.satellite);
    p.source = TleSource(p.propagator, p.site, origin, 5.0, p.error);
    Pass pass{};
    pass.number = 3;
    pass.entry = PassEvent{with_entry, LookAngleResult{0.0, 30.0, 5.0, 2000.0, true}};
    pass.culmination = PassEvent{true, LookAngleResult{span / 2, 90.0, top_deg, 900.0, true}};
    pass.exit = PassEvent{true, LookAngleResult{span, 150.0, 5.0, 2000.0, true}};
    pass.duration = span;
    const PassPlot plot{&p.source, &pass, 0.0, span, false};
    return PassPlotScript(plot);
}

TEST(PassPlot, TheTimeAxisNeverRepeatsALabel) {
    for (const double span : {11.0, 40.0, 75.0, 300.0, 659.0, 3600.0, 11.0 * 3600.0, 2.5 * 86400.0}) {
        Picture p;
        const std::string s = Script(p, span, 40.0);
        const std::string format = After(s, "set format x '");
        const double step = std::stod(After(s, "set xtics "));
        double lo = 0.0, hi = 0.0;
        ASSERT_EQ(std::sscanf(After(s, "set xrange [").c_str(), "%lf:%lf", &lo, &hi), 2) << s;
        std::set<std::string> labels;
        int ticks = 0;
        for (double u = std::ceil(lo / step) * step; u <= hi; u += step, ++ticks) {
            const std::time_t t = static_cast<std::time_t>(u);
            std::tm parts{};
            gmtime_r(&t, &parts);
            char text[64];
            std::strftime(text, sizeof text, format.substr(0, format.size() - 1).c_str(), &parts);
            EXPECT_TRUE(labels.insert(text).second) << span << " s: label " << text << " twice";
        }
        EXPECT_GE(ticks, 1) << span;
        EXPECT_LE(ticks, 9) << span;
    }
}

// The pictures are of the real pass of 09:20:15 to 09:31:14 (highest
// 25.6 deg): all of it, and its first 40 s (below 10 deg).
TEST(PassPlot, TheElevationAxisFitsThePass) {
    struct Case {
        double span, top;
        const char* range;
    };
    const Case cases[] = {{660.0, 25.6, "0:30"}, {40.0, 6.0, "0:10"}};
    for (const Case& c : cases) {
        Picture p;
        const std::string s = Script(p, c.span, c.top);
        EXPECT_EQ(After(s, "set yrange ["), std::string(c.range) + "]") << c.span;
    }
}

TEST(PassPlot, TheTitleGivesRiseAndSetAndTheSkyTrackItsTimes) {
    Picture p;
    const std::string s = Script(p, 660.0, 25.6);
    EXPECT_NE(s.find("title \"Pass 3: 2006-06-26, rise 09:20:00, highest 25.6° at 09:25:30, set 09:31:00 UTC\""),
              std::string::npos)
        << s.substr(0, 200);
    const std::size_t times = s.find("$times << EOD\n");
    ASSERT_NE(times, std::string::npos);
    const std::string block = s.substr(times, s.find("\nEOD\n", times) - times);
    for (const char* mark : {"\"09:22\"", "\"09:24\"", "\"09:26\"", "\"09:28\"", "\"09:30\""})
        EXPECT_NE(block.find(mark), std::string::npos) << mark << " in " << block;
    // A pass already in view at the window's start has no rise in the title.
    Picture q;
    const std::string cut = Script(q, 660.0, 25.6, false);
    EXPECT_NE(cut.find("title \"Pass 3: 2006-06-26, highest 25.6° at 09:25:30, set 09:31:00 UTC\""),
              std::string::npos);
}

// A grazing pass of 27 s seen above 62.76 deg: its track on the sky plot is
// a few units long. Its time marks must not pile up, nor its rise label sit
// on the elevation axis's tick labels.
TEST(PassPlot, AShortGrazingPassKeepsItsMarksApartAndItsLabelsClear) {
    TleRecord rec;
    std::string error;
    ASSERT_TRUE(ParseTle({"set", 1, "1 16764U 01814B   01290.62197708  .00001663  00000-0  15540-4 0  3315",
                          "2 16764  51.6000 250.4755 0104884 313.1111 132.6684 11.94214921563044"},
                         TleReadOptions{}, rec, error))
        << error;
    Picture p;
    ASSERT_EQ(TleSatelliteInit(rec, p.satellite), Sgp4Error::None);
    MakeSite(28.20966, 24.06968, 359.2, p.site);
    TimePoint origin{};
    ASSERT_TRUE(ParseUtc("2001-10-16T23:08:14.351Z", origin, error));
    p.propagator = TlePropagatorFor(p.satellite);
    p.source = TleSource(p.propagator, p.site, origin, 62.7581, p.error);
    Pass pass{};
    pass.number = 1;
    const double times[] = {0.0, 13.572, 27.141};
    PassEvent* events[] = {&pass.entry, &pass.culmination, &pass.exit};
    for (int k = 0; k < 3; ++k) {
        events[k]->known = true;
        LookAngles(p.source, times[k], events[k]->look);
    }
    pass.duration = 27.141;
    const std::string s = PassPlotScript(PassPlot{&p.source, &pass, 0.0, 27.141, false});
    // The marks on the picture (x east, y north, the rim at 90 from the centre).
    struct Mark {
        double x, y;
    };
    auto read_block = [&](const char* name) {
        std::vector<Mark> marks;
        const std::size_t at = s.find(std::string(name) + " << EOD\n");
        EXPECT_NE(at, std::string::npos) << name;
        std::size_t line = s.find('\n', at) + 1;
        while (s.compare(line, 4, "EOD\n") != 0) {
            double az = 0.0, r = 0.0;
            EXPECT_EQ(std::sscanf(s.c_str() + line, "%lf %lf", &az, &r), 2);
            marks.push_back(Mark{r * std::sin(az * M_PI / 180.0), r * std::cos(az * M_PI / 180.0)});
            line = s.find('\n', line) + 1;
        }
        return marks;
    };
    const std::vector<Mark> marks = read_block("$times"), ends = read_block("$marks");
    ASSERT_EQ(ends.size(), 3u);
    // Of the marks every 5 s, at most one fits between rise and set.
    EXPECT_LE(marks.size(), 1u) << s;
    // A mark's label (8 characters) is about 17 units wide and 5 high: two
    // marks closer than that in both directions smear into one another; a
    // mark on a rise/max/set point hides it.
    for (std::size_t i = 0; i < marks.size(); ++i) {
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            EXPECT_FALSE(std::fabs(marks[i].x - marks[j].x) < 17.0 && std::fabs(marks[i].y - marks[j].y) < 5.0)
                << i << ", " << j;
        for (const Mark& e : ends)
            EXPECT_GT(std::hypot(marks[i].x - e.x, marks[i].y - e.y), 3.0) << i;
    }
    // The time plot reaches past the rise and the set, so that "rise" and
    // "set", centred on them, stand inside the plot.
    double lo = 0.0, hi = 0.0;
    ASSERT_EQ(std::sscanf(After(s, "set xrange [").c_str(), "%lf:%lf", &lo, &hi), 2);
    const double rise = UnixSeconds(origin), set = UnixSeconds(AddSeconds(origin, 27.141));
    EXPECT_GE((rise - lo) / (hi - lo), 0.06);
    EXPECT_GE((hi - set) / (hi - lo), 0.06);
}

TEST(ScheduleChart, NamesAreInertData) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"CBERS 2 / Delft", "CBERS 2 / Delft"},
        {"a\"b", "a?b"},
        {"back\\slash", "back?slash"},
        {"tab\there", "tab?here"},
        {"\xd0\x9c\xd0\xb8\xd1\x80", "??????"},
        {"^{x}_{y} @z #c 'q' `id`", "^{x}_{y} @z #c 'q' `id`"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChartText(c.name), c.text) << c.name;
    TimePoint from{};
    std::string error;
    ASSERT_TRUE(ParseUtc("2006-06-26T00:00:00Z", from, error));
    const ScheduleChart chart{from, 86400.0, {"1 \"x\" / s", "2 EOD / s"}, {{0, 100.0, 700.0}, {1, 5000.0, 5400.0}}, false};
    const std::string s = ScheduleChartScript(chart);
    // The names stand only in the data block of the rows, quoted.
    EXPECT_NE(s.find("$rows << EOD\n0 \"1 ?x? / s\"\n1 \"2 EOD / s\"\nEOD\n"), std::string::npos) << s;
    EXPECT_NE(s.find("noenhanced"), std::string::npos);
    EXPECT_NE(s.find("$bars << EOD\n1151280100.000 1151280700.000 0\n1151285000.000 1151285400.000 1\nEOD\n"),
              std::string::npos)
        << s;
}

}  // namespace
