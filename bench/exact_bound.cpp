// The least exact work of the three benchmark links (bench/workloads): the
// same counts as chansim for every seed and length, from chansim's own
// generator kernels, with nothing formed that the counts do not need.
//
//   exact_bound WORKLOAD BLOCKS SIGMA SEED
//
// Prints "blocks B symbols N symbol_errors E word_errors W refusals R".
//
// What it leaves out, and why the counts stay the same:
// - A hard decision at 0 on y = stored(level + g), g = stored((s - 6) sigma)
//   for the stored twelve-uniform sum s, depends on s alone and grows with
//   it (every step is monotone), so for a sent +1 the decision is wrong
//   exactly for s below one bound and for a sent -1 exactly from another
//   bound on: the two bounds are found once, on the reference's extended
//   steps, and each symbol costs one integer comparison of its sum (in
//   units of 2^-59), and most sums need not be formed at all: the sum of
//   the twelve generator states tells on which side of the bound the stored
//   sum lies except within a few states of it (MakeSumBound). No received
//   value is formed on uncoded16 and uncoded4.
// - Source 5's symbol is +1 exactly for generator states up to one bound
//   (LargestStateAtMost), so its draws are never formed.
// - Minimum distance over the 16 words of 4 bits is one look-up of the
//   decision pattern; on uncoded16 (a symbol source: the code table stays
//   0) every word is refused.
// - The correlation decoder of hadamard16 takes the fast transform of the
//   samples' estimates from the state sums, deciding wherever the best row
//   leads by more than the estimates could change; otherwise the samples
//   are formed as chansim stores them, and the transform with its exact
//   fallback decides.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/blocks.h"
#include "base/parameters.h"
#include "base/real6_double.h"
#include "coding/code_digest.h"
#include "coding/decoder.h"
#include "coding/encoder.h"
#include "random/random.h"
#include "random/uniform_sums.h"

namespace {

struct Counts {
    int64_t blocks = 0, symbols = 0, symbol_errors = 0, word_errors = 0, refusals = 0;
};

// g for the sum of `units` (2^-59 each), by the reference's steps.
Real6 Noise(uint64_t units, Real6 sigma) {
    const long double s = static_cast<long double>(units) * 0x1p-59L;
    return Store6((s - 6.0L) * sigma + Real6{0.0});
}

// The first sum (in units) for which decide(sum) holds, decide being false
// and then true as the sum grows.
template <typename Decide>
uint64_t FirstSumWhere(Decide decide) {
    uint64_t lo = 0, hi = uint64_t{1} << 63;  // decide(hi) taken as true
    if (decide(lo)) return 0;
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        (decide(mid) ? hi : lo) = mid;
    }
    return hi;
}

// The sums from which a symbol is decided +1: bound[0] for a sent -1,
// bound[1] for a sent +1.
struct Bounds {
    SumBound bound[2];
};

Bounds DecisionBounds(Real6 sigma) {
    Bounds b;
    b.bound[1] = MakeSumBound(FirstSumWhere([&](uint64_t u) { return Store6(1.0L + Noise(u, sigma)) >= 0.0L; }));
    b.bound[0] = MakeSumBound(FirstSumWhere([&](uint64_t u) { return Store6(-1.0L + Noise(u, sigma)) >= 0.0L; }));
    return b;
}

// The symbol errors of a block of symbols sent[0..n-1] (+-1) and the
// decisions' pattern (bit k where the decision is +1); the rare block whose
// sums the integer form declines takes the stored values.
int32_t NoisyDecisions(int32_t& IX, int32_t n, const int32_t sent[], Real6 sigma, const Bounds& b,
                       uint32_t& decided_plus) {
    int32_t next;
    uint32_t plus_sent = 0;
    for (int32_t k = 0; k < n; ++k) plus_sent |= static_cast<uint32_t>(sent[k] > 0) << k;
    if (TwelveUniformSumsAtLeast(IX, n, b.bound, plus_sent, decided_plus, next)) {
        IX = next;
        return __builtin_popcount(decided_plus ^ plus_sent);
    }
    int32_t errors = 0;
    decided_plus = 0;
    Real6 g[20];
    GaussRandomBlock({GaussianForm::kSum12, sigma, Real6{0.0}}, IX, n, g);
    for (int32_t k = 0; k < n; ++k) {
        const bool plus = Store6(static_cast<long double>(sent[k]) + g[k]) >= 0.0L;
        errors += plus != (sent[k] > 0);
        decided_plus |= static_cast<uint32_t>(plus) << k;
    }
    return errors;
}

