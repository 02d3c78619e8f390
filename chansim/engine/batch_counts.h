// Event counts of consecutive batches of blocks, for intervals that hold
// when one block's errors depend on the blocks before it.
//
// The batches lie on a grid fixed from block 1: batch i (from 0) holds
// blocks i * size + 1 .. (i + 1) * size, where size is a power of two. The
// grid depends only on the highest block counted: it is the finest one that
// puts that block into one of the first kMaxBatches batches. Any set of
// blocks, counted on any number of threads in any order of chunks or in
// block ranges on several machines, gives the same cells once the parts are
// added (AddBatchCounts brings both parts to the coarser grid, whose cells
// are sums of the finer one's), because the coarser grid is the one its
// highest block asks for.
#pragma once

#include <cstdint>
#include <vector>

// The events of one batch (the trials follow from its blocks: NS symbols
// and the information bits of each block).
struct BatchCell {
    int64_t blocks = 0;
    int64_t symbol_errors = 0;
    int64_t word_errors = 0;
    int64_t refusals = 0;
    int64_t bit_errors = 0;
};

// At most this many batches are kept: 40 bytes each.
inline constexpr int64_t kMaxBatches = 1024;

struct BatchCounts {
    int64_t size = 1;               // blocks per batch, a power of two
    std::vector<BatchCell> cells;   // cells[i]: batch i; none past the last counted
};

// The blocks per batch of the grid whose highest counted block is `block`:
// the smallest power of two that puts it into batch kMaxBatches - 1 or
// before.
int64_t BatchSizeFor(int64_t block);

// Brings the counts to a grid of `size` blocks per batch (a power of two,
// not smaller than the one they have) by adding neighbouring cells.
void CoarsenBatches(BatchCounts& b, int64_t size);

// Adds the events of blocks that end at block `to` and lie in its batch of
// the grid that `to` asks for, coarsening the grid first when `to` asks for
// a coarser one than the counts have.
void AddBatchEvents(BatchCounts& b, int64_t to, const BatchCell& events);

// Adds b to a (the grid of the two the coarser). False, with a unchanged,
// when a count would pass 2^63 - 1.
[[nodiscard]] bool AddBatchCounts(BatchCounts& a, const BatchCounts& b);

// The sum of every cell.
BatchCell BatchTotals(const BatchCounts& b);

// Whether the cells can be those of blocks first..last (1 <= first <=
// last): the grid is the one `last` asks for, there is no cell past
// last's batch, and each cell holds exactly the blocks of its batch that
// lie within first..last. Event counts are checked against the trials by
// the caller, which knows them.
bool BatchesCoverRange(const BatchCounts& b, int64_t first, int64_t last);
