/*
 * Tests SplitCsv and ReadSweepTable on tables held in string literals, so neither files nor a
 * plotting program take part. A good table is read back into its plan and points first; a list of
 * bad ones then follows, each matched by a fragment of its reason.
 */
#include "app/plot_command.h"

#include <gtest/gtest.h>

namespace {

TEST(PlotCommand, SplitsQuotedCells) {
    std::vector<std::vector<std::string>> rows;
    // Three line feeds make only two rows, because one of them stands inside quotes.
    ASSERT_TRUE(SplitCsv("a,b,c\r\n\"x,1\",\"say \"\"hi\"\"\",\"two\nlines\"\n", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"x,1", "say \"hi\"", "two\nlines"}));
    ASSERT_TRUE(SplitCsv("a,b", rows));  // no line end at the end
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_FALSE(SplitCsv("a,\"b\n", rows));
}

TEST(PlotCommand, ReadsATableBackIntoPointsAndTargets) {
    const std::string csv =
        "value,ebn0_db,config,noise,NS,JU,V[1],blocks,symbols,symbol_errors,word_errors,refusals,"
        "bit_errors,bits,stopped_by,error_target_reached,set_records\n"
        "0.5,3.0,\"a,b.ini\",normal,4,16,4,100,400,40,30,0,40,400,errors,true,\"[\"\"M=5\"\"]\"\n"
        "0.2,11.0,\"a,b.ini\",normal,4,16,4,900,3600,2,2,0,2,3600,blocks,false,\"[\"\"M=5\"\"]\"\n";
    SweepPlan plan;
    std::vector<SweepPoint> points;
    std::string error;
    ASSERT_TRUE(ReadSweepTable(csv, plan, points, error)) << error;
    EXPECT_EQ(plan.config_path, "a,b.ini");
    EXPECT_EQ(plan.noise, "normal");
    EXPECT_TRUE(plan.ebn0);
    EXPECT_EQ(plan.set_records, (std::vector<std::string>{"M=5"}));
    // Comes from the cells NS = 4 and JU = 16: log2(16) / 4 = 1.
    EXPECT_EQ(plan.meaning.code_rate, 1.0L);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].ebn0_db, 11.0L);
    EXPECT_EQ(points[1].counts.blocks, 900);
    // The answers 1 and 0 follow from the stops "errors" and "blocks", once the filled target
    // column has given the plan an error rule.
    EXPECT_EQ(ErrorTargetReached(plan, points[0]), 1);
    EXPECT_EQ(ErrorTargetReached(plan, points[1]), 0);

    const struct {
        const char* text;
        const char* says;
    } bad[] = {
        {"", "the table is empty"},
        {"value,blocks\n1,2\n", "no column symbols"},
        {"{\"configuration\": {}}", "no \"points\" array"},
        {"{", "does not parse"},
        {"value,blocks,symbols,symbol_errors,word_errors,refusals,stopped_by\n1,10,40,41,0,0,blocks\n",
         "more errors than trials"},
        {"value,blocks,symbols,symbol_errors,word_errors,refusals,stopped_by\n1,-1,40,4,0,0,blocks\n",
         "the column blocks is not a count"},
    };
    for (const auto& b : bad) {
        // ReadSweepTable appends to points, so the ones of an earlier table are removed here.
        points.clear();
        EXPECT_FALSE(ReadSweepTable(b.text, plan, points, error)) << b.text;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

}  // namespace
