/*
 * Tests how counts files of block ranges are written, read back, checked against a run and merged.
 * Nearly everything starts from one consistent record, which a test changes in one respect and
 * then passes either through a real file or straight to a check in memory. The refusal tests also
 * look for a phrase in the error, so that a record turned down by the wrong check still fails the
 * test. Tests that need a file share a fixture holding a scratch directory and one path, which
 * each write replaces. Partial records wrap the same base record and go through their own writer
 * and reader.
 */
#include "app/shard_counts.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A record as a run of blocks 101..250 of a 300-block run with NS = 16,
// JU = 16 writes it.
ShardRecord Valid() {
    // The fields depend on each other: 250 - 101 + 1 = 150 blocks, 150 * 16 = 2400 symbols, and
    // log2(16) = 4 bits a block give 600 bits. A change to the range, NS or JU here must be
    // carried into the counts, and into the numbers the tests below expect in messages and file
    // text.
    ShardRecord r;
    r.config = "/data/link.ini";
    r.sets = {"A[151]=0.7"};
    r.noise = "sum12";
    r.config_hash = "0123456789abcdef";
    r.M = 300;
    r.NS = 16;
    r.JU = 16;
    r.seed = 12345;
    r.first = 101;
    r.last = 250;
    r.counts.blocks = 150;
    r.counts.symbols = 150 * 16;
    r.counts.symbol_errors = 40;
    r.counts.erasures = 2;
    // With the one refusal this makes 10 of 150 blocks, so a test can raise either count alone and
    // know where the limit lies.
    r.counts.word_errors = 9;
    r.counts.refusals = 1;
    r.counts.bit_errors = 30;
    r.counts.bits = 150 * 4;
    r.seconds = 0.25L;
    return r;
}

