// Counts files with what was run and the counts of their batches: written
// and read back, refused where the batches cannot be those of the range,
// merged into the batches of the whole run; files written before either
// was kept still read and merge.
#include "app/shard_counts.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/interval_method.h"

namespace {

// A counts file as the program wrote it before it kept what was run and
// the batches.
const char* const kOldFile = R"({
  "kind": "chansim block counts",
  "version": 1,
  "config": "/tmp/shardtry/diplom.ini",
  "sets": [
    "M=3",
    "IX=7"
  ],
  "noise": "sum12",
  "config_hash": "52e113dedd3bfe7a",
  "M": 3,
  "NS": 4,
  "JU": 16,
  "seed": 7,
  "first": 1,
  "last": 3,
  "counts": {
    "blocks": 3,
    "symbols": 12,
    "symbol_errors": 0,
    "erasures": 0,
    "word_errors": 0,
    "refusals": 0,
    "bit_errors": 0,
    "bits": 12
  },
  "seconds": 2.66e-05,
  "checksum": "1e73bdf632d9be26"
}
)";

// Blocks first..last of a 300-block run with NS = 16, JU = 16, with
// events made up from the block number, and their batches.
ShardRecord Range(int64_t first, int64_t last) {
    // The hash below is made up: reading a file covers it with the checksum but does not compute
    // it again from a configuration, so any text will do.
    ShardRecord r;
    r.config = "/data/link.ini";
    r.sets = {"A[151]=0.7"};
    r.noise = "sum12";
    r.config_hash = "0123456789abcdef";
    r.M = 300;
    r.NS = 16;
    r.JU = 16;
    r.seed = 12345;
    r.first = first;
    r.last = last;
    for (int64_t b = first; b <= last; ++b) {
        // Block 101 gives [1,1,0,0,2], the text MalformedFieldsAreRefused looks for in the file. A
        // block divisible by both 7 and 13, such as 91, counts as a word error only, since a block
        // with a word error and a refusal would be refused on reading.
        const BatchCell e{1, b % 5, b % 7 == 0 ? 1 : 0, b % 13 == 0 && b % 7 != 0 ? 1 : 0, b % 3};
        r.counts.blocks += 1;
        r.counts.symbols += 16;
        r.counts.symbol_errors += e.symbol_errors;
        r.counts.word_errors += e.word_errors;
        r.counts.refusals += e.refusals;
        r.counts.bit_errors += e.bit_errors;
        // JU = 16 gives log2(16) = 4 bits a block; any other step here would fail the reader's
        // check of the bits against the blocks.
        r.counts.bits += 4;
        // For the range 101:250 each block has a batch of its own: block b lands in cell b - 1,
        // and cells 0 to 99 hold no blocks. The cell numbers in the tests below rest on this.
        AddBatchEvents(r.counts.batches, b, e);
    }
    r.has_batches = true;
    r.has_run_info = true;
    r.run_info.version = "1.1.0 (git abc1234)";
    r.run_info.command_line = "chansim link.ini --blocks 101:250 --counts part.json --set 'A[151]=0.7'";
    r.run_info.set_records = {"A[151]=0.7"};
    r.run_info.sigma = 0.7L;
    r.run_info.ebn0_known = true;
    r.run_info.sigma_ebn0_db = 0.0902L;
    r.run_info.named = {{"noise_deviation", 0.7L}};
    r.run_info.interval = "batch-means95";
    r.seconds = 0.25L;
    return r;
}

// The number of cells is compared as well as their contents, so empty cells before the first block
// count as part of the grid.
bool SameBatches(const BatchCounts& a, const BatchCounts& b) {
    if (a.size != b.size || a.cells.size() != b.cells.size()) return false;
    for (size_t i = 0; i < a.cells.size(); ++i) {
        const BatchCell& x = a.cells[i];
        const BatchCell& y = b.cells[i];
        if (x.blocks != y.blocks || x.symbol_errors != y.symbol_errors ||
            x.word_errors != y.word_errors || x.refusals != y.refusals ||
            x.bit_errors != y.bit_errors)
            return false;
    }
    return true;
}