// Source 4 with sixteen messages of probability 1/16: the first running
// sum i/16 (stored exactly) that the draw reaches, found from the state
// alone: the draw of state x is at most i/16 exactly for x <= up_to[i].
struct EqualMessages {
    int64_t up_to[17];
    EqualMessages() {
        for (int i = 1; i <= 16; ++i) up_to[i] = LargestStateAtMost(Store6(i * 0.0625L));
    }
    int32_t Next(int32_t& IX, int32_t previous) const {
        if (IX < 1 || IX > 2147483646) {  // a stuck seed: the draw itself
            int32_t next;
            Real6 u;
            UniformRandom(IX, next, u);
            IX = next;
            const double q = u.v * 16.0;
            return q > 16.0 ? previous : q <= 1.0 ? 1 : static_cast<int32_t>(__builtin_ceil(q));
        }
        const int64_t x = int64_t{IX} * 16807 % 2147483647;
        IX = static_cast<int32_t>(x);
        if (x > up_to[16]) return previous;
        int32_t below = 0;
        for (int i = 1; i < 16; ++i) below += x > up_to[i];
        return below + 1;
    }
};

void Uncoded16(int64_t blocks, Real6 sigma, int32_t IX, Counts& c) {
    const Bounds b = DecisionBounds(sigma);
    const int64_t plus_up_to = LargestStateAtMost(Store6(0.5L));
    uint32_t plus;
    int32_t next;
    auto source = [&](uint32_t& word) {
        if (StatesAtMost(IX, 16, plus_up_to, plus, next)) {
            IX = next;
            word = plus;
            return;
        }
        word = 0;  // seed 0 or 2^31 - 1: every state 0 or stuck
        for (int k = 0; k < 16; ++k) {
            Real6 u;
            UniformRandom(IX, next, u);
            IX = next;
            word |= static_cast<uint32_t>(0.5 >= u.v) << k;
        }
    };
    uint32_t word, following;
    source(word);
    for (int64_t t = 1; t <= blocks; ++t) {
        source(following);
        int32_t sent[16];
        for (int k = 0; k < 16; ++k) sent[k] = (word >> k) & 1 ? 1 : -1;
        uint32_t decided;
        c.symbol_errors += NoisyDecisions(IX, 16, sent, sigma, b, decided);
        word = following;
    }
    c.blocks = blocks;
    c.symbols = 16 * blocks;
    c.refusals = blocks;
}

void Uncoded4(int64_t blocks, Real6 sigma, int32_t IX, Counts& c) {
    const Bounds b = DecisionBounds(sigma);
    auto T = std::make_unique<TrialStorage>();
    std::memset(T.get(), 0, sizeof *T);
    BuildCodeTable(1, 4, 16, T->CodeTable);
    DigestCodeTable(4, 16, T->CodeTable, T->Digest);
    const EqualMessages source;
    int32_t message = source.Next(IX, 0);
    for (int64_t t = 1; t <= blocks; ++t) {
        const int32_t following = source.Next(IX, message);
        uint32_t decided;
        c.symbol_errors += NoisyDecisions(IX, 4, &T->CodeTable[message][1], sigma, b, decided);
        const int32_t decoded = T->Digest.nearest[decided];
        c.refusals += decoded == 0;
        c.word_errors += decoded != 0 && decoded != message;
        message = following;
    }
    c.blocks = blocks;
    c.symbols = 4 * blocks;
}

