// The interval of a sweep's text table: the method of the point's link,
// batch means where a model carries state across blocks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "app/plot_command.h"
#include "app/sweep_plot.h"
#include "app/sweep_table.h"
#include "engine/link.h"

namespace {

// One link given as configuration text, so that the tests need no file. Its V[6]=2 selects the
// fading that makes batch means the interval method, which the first test undoes with V[6]=1. The
// sixteen entries of 0.0625 add up to 1.
const char* const kFading =
    "@NS=4;@JU=16;@V[2]=1;@M=5000;@IX=12345;@V[1]=4;"
    "@A[1]=0.0625;@A[2]=0.0625;@A[3]=0.0625;@A[4]=0.0625;@A[5]=0.0625;@A[6]=0.0625;"
    "@A[7]=0.0625;@A[8]=0.0625;@A[9]=0.0625;@A[10]=0.0625;@A[11]=0.0625;@A[12]=0.0625;"
    "@A[13]=0.0625;@A[14]=0.0625;@A[15]=0.0625;@A[16]=0.0625;"
    "@V[3]=1;@V[4]=1;@V[6]=2;@A[161]=0.7071;@A[162]=0.99;@A[163]=0;"
    "@V[7]=1;@A[171]=1;@A[151]=0.5;@V[9]=1;@V[8]=1;\r\n";

// Both ends of an interval, spelled as the text table spells them, so that a test can search a row
// for the string. A change of the table's number format must be followed here.
std::string Ends(const RateInterval& ci) {
    char text[64];
    // The table's two-digit ends with the shortest exponent: "1.2e-5".
    auto end = [](long double x) {
        char t[32];
        std::snprintf(t, sizeof t, "%.1Le", x);
        // For 0.000012 printf gives "1.2e-05": the 'e' is at index 3, the digits after the sign
        // are "05", and stripping leaves "5", so the result is "1.2e-5". A plus sign is dropped,
        // and an exponent "00" keeps its last zero.
        std::string s = t;
        const size_t e = s.find('e');
        std::string exponent = s.substr(e + 2);
        while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
        return s.substr(0, e + 1) + (s[e + 1] == '-' ? "-" : "") + exponent;
    };
    std::snprintf(text, sizeof text, "%s %s", end(ci.low).c_str(), end(ci.high).c_str());
    return text;
}

}  // namespace

TEST(SweepIntervals, TheTextTableGivesThePointsMethod) {
    LinkSource source;
    source.from_text = true;
    source.text = kFading;
    source.path = "fading.ini";
    const LinkBuild build = BuildLink(source);
    ASSERT_FALSE(build.stop) << build.stop.cause;
    SweepPoint point;
    point.value = "0.5";
    point.store = build.link->params();
    point.counts = RunLink(*build.link, LinkRun{}).counts;
    SweepPlan plan;
    plan.param = "A[151]";
    EXPECT_EQ(PointIntervalMethod(point), IntervalMethod::kBatchMeans);
    const std::string batch = Ends(RateInterval95(IntervalMethod::kBatchMeans, point.counts,
                                                  CountedRate::kWordErrors));
    const std::string wilson = Ends(WilsonInterval95(point.counts.word_errors, point.counts.blocks));
    // If both intervals rounded to the same two digits, finding one in the row would not tell the
    // methods apart.
    ASSERT_NE(batch, wilson);
    // The header sees only the plan while PointIntervalMethod sees only the point, so the test
    // must keep the two in agreement by hand. In a sweep, ReadSweepLink sets this field from the
    // checked configuration.
    plan.batch_means = true;
    EXPECT_NE(SweepTextHeader(plan).find("WER 95% batch"), std::string::npos);
    EXPECT_NE(SweepTextRow(plan, point).find(batch), std::string::npos) << SweepTextRow(plan, point);
    const auto row = SweepRow(plan, point);
    EXPECT_EQ(row["interval"], "batch-means95");
    // The same link without its fading: Wilson's interval, the header as it was.
    point.store.V[6] = 1;
    plan.batch_means = false;
    EXPECT_EQ(PointIntervalMethod(point), IntervalMethod::kWilson);
    EXPECT_NE(SweepTextHeader(plan).find("WER 95% CI"), std::string::npos);
    // The link is not run again: the counts are unchanged, so the Wilson string computed above
    // still applies.
    EXPECT_NE(SweepTextRow(plan, point).find(wilson), std::string::npos);
    EXPECT_EQ(SweepRow(plan, point)["interval"], "wilson95");
}

// A saved table of batch-means intervals draws the same error bars again:
// the table keeps the intervals, not the batches they came from.
TEST(SweepIntervals, ARedrawnPlotKeepsTheSavedIntervals) {
    LinkSource source;
    source.from_text = true;
    source.text = kFading;
    source.path = "fading.ini";
    const LinkBuild build = BuildLink(source);
    ASSERT_FALSE(build.stop) << build.stop.cause;
    SweepPlan plan;
    plan.config_path = "fading.ini";
    plan.param = "A[151]";
    plan.batch_means = true;
    std::vector<SweepPoint> points;
    for (const char* sigma : {"0.4", "0.6"}) {
        LinkSource at = source;
        // The record in sets replaces the A[151]=0.5 of the shared text, giving each point its own
        // value.
        at.sets = {std::string("A[151]=") + sigma};
        const LinkBuild point_link = BuildLink(at);
        ASSERT_FALSE(point_link.stop);
        SweepPoint p;
        p.value = sigma;
        p.store = point_link.link->params();
        p.counts = RunLink(*point_link.link, LinkRun{}).counts;
        points.push_back(p);
        // Kept in step with points: entry i of both belongs to the same point.
        plan.values.push_back(sigma);
    }
    const PlotOutput target{"plot.svg", false};
    std::string drawn, error;
    // The reference script, drawn from points that still hold the counts of their runs.
    ASSERT_TRUE(PlotScript(plan, points, target, drawn, error)) << error;
    for (const bool json : {true, false}) {
        const std::string table = json ? SweepJsonText(SweepConfiguration(points[0].store, plan), plan, points)
                                       : SweepCsvText(plan, points);
        SweepPlan read_plan;
        std::vector<SweepPoint> read_points;
        ASSERT_TRUE(ReadSweepTable(table, read_plan, read_points, error)) << error;
        ASSERT_EQ(read_points.size(), 2u);
        EXPECT_TRUE(read_points[0].saved_intervals);
        std::string redrawn;
        ASSERT_TRUE(PlotScript(read_plan, read_points, target, redrawn, error)) << error;
        // The data lines: the rates and their intervals of each point.
        auto data = [](const std::string& script) {
            // Each pass starts at a newline and takes the text up to the next one, so the script's
            // first line is never looked at. In "set x\n1 2\n-3 4" the passes start at 5 and 9 and
            // keep "1 2" and "-3 4".
            std::string lines;
            size_t at = 0;
            while ((at = script.find("\n", at)) != std::string::npos) {
                const size_t next = script.find('\n', at + 1);
                const std::string line = script.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
                if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
                    lines += line + "\n";
                // Stays on the newline just found, because the next search must find it again as
                // the start of the following line.
                at = next == std::string::npos ? script.size() : next;
            }
            return lines;
        };
        // Without this, two scripts with no data lines would compare equal and the test would pass
        // for nothing.
        EXPECT_FALSE(data(drawn).empty());
        EXPECT_EQ(data(redrawn), data(drawn)) << (json ? "json" : "csv");
    }
}