// Each test gets a fresh fixture and so a directory of its own, removed again even when the test
// fails.
class ShardBatchesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/chansim-shard-batches-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        path = dir + "/part.json";
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }
    // Returns the result of the reading alone; a failed write is reported as a test failure on the
    // spot. The writer does not judge the record, which lets the refusal tests put impossible
    // counts into a file with a matching checksum.
    bool RoundTrip(const ShardRecord& r, ShardRecord& back, std::string& error) {
        OutputError written;
        EXPECT_TRUE(WriteShardFile(path, r, {}, written)) << written.message;
        return ReadShardFile(path, back, error);
    }
    std::string dir, path;
};

}  // namespace

TEST_F(ShardBatchesTest, WhatWasRunAndTheBatchesReadBackAsWritten) {
    const ShardRecord r = Range(101, 250);
    ShardRecord back;
    std::string error;
    ASSERT_TRUE(RoundTrip(r, back, error)) << error;
    ASSERT_TRUE(back.has_run_info);
    ASSERT_TRUE(back.has_batches);
    EXPECT_EQ(back.run_info.version, r.run_info.version);
    EXPECT_EQ(back.run_info.command_line, r.run_info.command_line);
    EXPECT_EQ(back.run_info.set_records, r.run_info.set_records);
    // The file holds sigma as a double, so the value read back equals 0.7L rounded to double and
    // not 0.7L itself.
    EXPECT_EQ(back.run_info.sigma, static_cast<double>(r.run_info.sigma));
    EXPECT_TRUE(back.run_info.ebn0_known);
    // Fatal on a wrong size, because the next line reads element 0.
    ASSERT_EQ(back.run_info.named.size(), 1u);
    EXPECT_EQ(back.run_info.named[0].name, "noise_deviation");
    EXPECT_EQ(back.run_info.interval, "batch-means95");
    EXPECT_TRUE(SameBatches(back.counts.batches, r.counts.batches));
    EXPECT_TRUE(BatchesMatchCounts(back.counts));
    // An Eb/N0 with no meaning is null and reads back as unknown.
    ShardRecord unknown = r;
    // Only the flag changes; the writer then puts null in place of the value still held in
    // sigma_ebn0_db.
    unknown.run_info.ebn0_known = false;
    ASSERT_TRUE(RoundTrip(unknown, back, error)) << error;
    EXPECT_FALSE(back.run_info.ebn0_known);
}

TEST_F(ShardBatchesTest, FilesWithoutThemStillRead) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << kOldFile;
    ShardRecord back;
    std::string error;
    ASSERT_TRUE(ReadShardFile(path, back, error)) << error;
    EXPECT_FALSE(back.has_run_info);
    EXPECT_FALSE(back.has_batches);
    EXPECT_EQ(back.counts.blocks, 3);
    // A file without the new fields is written as before, and its checksum
    // is the one it always had.
    OutputError written;
    ASSERT_TRUE(WriteShardFile(dir + "/again.json", back, {}, written)) << written.message;
    std::ifstream again(dir + "/again.json", std::ios::binary);
    std::stringstream text;
    text << again.rdbuf();
    // Comparing the bytes covers the order of the fields, the number format and the checksum at
    // once; a new field written unconditionally would fail here.
    EXPECT_EQ(text.str(), kOldFile);
}