void Hadamard16(int64_t blocks, Real6 sigma, int32_t IX, Counts& c) {
    auto T = std::make_unique<TrialStorage>();
    std::memset(T.get(), 0, sizeof *T);
    BuildCodeTable(4, 16, 16, T->CodeTable);
    DigestCodeTable(16, 16, T->CodeTable, T->Digest);
    const Bounds b = DecisionBounds(sigma);
    const EqualMessages source;
    int32_t message = source.Next(IX, 0);
    for (int64_t t = 1; t <= blocks; ++t) {
        const int32_t following = source.Next(IX, message);
        // The decisions from the sums' bounds and the word from the
        // samples' estimates, where the best row leads by far enough
        // (as chansim decides ahead, modem/decisions_ahead.cpp).
        uint32_t plus_sent = 0;
        for (int k = 0; k < 16; ++k) plus_sent |= static_cast<uint32_t>(T->CodeTable[message][k + 1] > 0) << k;
        uint32_t decided;
        int32_t next;
        int64_t X[16];
        if (TwelveUniformSumsAtLeast(IX, 16, b.bound, plus_sent, decided, next, X)) {
            double approx[16];
            for (int k = 0; k < 16; ++k)
                approx[k] = ((plus_sent >> k) & 1 ? 1.0 : -1.0) +
                            sigma.v * (static_cast<double>(X[k]) * kUniformScaleDouble - 6.0);
            int32_t decoded;
            const double error = sigma.v * 0x1p-29 + 0x1p-37 * (1.0 + 6.0 * sigma.v);
            if (MaximumCorrelationWalshNear(T->Digest, 16, 16, {approx, error}, decoded)) {
                IX = next;
                c.symbol_errors += __builtin_popcount(decided ^ plus_sent);
                c.word_errors += decoded != message;
                message = following;
                continue;
            }
        }
        Real6 g[16];
        GaussRandomBlock({GaussianForm::kSum12, sigma, Real6{0.0}}, IX, 16, g);
        RealBlock y;
        for (int k = 1; k <= 16; ++k) {
            const int32_t s = T->CodeTable[message][k];
            uint64_t doubt = 0;
            const double sum = StoredSum(static_cast<double>(s), g[k - 1].v, doubt);
            y[k] = doubt == 0 ? Real6{sum} : Store6(static_cast<long double>(s) + g[k - 1]);
            c.symbol_errors += (y[k].v >= 0.0) != (s > 0);
        }
        int32_t decoded;
        if (!MaximumCorrelationWalsh(T->Digest, 16, 16, y, decoded))
            MaximumCorrelationReference(16, 16, T->CodeTable, y, decoded);
        c.word_errors += decoded != message;
        message = following;
    }
    c.blocks = blocks;
    c.symbols = 16 * blocks;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: exact_bound uncoded16|uncoded4|hadamard16 BLOCKS SIGMA SEED\n");
        return 2;
    }
    char* end = nullptr;
    const long long blocks = std::strtoll(argv[2], &end, 10);
    if (*end != '\0' || blocks < 1 || blocks > 2147483647) {
        std::fprintf(stderr, "exact_bound: BLOCKS %s is not a count from 1 to 2147483647\n", argv[2]);
        return 2;
    }
    const long double sigma_value = std::strtold(argv[3], &end);
    if (*end != '\0' || !(sigma_value > 0.0L) || sigma_value > 1e6L) {
        std::fprintf(stderr, "exact_bound: SIGMA %s is not a deviation above 0\n", argv[3]);
        return 2;
    }
    const long long seed = std::strtoll(argv[4], &end, 10);
    if (*end != '\0' || seed < 1 || seed > 2147483646) {
        std::fprintf(stderr, "exact_bound: SEED %s is not from 1 to 2147483646\n", argv[4]);
        return 2;
    }
    const Real6 sigma = Store6(sigma_value);
    Counts c;
    const int32_t ix = static_cast<int32_t>(seed);
    if (std::strcmp(argv[1], "uncoded16") == 0) {
        Uncoded16(blocks, sigma, ix, c);
    } else if (std::strcmp(argv[1], "uncoded4") == 0) {
        Uncoded4(blocks, sigma, ix, c);
    } else if (std::strcmp(argv[1], "hadamard16") == 0) {
        Hadamard16(blocks, sigma, ix, c);
    } else {
        std::fprintf(stderr, "exact_bound: unknown workload %s\n", argv[1]);
        return 2;
    }
    std::printf("blocks %lld symbols %lld symbol_errors %lld word_errors %lld refusals %lld\n",
                static_cast<long long>(c.blocks), static_cast<long long>(c.symbols),
                static_cast<long long>(c.symbol_errors), static_cast<long long>(c.word_errors),
                static_cast<long long>(c.refusals));
    return 0;
}
