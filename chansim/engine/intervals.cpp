// Wilson score interval:
//   centre = (k + z^2/2) / (n + z^2)
//   half   = z / (n + z^2) * sqrt(k (n - k) / n + z^2 / 4)
// evaluated in long double. At k = 0 the low end is exactly 0 and at k = n
// the high end exactly 1; rounding is not allowed to push either end outside
// [0, 1].
#include "engine/intervals.h"

#include <cmath>

RateInterval WilsonInterval95(int64_t events, int64_t trials) {
    RateInterval r;
    if (trials <= 0 || events < 0 || events > trials) return r;
    const long double n = static_cast<long double>(trials);
    const long double k = static_cast<long double>(events);
    const long double z2 = kZ95 * kZ95;
    const long double denominator = n + z2;
    const long double centre = (k + z2 / 2.0L) / denominator;
    const long double half =
        kZ95 / denominator * std::sqrt(k * (n - k) / n + z2 / 4.0L);
    r.low = events == 0 ? 0.0L : std::fmax(0.0L, centre - half);
    r.high = events == trials ? 1.0L : std::fmin(1.0L, centre + half);
    return r;
}

namespace {

// Wilson's interval for a real number of events (R k of k trials).
RateInterval WilsonOfShare(long double share, long double trials) {
    RateInterval r;
    if (!(trials > 0.0L)) return r;
    const long double z2 = kZ95 * kZ95;
    const long double k = share * trials;
    const long double denominator = trials + z2;
    const long double centre = (k + z2 / 2.0L) / denominator;
    const long double half =
        kZ95 / denominator * std::sqrt(k * (trials - k) / trials + z2 / 4.0L);
    r.low = share <= 0.0L ? 0.0L : std::fmax(0.0L, centre - half);
    r.high = share >= 1.0L ? 1.0L : std::fmin(1.0L, centre + half);
    return r;
}

// Neighbours 2j and 2j + 1 as one batch j.
std::vector<BatchSample> Merged(const std::vector<BatchSample>& batches) {
    std::vector<BatchSample> merged;
    for (const BatchSample& b : batches) {
        const int64_t index = b.index / 2;
        if (merged.empty() || merged.back().index != index)
            merged.push_back({index, 0, 0});
        merged.back().events += b.events;
        merged.back().trials += b.trials;
    }
    return merged;
}

// Lag-one correlation of the batches' deviations y_i - R n_i (neighbours on
// the grid only), and their sum of squares.
long double LagOne(const std::vector<BatchSample>& batches, long double rate,
                   long double& squares) {
    squares = 0.0L;
    long double products = 0.0L;
    for (size_t i = 0; i < batches.size(); ++i) {
        const long double e = batches[i].events - rate * batches[i].trials;
        squares += e * e;
        if (i > 0 && batches[i].index == batches[i - 1].index + 1)
            products += e * (batches[i - 1].events - rate * batches[i - 1].trials);
    }
    return squares > 0.0L ? products / squares : 0.0L;
}

}  // namespace

long double StudentT975(int64_t df) {
    static const long double kTable[] = {
        12.7062047364L, 4.3026527299L, 3.1824463053L, 2.7764451052L, 2.5705818366L,
        2.4469118488L,  2.3646242510L, 2.3060041350L, 2.2621571627L, 2.2281388520L,
        2.2009851601L,  2.1788128297L, 2.1603686565L, 2.1447866879L, 2.1314495456L,
        2.1199052992L,  2.1098155778L, 2.1009220402L};
    if (df < 1) df = 1;
    if (df <= 18) return kTable[df - 1];
    const long double z = kZ95, z2 = z * z;
    const long double z3 = z2 * z, z5 = z3 * z2, z7 = z5 * z2, z9 = z7 * z2;
    const long double n = static_cast<long double>(df);
    const long double g1 = (z3 + z) / 4.0L;
    const long double g2 = (5.0L * z5 + 16.0L * z3 + 3.0L * z) / 96.0L;
    const long double g3 = (3.0L * z7 + 19.0L * z5 + 17.0L * z3 - 15.0L * z) / 384.0L;
    const long double g4 =
        (79.0L * z9 + 776.0L * z7 + 1482.0L * z5 - 1920.0L * z3 - 945.0L * z) / 92160.0L;
    return z + g1 / n + g2 / (n * n) + g3 / (n * n * n) + g4 / (n * n * n * n);
}

BatchMeansInterval BatchMeansInterval95(const std::vector<BatchSample>& given) {
    BatchMeansInterval result;
    std::vector<BatchSample> batches;
    long double events = 0.0L, trials = 0.0L;
    for (const BatchSample& b : given) {
        if (b.trials <= 0) continue;
        batches.push_back(b);
        events += b.events;
        trials += b.trials;
    }
    if (batches.empty()) return result;
    const long double rate = events / trials;
    long double squares = 0.0L;
    result.lag_one = LagOne(batches, rate, squares);
    for (;;) {
        if (!(result.lag_one > kLagOneLimit)) break;
        std::vector<BatchSample> merged = Merged(batches);
        if (static_cast<int64_t>(merged.size()) < kMinBatches) break;
        batches = std::move(merged);
        result.merge *= 2;
        result.lag_one = LagOne(batches, rate, squares);
    }
    const int64_t k = static_cast<int64_t>(batches.size());
    result.batches = k;
    if (events <= 0.0L || events >= trials || squares <= 0.0L || k < kMinBatches) {
        // As few batches as the rule allows: merged down to kMinBatches.
        for (;;) {
            std::vector<BatchSample> merged = Merged(batches);
            if (static_cast<int64_t>(merged.size()) < kMinBatches ||
                merged.size() == batches.size())
                break;
            batches = std::move(merged);
            result.merge *= 2;
        }
        result.batches = static_cast<int64_t>(batches.size());
        result.conservative = true;
        result.interval = WilsonOfShare(rate, static_cast<long double>(result.batches));
        return result;
    }
    const long double kk = static_cast<long double>(k);
    const long double mean_trials = trials / kk;
    long double variance = squares / (kk * (kk - 1.0L) * mean_trials * mean_trials);
    // Batches that the floor of kMinBatches kept from growing long enough
    // are still correlated: their mean varies as that of a first-order
    // autoregressive sequence, (1 + r) / (1 - r) times more (r at most 0.9).
    if (result.lag_one > kLagOneLimit) {
        const long double r = std::fmin(result.lag_one, 0.9L);
        variance *= (1.0L + r) / (1.0L - r);
    }
    const long double half = StudentT975(k - 1) * std::sqrt(variance);
    result.interval.low = std::fmax(0.0L, rate - half);
    result.interval.high = std::fmin(1.0L, rate + half);
    return result;
}
