// Which interval a link's rates are given with: Wilson's where its blocks
// are independent trials, the batch-means interval where a model carries
// state from one block to the next (the model tables say which do).
#pragma once

#include <string>

#include "base/parameters.h"
#include "engine/intervals.h"
#include "engine/counts.h"

enum class IntervalMethod { kWilson, kBatchMeans };

// The models of the configuration that carry state across blocks, as
// "fading model V[6] = 2, correlated noise A[206] > 0", empty when none does.
std::string StateCarriedAcrossBlocks(const ParameterStore& P);

IntervalMethod IntervalMethodOf(const ParameterStore& P);

// "wilson95" or "batch-means95", as the records name the method.
const char* IntervalMethodName(IntervalMethod method);

// The rates of a run's counts.
enum class CountedRate { kSymbolErrors, kWordErrors, kRefusals, kBitErrors };

// Whether the counts hold their batches: the cells add up to the blocks
// and events counted.
bool BatchesMatchCounts(const RunCounts& counts);

// The method for a link's counts: batch means where the link carries state
// and the counts hold their batches (counts read from a file written before
// batches were kept have none), Wilson's otherwise.
IntervalMethod IntervalMethodFor(bool carries_state, const RunCounts& counts);

// The 95 % interval of a rate of the counts by the method. Batch means
// take the trials of a batch as its blocks times the trials per block (NS
// symbols, the information bits of one message).
RateInterval RateInterval95(IntervalMethod method, const RunCounts& counts, CountedRate rate);
