/*
 * Builds run records by hand and pins the exact text they turn into as JSON fields, CSV header and
 * row, and a quoted command line. Sample() supplies the counts, one of the two Record calls adds
 * the results, and RunRecordJson gives the ordered object from which CsvHeader and CsvRow are both
 * made. The CSV cell tests skip the record and feed hand-made JSON rows.
 */
#include "engine/run_record.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The comma in the configuration name forces CSV quoting. The counts give round rates: 37/4000 =
// 0.00925 and 12/1000 = 0.012.
RunRecord Sample() {
    RunRecord r;
    r.config = "a,b.ini";
    r.noise = "sum12";
    r.NS = 4;
    r.JU = 16;
    r.M = 1000;
    r.seed = 7;
    r.counts.blocks = 1000;
    r.counts.symbols = 4000;
    r.counts.symbol_errors = 37;
    r.counts.word_errors = 12;
    r.counts.refusals = 3;
    r.seconds = 0.5L;
    return r;
}

TEST(RunRecord, PlainResultsAreThePrintedValues) {
    ParameterStore P{};
    P.M = 1000;
    P.B[1] = Store6(0.00925L);
    P.B[3] = Store6(1.0000001538L);  // printed as 1 after a run
    P.B[4] = Store6(0.0123456789L);
    RunRecord r = Sample();
    // The stored B entries must win over the counts: 12 word errors in 1000 blocks would give
    // 0.012, yet 1.0 is expected.
    RecordPlainResults(r, P, r.counts, 0.5L, true);
    const auto j = RunRecordJson(r);
    EXPECT_EQ(j["symbol_error_rate"].dump(), "0.00925");
    EXPECT_EQ(j["word_error_rate"].dump(), "1.0");
    EXPECT_EQ(j["refusal_rate"].dump(), "0.0123457");
    EXPECT_EQ(j["blocks_per_second"].dump(), "2000.0");
}

TEST(RunRecord, FieldsAndCsvColumnsInOneOrder) {
    RunRecord r = Sample();
    RecordCountedResults(r, r.counts, 0.5L, false);
    const auto j = RunRecordJson(r);
    EXPECT_EQ(j["word_error_rate"].dump(), "0.012");
    EXPECT_FALSE(j["complete"].get<bool>());
    // No information bits counted: the rate is not defined.
    EXPECT_TRUE(j["bit_error_rate"].is_null());
    const std::string header = CsvHeader(j);
    const std::string row = CsvRow(j);
    EXPECT_EQ(header.find("config,noise,NS,JU,M,seed,V[1],"), 0u);
    EXPECT_NE(header.find(",blocks,symbols,symbol_errors,erasures,word_errors,refusals,"
                          "symbol_error_rate,word_error_rate,refusal_rate,"
                          "symbol_error_rate_ci_low,symbol_error_rate_ci_high,"),
              std::string::npos);
    EXPECT_EQ(row.find("\"a,b.ini\",sum12,4,16,1000,7,"), 0u);
    EXPECT_NE(row.find(",,,"), std::string::npos);  // the empty bit-error interval
    // Counts only commas outside quotes, so the one in "a,b.ini" adds no column. A doubled quote
    // flips the state twice and changes nothing.
    auto count = [](const std::string& s) {
        int n = 0;
        bool quoted = false;
        for (char c : s) {
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) ++n;
        }
        return n;
    };
    EXPECT_EQ(count(header), count(row));
}

TEST(RunRecord, CsvCellOfANumberThatIsNoNumberIsEmpty) {
    nlohmann::ordered_json row;
    row["a"] = 1.5;
    row["b"] = std::numeric_limits<double>::infinity();
    row["c"] = -std::numeric_limits<double>::infinity();
    row["d"] = std::numeric_limits<double>::quiet_NaN();
    row["e"] = nullptr;
    row["f"] = nlohmann::ordered_json::array({std::numeric_limits<double>::infinity(), 0.25});
    // The two-number list takes two columns, so five empty cells stand between 1.5 and 0.25.
    EXPECT_EQ(CsvRow(row), "1.5,,,,,,0.25\n");
}

TEST(RunRecord, CsvCellOfAListOfTextsIsItsJsonText) {
    nlohmann::ordered_json row;
    row["set_records"] = nlohmann::ordered_json::array({"A[151]=0.3", "IX=7"});
    row["one"] = nlohmann::ordered_json::array({"M=5"});
    EXPECT_EQ(CsvHeader(row), "set_records,one\n");
    // Unlike a list of numbers, each list of texts stays in one column, with its inner quotes
    // doubled.
    EXPECT_EQ(CsvRow(row), "\"[\"\"A[151]=0.3\"\",\"\"IX=7\"\"]\",\"[\"\"M=5\"\"]\"\n");
}

TEST(RunRecord, CommandLineQuotesWordsAShellWouldSplit) {
    const char* words[] = {"chansim", "sweep", "a b.ini", "--set", "A[151]=0.3", "it's", "", "x;y"};
    char* argv[8];
    for (int i = 0; i < 8; ++i) argv[i] = const_cast<char*>(words[i]);
    EXPECT_EQ(CommandLineText(8, argv),
              "chansim sweep 'a b.ini' --set 'A[151]=0.3' 'it'\\''s' '' 'x;y'");
}

}  // namespace
