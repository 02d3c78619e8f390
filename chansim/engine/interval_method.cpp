/*
 * Chooses how the 95 % interval of a counted rate is made and computes it. The parameters are
 * searched for models that carry state from block to block; if there is one, blocks are not
 * independent trials and batch means replace Wilson's interval. That choice also needs batches
 * that add up to the run's totals, otherwise Wilson's interval is used.
 */
#include "engine/interval_method.h"

#include "base/model_table.h"
#include "modem/parameter_names.h"

// Lists the carrying models in use, joined by ", "; an empty text means none, which is what
// IntervalMethodOf tests.
std::string StateCarriedAcrossBlocks(const ParameterStore& P) {
    std::string which;
    for (const ModelFamily* family : AllModelFamilies()) {
        for (const SelectorValue& row : family->values) {
            if (row.across_blocks != AcrossBlocks::kCarriesState) continue;
            std::string what;
            // The row's value has two meanings: with a selector it is the number V must hold,
            // without one it is the index of an entry of A.
            if (family->selector != 0) {
                // A family chosen by its selector.
                if (P.V[family->selector] != row.value) continue;
                what = std::string(family->name) + " V[" + std::to_string(family->selector) +
                       "] = " + std::to_string(row.value);
            } else {
                // A component switched on by its entry above 0.
                if (!(P.A[row.value] > 0.0L)) continue;
                what = std::string(row.function) + " A[" + std::to_string(row.value) + "] > 0";
            }
            if (!which.empty()) which += ", ";
            which += what;
        }
    }
    return which;
}

// Judges by the parameters alone; IntervalMethodFor also looks at the counts.
IntervalMethod IntervalMethodOf(const ParameterStore& P) {
    return StateCarriedAcrossBlocks(P).empty() ? IntervalMethod::kWilson
                                               : IntervalMethod::kBatchMeans;
}

// The coverage tests expect these exact texts in the run record's "interval" field.
const char* IntervalMethodName(IntervalMethod method) {
    return method == IntervalMethod::kBatchMeans ? "batch-means95" : "wilson95";
}

// Erasures, symbols and bits are not compared.
bool BatchesMatchCounts(const RunCounts& counts) {
    const BatchCell total = BatchTotals(counts.batches);
    return total.blocks == counts.blocks && total.symbol_errors == counts.symbol_errors &&
           total.word_errors == counts.word_errors && total.refusals == counts.refusals &&
           total.bit_errors == counts.bit_errors;
}

IntervalMethod IntervalMethodFor(bool carries_state, const RunCounts& counts) {
    return carries_state && counts.blocks > 0 && BatchesMatchCounts(counts)
               ? IntervalMethod::kBatchMeans
               : IntervalMethod::kWilson;
}

RateInterval RateInterval95(IntervalMethod method, const RunCounts& c, CountedRate rate) {
    int64_t events = 0, trials = 0;
    switch (rate) {
        case CountedRate::kSymbolErrors: events = c.symbol_errors; trials = c.symbols; break;
        case CountedRate::kWordErrors: events = c.word_errors; trials = c.blocks; break;
        case CountedRate::kRefusals: events = c.refusals; trials = c.blocks; break;
        case CountedRate::kBitErrors: events = c.bit_errors; trials = c.bits; break;
    }
    // Leaving here on zero blocks also protects the division below.
    if (method == IntervalMethod::kWilson || c.blocks <= 0) return WilsonInterval95(events, trials);
    // Every block has the same trials of each kind.
    const int64_t per_block = trials / c.blocks;
    std::vector<BatchSample> batches;
    batches.reserve(c.batches.cells.size());
    for (size_t i = 0; i < c.batches.cells.size(); ++i) {
        const BatchCell& cell = c.batches.cells[i];
        int64_t y = 0;
        switch (rate) {
            case CountedRate::kSymbolErrors: y = cell.symbol_errors; break;
            case CountedRate::kWordErrors: y = cell.word_errors; break;
            case CountedRate::kRefusals: y = cell.refusals; break;
            case CountedRate::kBitErrors: y = cell.bit_errors; break;
        }
        // With 4 symbols a block, a cell of 32 blocks has 32 * 4 = 128 symbol trials. The cell's
        // position goes along as the batch number, keeping the order of the blocks.
        batches.push_back({static_cast<int64_t>(i), y, cell.blocks * per_block});
    }
    return BatchMeansInterval95(batches).interval;
}
