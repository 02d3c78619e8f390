// Confidence intervals of an event rate estimated from integer counts.
#pragma once

#include <cstdint>
#include <vector>

struct RateInterval {
    long double low = 0.0L;
    long double high = 1.0L;
};

// Two-sided 95 % normal quantile (the z of the interval).
inline constexpr long double kZ95 = 1.959963984540054L;

// Wilson score interval at 95 % for `events` occurrences in `trials`
// independent trials. It stays inside [0, 1], is not degenerate at 0 or
// `trials` events, and keeps close to its nominal coverage for small counts.
// With no trials nothing is known: [0, 1].
RateInterval WilsonInterval95(int64_t events, int64_t trials);

// A rate's interval given with weaker assumptions than Wilson's.
//
// Wilson's interval treats every trial as independent of every other. A
// link that carries state from block to block (a slowly fading channel, a
// lock loop, a Markov source) makes neighbouring blocks err together, and
// the spread of its rate is then wider than the interval says. The batch-
// means interval estimates the spread from the counts of consecutive
// batches of blocks instead: batches long enough that their rates are
// nearly uncorrelated vary as independent samples do.

// Upper 2.5 % point of Student's t with `df` degrees of freedom (df >= 1):
// a table to 18, then the Cornish-Fisher expansion in 1/df to its fourth
// term (within 4e-7 of the true quantile from 19 on).
long double StudentT975(int64_t df);

// One batch of trials: its index on the batch grid (batches i and i + 1
// are neighbours), its events and its trials.
struct BatchSample {
    int64_t index = 0;
    int64_t events = 0;
    int64_t trials = 0;
};

// The batch-means rule.
inline constexpr int64_t kMinBatches = 20;        // never fewer batches than this (when there are)
inline constexpr long double kLagOneLimit = 0.1L;  // batch rates this little correlated are independent enough

struct BatchMeansInterval {
    RateInterval interval;
    int64_t merge = 1;        // grid cells per batch in the end (a power of two)
    int64_t batches = 0;      // batches the interval is made from
    long double lag_one = 0;  // lag-one correlation of their rates
    bool conservative = false;  // the bound below was given instead
};

// The 95 % batch-means interval of the rate sum(events) / sum(trials).
//
// From the given batches (those without trials are left out), neighbours
// on the grid (indices 2j and 2j + 1) are merged, doubling the batch
// length, while the lag-one correlation of the batch rates is above
// kLagOneLimit and a merge leaves at least kMinBatches batches. With the k
// batches so found the rate R = sum(y) / sum(n) has the variance of a ratio
// estimate,
//   var R = sum (y_i - R n_i)^2 / (k (k - 1) nbar^2),  nbar = sum(n) / k,
// (for equal batches the variance of their rates over k), and the interval
// is R -+ t(k - 1) sqrt(var R), with Student's quantile for k - 1 degrees of
// freedom, clipped to [0, 1]. Where the floor of kMinBatches stopped the
// merging with the lag-one correlation r still above the limit, the
// variance is that of the mean of a first-order autoregressive sequence,
// (1 + r) / (1 - r) times larger (r taken at most 0.9).
//
// Where the batches say nothing of the spread (no events, only events,
// every batch at the same rate, or fewer than kMinBatches batches), the
// interval is the conservative bound of k trials: Wilson's interval of
// R k events in k independent trials, with k the batches after merging
// down to as few as the rule allows. A batch's rate is a mean of 0/1
// events, so its variance is at most R (1 - R), which k independent trials
// reach: the bound holds however the blocks within a batch depend on each
// other. With no trials at all: [0, 1].
BatchMeansInterval BatchMeansInterval95(const std::vector<BatchSample>& batches);
