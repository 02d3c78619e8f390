// The batch grid and its sums: threads, chunks and block ranges that add
// up to the same cells.
#include "engine/batch_counts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One block's events, made up from its number.
BatchCell BlockEvents(int64_t block) {
    return BatchCell{1, block % 3, (block % 7) == 0 ? 1 : 0, (block % 11) == 0 ? 1 : 0,
                     block % 5};
}

// Blocks first..last counted as the engine counts them: the events since
// the last boundary of the current grid go in at each boundary and at the
// end.
BatchCounts Counted(int64_t first, int64_t last, BatchCounts b = {}) {
    BatchCell pending;
    for (int64_t block = first; block <= last; ++block) {
        const BatchCell e = BlockEvents(block);
        pending.blocks += e.blocks;
        pending.symbol_errors += e.symbol_errors;
        pending.word_errors += e.word_errors;
        pending.refusals += e.refusals;
        pending.bit_errors += e.bit_errors;
        if ((block & (b.size - 1)) == 0 || block == last) {
            AddBatchEvents(b, block, pending);
            pending = BatchCell{};
        }
    }
    return b;
}

bool Same(const BatchCounts& a, const BatchCounts& b) {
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

}  // namespace

TEST(BatchCounts, GridOfTheHighestBlock) {
    const struct {
        int64_t block, size;
    } cases[] = {{1, 1},    {1024, 1},  {1025, 2},  {2048, 2},  {2049, 4},
                 {5000, 8}, {20000, 32}, {INT64_MAX, int64_t{1} << 53}};
    for (const auto& c : cases) EXPECT_EQ(BatchSizeFor(c.block), c.size) << c.block;
    const BatchCounts b = Counted(1, 5000);
    EXPECT_EQ(b.size, 8);
    ASSERT_EQ(b.cells.size(), 625u);
    EXPECT_TRUE(BatchesCoverRange(b, 1, 5000));
    EXPECT_EQ(BatchTotals(b).blocks, 5000);
    EXPECT_EQ(b.cells[0].blocks, 8);
}

// Ranges of any length, counted apart in any order and added, give the
// cells of the whole run; a range alone covers its own blocks.
TEST(BatchCounts, RangesAddUpToTheWholeRun) {
    const BatchCounts whole = Counted(1, 5000);
    const int64_t cuts[][4] = {{0, 1000, 1025, 5000}, {0, 1, 4999, 5000}, {0, 2500, 2501, 5000},
                               {0, 777, 3333, 5000}};
    for (const auto& cut : cuts) {
        BatchCounts sum;
        // Last range first: the order of adding does not matter.
        for (int i = 2; i >= 0; --i) {
            const BatchCounts part = Counted(cut[i] + 1, cut[i + 1]);
            EXPECT_TRUE(BatchesCoverRange(part, cut[i] + 1, cut[i + 1]));
            ASSERT_TRUE(AddBatchCounts(sum, part));
        }
        EXPECT_TRUE(Same(sum, whole)) << cut[1] << " " << cut[2];
    }
    // A range counted in chunks on one collector.
    BatchCounts chunks;
    for (int64_t first = 1; first <= 5000; first += 333)
        chunks = Counted(first, std::min<int64_t>(first + 332, 5000), chunks);
    EXPECT_TRUE(Same(chunks, whole));
}

TEST(BatchCounts, CoverRangeRefusesCellsOfOtherBlocks) {
    BatchCounts b = Counted(101, 3000);
    EXPECT_TRUE(BatchesCoverRange(b, 101, 3000));
    EXPECT_FALSE(BatchesCoverRange(b, 1, 3000));    // the first cells are short
    EXPECT_FALSE(BatchesCoverRange(b, 101, 2999));  // a cell past the range
    BatchCounts finer = b;
    finer.size = 2;
    EXPECT_FALSE(BatchesCoverRange(finer, 101, 3000));  // not the grid of block 3000
    b.cells.push_back(BatchCell{});
    EXPECT_FALSE(BatchesCoverRange(b, 101, 3000));  // a cell past the last batch
    // The grid of the highest block there is: no product passes 2^63 - 1.
    BatchCounts top;
    top.size = BatchSizeFor(INT64_MAX);
    top.cells.resize(1024);
    top.cells[1023].blocks = INT64_MAX - 1023 * top.size;
    EXPECT_TRUE(BatchesCoverRange(top, 1023 * top.size + 1, INT64_MAX));
    BatchCounts overflow;
    overflow.cells.push_back(BatchCell{1, INT64_MAX, 0, 0, 0});
    BatchCounts one = overflow;
    EXPECT_FALSE(AddBatchCounts(overflow, one));
    EXPECT_EQ(overflow.cells[0].symbol_errors, INT64_MAX);  // unchanged
}