// Batches that no run of the range can produce, each written with a valid
// checksum: the checks of the batches refuse them.
TEST_F(ShardBatchesTest, ImpossibleBatchesAreRefused) {
    // Each case changes a good record in one way and names a part of the message expected, so that
    // the refusal comes from the intended check and not from another one.
    struct Case {
        const char* what;
        std::function<void(ShardRecord&)> change;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a batch short of its blocks", [](ShardRecord& r) { r.counts.batches.cells[150].blocks -= 1; },
         "not those of the block range"},
        {"a block before the range", [](ShardRecord& r) { r.counts.batches.cells[99].blocks = 1; },
         "not those of the block range"},
        {"a batch past the range", [](ShardRecord& r) { r.counts.batches.cells.push_back(BatchCell{}); },
         "not those of the block range"},
        {"another grid", [](ShardRecord& r) { CoarsenBatches(r.counts.batches, 2); },
         "not those of the block range"},
        {"symbol errors above a batch's symbols",
         [](ShardRecord& r) { r.counts.batches.cells[120].symbol_errors = 17; }, "more events"},
        {"a word error and a refusal in one block",
         [](ShardRecord& r) {
             // Block 121 alone is in this cell. Each count is within its 1 block, but together
             // they make 2, so only the check of their sum catches it.
             r.counts.batches.cells[120].word_errors = 1;
             r.counts.batches.cells[120].refusals = 1;
         },
         "more events"},
        {"bit errors above a batch's bits",
         [](ShardRecord& r) { r.counts.batches.cells[120].bit_errors = 5; }, "more events"},
        {"near 2^63", [](ShardRecord& r) { r.counts.batches.cells[120].symbol_errors = INT64_MAX; },
         "more events"},
        {"cells that do not add up",
         [](ShardRecord& r) {
             // Block 121 has neither a word error nor a refusal, so one word error is possible for
             // the cell by itself. Only the comparison of the totals with the counts can tell.
             BatchCell& c = r.counts.batches.cells[120];
             c.word_errors = c.word_errors == 0 ? 1 : 0;
         },
         "do not add up"},
    };
    for (const Case& c : cases) {
        // A new record for each case, as the change is made in place.
        ShardRecord r = Range(101, 250);
        c.change(r);
        ShardRecord back;
        std::string error;
        EXPECT_FALSE(RoundTrip(r, back, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(ShardBatchesTest, MalformedFieldsAreRefused) {
    const ShardRecord r = Range(101, 250);
    OutputError written;
    ASSERT_TRUE(WriteShardFile(path, r, {}, written)) << written.message;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // The edits below leave the old checksum in the text. The messages still name the field,
    // because the fields are checked while they are read, before the checksum is compared.
    const std::string text = s.str();
    const struct {
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {"\"blocks_per_batch\": 1", "\"blocks_per_batch\": 3", "not a power of two"},
        {"\"blocks_per_batch\": 1", "\"blocks_per_batch\": 0", "not within"},
        {"\"first_batch\": 100", "\"first_batch\": 5000", "not within"},
        {"[1,1,0,0,2]", "[1,1,0,0]", "not a list of 5"},
        {"[1,1,0,0,2]", "[1,1.5,0,0,2]", "not a whole number"},
        {"[1,1,0,0,2]", "[1,-1,0,0,2]", "not within"},
        {"\"interval\": \"batch-means95\"", "\"interval\": \"magic\"", "not wilson95"},
        {"\"sigma\": 0.7", "\"sigma\": \"0.7\"", "not a finite number"},
        {"\"run\": {", "\"run\": {\"extra\": 1, ", "unknown field \"extra\""},
    };
    for (const auto& c : cases) {
        std::string changed = text;
        // Only the first match is replaced; for the cell text that is block 101, the first one
        // written. The assertion stops the test if the file's layout no longer contains the text,
        // which would otherwise leave the file unchanged.
        const size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        changed.replace(at, std::string(c.from).size(), c.to);
        std::ofstream(path, std::ios::binary) << changed;
        ShardRecord back;
        std::string error;
        EXPECT_FALSE(ReadShardFile(path, back, error)) << c.to;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.to << ": " << error;
    }
}

TEST(ShardBatches, MergedShardsHaveTheWholeRunsBatches) {
    const ShardRecord whole = Range(1, 300);
    // Given out of order on purpose: the merge has to sort them by first block while still pairing
    // each with its name.
    const std::vector<ShardRecord> shards = {Range(201, 300), Range(1, 100), Range(101, 200)};
    const std::vector<std::string> names = {"c.json", "a.json", "b.json"};
    // Starts empty, because CombineShards adds to the total it is given.
    RunCounts total;
    std::string error;
    ASSERT_TRUE(CombineShards(shards, names, total, error)) << error;
    EXPECT_TRUE(SameBatches(total.batches, whole.counts.batches));
    EXPECT_TRUE(BatchesMatchCounts(total));
    EXPECT_EQ(IntervalMethodFor(true, total), IntervalMethod::kBatchMeans);
    // One file without batches: the merge has none, and its interval is Wilson's.
    std::vector<ShardRecord> mixed = shards;
    // This is the range 1:100. The flag and the cells are both cleared, as in a record read from a
    // file without batches.
    mixed[1].has_batches = false;
    mixed[1].counts.batches = BatchCounts{};
    RunCounts without;
    ASSERT_TRUE(CombineShards(mixed, names, without, error)) << error;
    // The other two files do have batches, but cells for 200 of the 300 blocks would not describe
    // the merged run, so none are kept.
    EXPECT_TRUE(without.batches.cells.empty());
    EXPECT_EQ(IntervalMethodFor(true, without), IntervalMethod::kWilson);
}