// GoogleTest builds a new fixture object for each TEST_F, so each of these tests gets its own
// directory and no file is left over from another.
class ShardFileTest : public testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the generated name over
        // the X's in place.
        char name[] = "/tmp/chansim-shard-test-XXXXXX";
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty path.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        path = dir + "/part.json";
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }
    // Writes r with a valid checksum, then reads it back.
    bool RoundTrip(const ShardRecord& r, std::string& error) {
        OutputError written;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function returning bool. The write is expected to succeed even for impossible counts:
        // the refusal has to come from the reader.
        EXPECT_TRUE(WriteShardFile(path, r, {}, written)) << written.message;
        ShardRecord back;
        return ReadShardFile(path, back, error);
    }
    std::string Text() const {
        // Binary mode, here and in SetText, keeps the bytes as they are, so an edited copy differs
        // from the written file only where the test changed it.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller reads the file.
    void SetText(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string dir, path;
};

TEST_F(ShardFileTest, ValidRecordReadsBackAsWritten) {
    const ShardRecord r = Valid();
    OutputError written;
    ASSERT_TRUE(WriteShardFile(path, r, {}, written)) << written.message;
    ShardRecord back;
    std::string error;
    ASSERT_TRUE(ReadShardFile(path, back, error)) << error;
    EXPECT_EQ(back.config, r.config);
    EXPECT_EQ(back.sets, r.sets);
    EXPECT_EQ(back.M, 300);
    EXPECT_EQ(back.first, 101);
    EXPECT_EQ(back.last, 250);
    EXPECT_EQ(back.counts.word_errors, 9);
    EXPECT_EQ(back.counts.bits, 600);
    // An exact comparison is fair here because 0.25 is a power of two and has an exact binary
    // form.
    EXPECT_EQ(back.seconds, 0.25L);
}

// Records no run can produce, each written with a valid checksum: the
// plausibility checks alone must refuse them.
TEST_F(ShardFileTest, ImpossibleCountsWithAValidChecksumAreRefused) {
    struct Case {
        const char* what;
        std::function<void(ShardRecord&)> change;
        const char* says;
    };
    // Adding the base record's single refusal to this value already exceeds int64_t, so a check
    // that simply added the two counts would overflow instead of seeing too many events.
    const int64_t big = INT64_MAX;
    const std::vector<Case> cases = {
        {"negative symbol errors", [](ShardRecord& r) { r.counts.symbol_errors = -1; }, "\"symbol_errors\" is -1"},
        {"negative bits", [](ShardRecord& r) { r.counts.bits = -4; }, "\"bits\" is -4"},
        {"range past M", [](ShardRecord& r) { r.last = 301; }, "not within 1..300"},
        {"range reversed", [](ShardRecord& r) { r.first = 251; }, "not within"},
        {"blocks not the range", [](ShardRecord& r) { r.counts.blocks = 149; }, "do not cover"},
        {"symbols not blocks * NS", [](ShardRecord& r) { r.counts.symbols += 1; }, "do not cover"},
        {"symbol errors above symbols",
         [](ShardRecord& r) { r.counts.symbol_errors = r.counts.symbols + 1; }, "more events"},
        {"erasures above symbols", [](ShardRecord& r) { r.counts.erasures = r.counts.symbols + 1; },
         "more events"},
        {"word errors + refusals one above blocks",
         [](ShardRecord& r) { r.counts.word_errors = 150; }, "more events"},
        // The signed sum of these wraps negative: it must not pass.
        {"word errors near 2^63", [big](ShardRecord& r) { r.counts.word_errors = big; },
         "more events"},
        {"both near 2^63",
         [big](ShardRecord& r) {
             // Added with wrapping, the two would give -2, which is below the 150 blocks; the
             // limit has to be tested without forming that sum.
             r.counts.word_errors = big;
             r.counts.refusals = big;
         },
         "more events"},
        {"bits not log2(JU) a block", [](ShardRecord& r) { r.counts.bits = 601; }, "log2(JU)"},
        {"bits near 2^63",
         [big](ShardRecord& r) {
             // The one bit error stays below this bit count, so the bound on bit errors holds and
             // the mismatch with the 600 bits expected for 150 blocks is what must be reported.
             r.counts.bits = big - 1;
             r.counts.bit_errors = 1;
         },
         "log2(JU)"},
        {"bits with JU not a power of two", [](ShardRecord& r) { r.JU = 12; }, "power of two"},
        {"bit errors above bits", [](ShardRecord& r) { r.counts.bit_errors = 601; }, "bit errors"},
        {"negative seconds", [](ShardRecord& r) { r.seconds = -1e308L; }, "seconds"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new record, so exactly one change is on trial at a time.
        ShardRecord r = Valid();
        c.change(r);
        std::string error;
        EXPECT_FALSE(RoundTrip(r, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        // The writer computed the checksum over the changed counts, so a checksum error here would
        // mean the plausibility checks were not what refused the file.
        EXPECT_EQ(error.find("checksum"), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ShardCounts, PlausibleEdges) {
    // The limits themselves pass: every symbol an error and erased (0 never
    // sent), every block a word error or a refusal, no bits at all.
    ShardRecord r = Valid();
    // Symbol errors and erasures are each bounded by the symbols on their own, so both may reach
    // 2400 together.
    r.counts.symbol_errors = r.counts.symbols;
    r.counts.erasures = r.counts.symbols;
    // Word errors and refusals share one bound: 100 + 50 is exactly the 150 blocks, and one more
    // of either would be refused.
    r.counts.word_errors = 100;
    r.counts.refusals = 50;
    // Zero is the one accepted alternative to 600 bits. The bit errors must drop to zero with it,
    // as the base record's 30 would exceed the bits.
    r.counts.bits = 0;
    r.counts.bit_errors = 0;
    std::string error;
    EXPECT_TRUE(ShardCountsPlausible(r, error)) << error;
    // Blocks 1..150 are again 150 blocks, so the counts still fit and only the lowest permitted
    // first block is being tried.
    r.first = 1;
    r.last = 150;
    EXPECT_TRUE(ShardCountsPlausible(r, error)) << error;
    r.seconds = std::numeric_limits<long double>::infinity();
    EXPECT_FALSE(ShardCountsPlausible(r, error));
    // Every ordered comparison with a NaN is false, so a test for negative seconds alone would let
    // it through; the check has to ask for a finite value.
    r.seconds = std::nanl("");
    EXPECT_FALSE(ShardCountsPlausible(r, error));
}

// Numbers the file holds in a form the writer never writes are refused as
// they stand, before a conversion cuts them to a value the checksum covers.
TEST_F(ShardFileTest, NumbersThatAreNotWholeOrDoNotFitAreRefusedBeforeTheChecksum) {
    OutputError written;
    ASSERT_TRUE(WriteShardFile(path, Valid(), {}, written)) << written.message;
    // The cases edit this text and keep its checksum, which therefore still belongs to the
    // unedited values.
    const std::string good = Text();
    struct Case {
        std::string from, to, says;
    } const cases[] = {
        // 2^32 + 300 cut to 32 bits is 300: the checksum of the original.
        {"\"M\": 300", "\"M\": 4294967596", "\"M\" is 4294967596"},
        {"\"first\": 101", "\"first\": 101.5", "\"first\" is 101.5"},
        {"\"first\": 101", "\"first\": 1.01e2", "\"first\" is 101.0"},
        {"\"blocks\": 150", "\"blocks\": 150.0", "\"blocks\" is 150.0"},
        {"\"blocks\": 150", "\"blocks\": 18446744073709551615", "beyond"},
        {"\"seed\": 12345", "\"seed\": -2147483649", "\"seed\" is -2147483649"},
        {"\"NS\": 16", "\"NS\": 0", "\"NS\" is 0"},
        {"\"M\": 300", "\"M\": \"300\"", "not a whole number"},
        {"\"seconds\": 0.25", "\"seconds\": -1e308", "\"seconds\""},
        {"\"noise\": \"sum12\"", "\"noise\": \"pink\"", "noise"},
        // A key twice: the checksum is of one of the two values.
        {"\"first\": 101", "\"first\": 1, \"first\": 101", "\"first\" appears twice"},
        {"\"refusals\": 1", "\"refusals\": 1, \"refusals\": 1", "\"refusals\" appears twice"},
        {"\"first\": 101", "\"first\": 101, \"extra\": 1", "unknown field \"extra\""},
    };
    for (const Case& c : cases) {
        // The search strings follow the writer's spacing exactly. If its format changes, the
        // assertion below stops the test with the string it missed, before replace is called with
        // a position outside the text.
        const size_t at = good.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        std::string text = good;
        text.replace(at, c.from.size(), c.to);
        SetText(text);
        ShardRecord back;
        std::string error;
        EXPECT_FALSE(ReadShardFile(path, back, error)) << c.to;
        // The phrase names the field or value at fault, which shows that the file was refused for
        // the number or key itself and not for a checksum that no longer matches.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.to << ": " << error;
    }
}

TEST(ShardCounts, RunIdentityComesFromTheConfiguration) {
    const ShardRecord r = Valid();
    // Filled by hand from the same values as the record, so the test needs no parameter store; the
    // first check confirms that the two agree before single fields are changed.
    RunIdentity run;
    run.config_hash = r.config_hash;
    run.noise = "sum12";
    run.M = 300;
    run.NS = 16;
    run.JU = 16;
    run.seed = 12345;
    std::string error;
    EXPECT_TRUE(ShardOfRun(r, run, error)) << error;
    struct Case {
        std::function<void(RunIdentity&)> change;
        const char* says;
    } const cases[] = {
        {[](RunIdentity& i) { i.M = 600; }, "records M = 300 but the configuration has 600"},
        {[](RunIdentity& i) { i.NS = 8; }, "records NS = 16"},
        {[](RunIdentity& i) { i.JU = 32; }, "records JU = 16"},
        {[](RunIdentity& i) { i.seed = 1; }, "records seed = 12345"},
        {[](RunIdentity& i) { i.noise = "normal"; }, "another configuration"},
        {[](RunIdentity& i) { i.config_hash = "fedcba9876543210"; }, "another configuration"},
    };
    for (const Case& c : cases) {
        // One field differs in each copy. Differences in M, NS, JU and seed are reported by name
        // and value, while noise and hash share one message.
        RunIdentity other = run;
        c.change(other);
        EXPECT_FALSE(ShardOfRun(r, other, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(ShardCounts, RangesMustCoverOneToMExactlyOnce) {
    auto shard = [](int64_t first, int64_t last) {
        ShardRecord r = Valid();
        r.first = first;
        r.last = last;
        // Derived from the range so that each shard is consistent in itself: 251..300 gives 50
        // blocks, 800 symbols and 200 bits.
        r.counts.blocks = last - first + 1;
        r.counts.symbols = r.counts.blocks * 16;
        r.counts.bits = r.counts.blocks * 4;
        // Zero events fit a range of any length, so only the way the ranges join up decides the
        // outcome.
        r.counts.symbol_errors = r.counts.erasures = r.counts.word_errors = r.counts.refusals =
            r.counts.bit_errors = 0;
        return r;
    };
    // Names go with shards by position, which is how the error can point to the file that repeats
    // a block.
    const std::vector<std::string> names = {"a.json", "b.json", "c.json"};
    struct Case {
        std::vector<std::pair<int64_t, int64_t>> ranges;
        const char* says;  // "" when the ranges make the whole run
    } const cases[] = {
        {{{1, 100}, {101, 250}, {251, 300}}, ""},
        {{{251, 300}, {1, 100}, {101, 250}}, ""},
        {{{1, 100}, {100, 250}, {251, 300}}, "b.json counts blocks 100..100 that another"},
        {{{1, 100}, {101, 251}, {251, 300}}, "c.json counts blocks 251..251 that another"},
        {{{1, 100}, {101, 250}, {251, 299}}, "blocks 300..300 are in no counts file"},
        {{{2, 100}, {101, 250}, {251, 300}}, "blocks 1..1 are in no counts file"},
        {{{1, 100}, {102, 250}, {251, 300}}, "blocks 101..101 are in no counts file"},
    };
    for (const Case& c : cases) {
        std::vector<ShardRecord> shards;
        // Shards are passed in the order listed, not sorted; the second case starts with 251..300
        // and must still merge.
        for (const auto& [first, last] : c.ranges) shards.push_back(shard(first, last));
        RunCounts total;
        std::string error;
        const bool whole = CombineShards(shards, names, total, error);
        if (c.says[0] == '\0') {
            EXPECT_TRUE(whole) << error;
            EXPECT_EQ(total.blocks, 300);
            // The three shards contribute 1600, 2400 and 800 symbols, which add up to 4800.
            EXPECT_EQ(total.symbols, 300 * 16);
        } else {
            EXPECT_FALSE(whole) << c.says;
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

// Blocks 101..250 of the range 101:280, stopped by SIGTERM.
PartialShardRecord ValidPartial() {
    PartialShardRecord p;
    p.counted = Valid();
    // Lies beyond the last counted block, 250, and within M = 300, so blocks 251..280 remain to be
    // counted.
    p.range_last = 280;
    p.stopped_by = "SIGTERM";
    return p;
}

TEST_F(ShardFileTest, PartialCountsReadBackAndAreNeverTakenForAWholeRange) {
    const PartialShardRecord p = ValidPartial();
    OutputError written;
    ASSERT_TRUE(WritePartialShardFile(path, p, {}, written)) << written.message;
    PartialShardRecord back;
    std::string error;
    ASSERT_TRUE(ReadPartialShardFile(path, back, error)) << error;
    EXPECT_EQ(back.counted.first, 101);
    EXPECT_EQ(back.counted.last, 250);
    EXPECT_EQ(back.counted.counts.word_errors, 9);
    EXPECT_EQ(back.counted.config_hash, p.counted.config_hash);
    EXPECT_EQ(back.range_last, 280);
    EXPECT_EQ(back.stopped_by, "SIGTERM");
    // As a complete file (merge, --collect): refused, saying what it is.
    ShardRecord whole;
    ASSERT_FALSE(ReadShardFile(path, whole, error));
    // The whole message is compared because it tells the user what the file holds and which range
    // to run again to continue it.
    EXPECT_EQ(error,
              "a partial counts file, not a complete one: it holds blocks 101..250 of the range "
              "101:280 (stopped by SIGTERM); the same --blocks 101:280 --counts run continues it");
    // And a complete file is not partial counts.
    ASSERT_TRUE(WriteShardFile(path, Valid(), {}, written)) << written.message;
    // The complete record has just replaced the partial one at the same path, so this tries the
    // opposite mix-up.
    ASSERT_FALSE(ReadPartialShardFile(path, back, error));
    EXPECT_EQ(error, "a complete counts file, not a partial one");
    EXPECT_EQ(PartialCountsPath("results/p0001-s0002.json"), "results/p0001-s0002.json.partial");
}

TEST_F(ShardFileTest, PartialCountsThatNoRunMakesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(PartialShardRecord&)> change;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"range ends before the last block counted", [](PartialShardRecord& p) { p.range_last = 249; },
         "name the range 101:249"},
        {"range past M", [](PartialShardRecord& p) { p.range_last = 301; }, "within 1..300"},
        {"unknown stop", [](PartialShardRecord& p) { p.stopped_by = "SIGKILL"; }, "\"stopped_by\""},
        {"counts not the blocks", [](PartialShardRecord& p) { p.counted.counts.blocks = 151; },
         "do not cover"},
    };
    for (const Case& c : cases) {
        PartialShardRecord p = ValidPartial();
        c.change(p);
        OutputError written;
        // The writer accepts these records too, so each refusal below is the reader's.
        ASSERT_TRUE(WritePartialShardFile(path, p, {}, written)) << written.message;
        PartialShardRecord back;
        std::string error;
        EXPECT_FALSE(ReadPartialShardFile(path, back, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    // A partial file edited into a complete one (its kind changed, its own
    // field removed) fails its checksum; one without that field is refused.
    OutputError written;
    // Written anew because the loop left its last impossible record at this path.
    ASSERT_TRUE(WritePartialShardFile(path, ValidPartial(), {}, written));
    std::string text = Text();
    const size_t kind = text.find("chansim partial block counts");
    ASSERT_NE(kind, std::string::npos);
    std::string forged = text;
    // 28 is the length of the partial kind's text, so the whole phrase is replaced and the quotes
    // around it stay.
    forged.replace(kind, 28, "chansim block counts");
    // The match begins at the comma that ends the previous field, so that the comma is removed
    // together with the field.
    const size_t mark = forged.find(",\n  \"partial\"");
    const size_t mark_end = forged.find("},", mark);
    ASSERT_NE(mark, std::string::npos);
    ASSERT_NE(mark_end, std::string::npos);
    // Erases through the closing brace but leaves the comma after it, which then separates the
    // fields on either side. The text stays well-formed JSON, so the refusal can come from the
    // checksum and not from a parse error.
    forged.erase(mark, mark_end + 1 - mark);
    SetText(forged);
    ShardRecord whole;
    std::string error;
    EXPECT_FALSE(ReadShardFile(path, whole, error));
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;
    std::string unmarked = text;
    // Starts from the unforged text: the kind still says partial and only the field is gone. The
    // expected message shows that the absent field is reported ahead of the checksum, which no
    // longer matches either.
    unmarked.erase(text.find(",\n  \"partial\""),
                   text.find("},", text.find(",\n  \"partial\"")) + 1 - text.find(",\n  \"partial\""));
    SetText(unmarked);
    PartialShardRecord back;
    EXPECT_FALSE(ReadPartialShardFile(path, back, error));
    EXPECT_EQ(error, "the file has no \"partial\"");
}

}  // namespace
