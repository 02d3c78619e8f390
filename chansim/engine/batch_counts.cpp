/*
 * Keeps event counts in a grid of equal batches, doubling the batch size as block numbers grow so
 * that the number of cells stays bounded. BatchSizeFor derives the size from the highest block,
 * and both adding events and checking a range go by it. Where two grids differ, the finer one is
 * first coarsened by summing neighbouring cells, then the counts are added cell by cell.
 */
#include "engine/batch_counts.h"

#include <algorithm>

namespace {

// Field and FieldOf must list the members in the same order, since sums pair them by index; a new
// member needs both lists and this count.
constexpr int kFields = 5;

int64_t* Field(BatchCell& c, int i) {
    int64_t* fields[kFields] = {&c.blocks, &c.symbol_errors, &c.word_errors, &c.refusals,
                                &c.bit_errors};
    return fields[i];
}

int64_t FieldOf(const BatchCell& c, int i) {
    const int64_t fields[kFields] = {c.blocks, c.symbol_errors, c.word_errors, c.refusals,
                                     c.bit_errors};
    return fields[i];
}

// a += b, false (a unchanged) on an overflow.
bool AddCell(BatchCell& a, const BatchCell& b) {
    BatchCell sum;
    for (int i = 0; i < kFields; ++i)
        if (__builtin_add_overflow(FieldOf(a, i), FieldOf(b, i), Field(sum, i))) return false;
    a = sum;
    return true;
}

}  // namespace

// Block 5000 gives 8: 4999 / 4 = 1249 is still too high a batch index, 4999 / 8 = 624 is not.
int64_t BatchSizeFor(int64_t block) {
    int64_t size = 1;
    // (block - 1) / size < kMaxBatches; size stays below 2^53 for any
    // 64-bit block number.
    while (block > 1 && (block - 1) / size >= kMaxBatches) size *= 2;
    return size;
}

void CoarsenBatches(BatchCounts& b, int64_t size) {
    if (size <= b.size) return;
    const int64_t factor = size / b.size;
    // Rounded up so that an incomplete last group keeps a cell: 625 cells with factor 4 become
    // 157.
    std::vector<BatchCell> cells(static_cast<size_t>(
        (static_cast<int64_t>(b.cells.size()) + factor - 1) / factor));
    // The cells of one grid add up to at most the events of a run, which
    // its own counts hold in 64 bits: no sum here overflows.
    for (size_t i = 0; i < b.cells.size(); ++i) {
        BatchCell& into = cells[i / static_cast<size_t>(factor)];
        for (int f = 0; f < kFields; ++f) *Field(into, f) += FieldOf(b.cells[i], f);
    }
    b.cells = std::move(cells);
    b.size = size;
}

void AddBatchEvents(BatchCounts& b, int64_t to, const BatchCell& events) {
    CoarsenBatches(b, BatchSizeFor(to));
    const size_t index = static_cast<size_t>((to - 1) / b.size);
    if (b.cells.size() <= index) b.cells.resize(index + 1);
    BatchCell& cell = b.cells[index];
    for (int f = 0; f < kFields; ++f) *Field(cell, f) += FieldOf(events, f);
}

bool AddBatchCounts(BatchCounts& a, const BatchCounts& b) {
    // The work is done on copies and a is replaced only at the end, so an overflow midway leaves
    // it as it was.
    BatchCounts sum = a;
    BatchCounts other = b;
    const int64_t size = std::max(sum.size, other.size);
    CoarsenBatches(sum, size);
    CoarsenBatches(other, size);
    if (sum.cells.size() < other.cells.size()) sum.cells.resize(other.cells.size());
    for (size_t i = 0; i < other.cells.size(); ++i)
        if (!AddCell(sum.cells[i], other.cells[i])) return false;
    a = std::move(sum);
    return true;
}

BatchCell BatchTotals(const BatchCounts& b) {
    BatchCell total;
    for (const BatchCell& c : b.cells)
        for (int f = 0; f < kFields; ++f) *Field(total, f) += FieldOf(c, f);
    return total;
}

bool BatchesCoverRange(const BatchCounts& b, int64_t first, int64_t last) {
    if (first < 1 || last < first || b.size != BatchSizeFor(last)) return false;
    const int64_t batches = (last - 1) / b.size + 1;
    if (static_cast<int64_t>(b.cells.size()) != batches) return false;
    for (int64_t i = 0; i < batches; ++i) {
        // i * size stays below last: the batch of last is the final one.
        const int64_t before = i * b.size;
        const int64_t start = std::max(first, before + 1);
        // Comparing the distance avoids forming before + size where that would pass 2^63 - 1.
        const int64_t end = last - before <= b.size ? last : before + b.size;
        // Batches wholly before first must be empty: for 101..3000 with size 4, batch 24 ends at
        // block 100 and expects 0, batch 25 expects 4.
        const int64_t blocks = end >= start ? end - start + 1 : 0;
        if (b.cells[static_cast<size_t>(i)].blocks != blocks) return false;
    }
    return true;
}
