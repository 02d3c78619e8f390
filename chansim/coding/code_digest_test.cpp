// The decoders' and the symbol source's fast forms from the digests of
// block 1 against the forms that read the table and form every draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "coding/block_stages_test.h"
#include "coding/code_digest.h"
#include "coding/decoder.h"
#include "coding/encoder.h"
#include "random/random.h"
#include "random/uniform_sums.h"

namespace {

struct Draws {
    int32_t IX;
    double Next() {
        int32_t next;
        Real6 u;
        UniformRandom(IX, next, u);
        IX = next;
        return u.v;
    }
};

}  // namespace

// Tables of every size with entries +-1, 0 and 2 (never equal to a
// decision), duplicated rows (ties), an all-zero table (the symbol
// sources'): the digest gives what the plain search gives for every
// decision pattern tried, by table look-up up to 8 positions and by masks
// beyond.
TEST(CodeDigest, MinimumDistanceAsThePlainSearch) {
    Draws draws{777};
    for (int32_t JU = 1; JU <= 30; ++JU) {
        for (int32_t NS : {1, 2, 4, 7, 8, 9, 16, 20}) {
            for (int b = 0; b < 12; ++b) {
                CodeTableArray table{};
                for (int i = 1; i <= JU; ++i)
                    for (int k = 1; k <= NS; ++k) {
                        const double u = draws.Next();
                        table[i][k] = b == 0 ? 0 : (u < 0.45 ? -1 : (u < 0.9 ? 1 : (u < 0.95 ? 0 : 2)));
                    }
                if (b % 4 == 1 && JU > 1) std::memcpy(table[JU], table[1], sizeof table[1]);
                CodeTableDigest digest;
                DigestCodeTable(NS, JU, table, digest);
                ASSERT_EQ(digest.ready, 1);
                for (int d = 0; d < 40; ++d) {
                    Word decided{};
                    for (int k = 1; k <= NS; ++k) decided[k] = draws.Next() < 0.5 ? -1 : 1;
                    // Now and then a codeword itself, so that distance 0 occurs.
                    if (d % 8 == 0 && b != 0) {
                        const int32_t row = 1 + d % JU;
                        for (int k = 1; k <= NS; ++k)
                            if (table[row][k] == 1 || table[row][k] == -1) decided[k] = table[row][k];
                    }
                    int32_t plain = -7, fast = -7;
                    MinimumDistancePlain(NS, JU, table, decided, plain);
                    ASSERT_TRUE(MinimumDistanceFromDigest(digest, NS, JU, decided, fast));
                    ASSERT_EQ(fast, plain) << "JU " << JU << " NS " << NS << " table " << b;
                    uint32_t plus = 0;
                    for (int k = 1; k <= NS; ++k) plus |= static_cast<uint32_t>(decided[k] > 0) << (k - 1);
                    int32_t from_mask = -7;
                    ASSERT_TRUE(MinimumDistanceFromMask(digest, NS, JU, plus, from_mask));
                    ASSERT_EQ(from_mask, plain) << "JU " << JU << " NS " << NS << " table " << b;
                }
            }
        }
    }
    // A digest of other dimensions, or none, is not used.
    CodeTableArray table{};
    BuildCodeTable(1, 4, 16, table);
    CodeTableDigest digest;
    DigestCodeTable(4, 16, table, digest);
    Word decided{0, 1, 1, -1, 1};
    int32_t message = -7;
    EXPECT_FALSE(MinimumDistanceFromDigest(digest, 4, 15, decided, message));
    EXPECT_FALSE(MinimumDistanceFromDigest(digest, 5, 16, decided, message));
    CodeTableDigest none{};
    EXPECT_FALSE(MinimumDistanceFromDigest(none, 4, 16, decided, message));
    EXPECT_FALSE(MinimumDistanceFromMask(digest, 4, 15, 0xb, message));
    EXPECT_FALSE(MinimumDistanceFromMask(digest, 5, 16, 0xb, message));
    EXPECT_FALSE(MinimumDistanceFromMask(none, 4, 16, 0xb, message));
    EXPECT_EQ(message, -7);
}

// Hadamard tables of every order, their rows shuffled and negated, through
// noise: wherever the transform decides, it decides as the reference's
// stored sums; it decides nearly always; exact ties and sums that differ by
// less than a rounding, values too small or too large, and tables that
// are not Walsh rows are left to the reference.
TEST(CodeDigest, WalshCorrelationAsTheReference) {
    Draws draws{31337};
    for (int32_t NS : {1, 2, 4, 8, 16}) {
        for (int t = 0; t < 6; ++t) {
            CodeTableArray hadamard{};
            BuildCodeTable(4, NS, NS, hadamard);
            CodeTableArray table{};
            int32_t JU = t == 0 ? NS : 1 + static_cast<int32_t>(draws.Next() * 30);
            if (JU > 30) JU = 30;
            for (int32_t i = 1; i <= JU; ++i) {
                const int32_t from = t == 0 ? i : 1 + static_cast<int32_t>(draws.Next() * NS) % NS;
                const int32_t sign = t == 0 || draws.Next() < 0.5 ? 1 : -1;
                for (int32_t k = 1; k <= NS; ++k) table[i][k] = sign * hadamard[from][k];
            }
            CodeTableDigest digest;
            DigestCodeTable(NS, JU, table, digest);
            ASSERT_EQ(digest.walsh, 1) << NS;
            int taken = 0;
            const int kBlocks = 400;
            for (int b = 0; b < kBlocks; ++b) {
                RealBlock received{};
                const int32_t row = 1 + b % JU;
                const long double sigma = b % 3 == 0 ? 2.0L : 0.7L;
                for (int32_t k = 1; k <= NS; ++k) {
                    Real6 z;
                    int32_t ix = draws.IX;
                    GaussRandom(GaussianForm::kSum12, ix, Store6(sigma), Store6(0.0L), z);
                    draws.IX = ix;
                    received[k] = Store6(table[row][k] + z);
                }
                int32_t ref = -1, fast = -2;
                MaximumCorrelationReference(NS, JU, table, received, ref);
                if (MaximumCorrelationWalsh(digest, NS, JU, received, fast)) {
                    ++taken;
                    ASSERT_EQ(fast, ref) << "NS " << NS << " JU " << JU << " block " << b;
                }
            }
            // Duplicated rows tie exactly: never decided by the transform.
            bool duplicated = false;
            for (int32_t i = 1; i <= JU && !duplicated; ++i)
                for (int32_t j = i + 1; j <= JU && !duplicated; ++j)
                    duplicated = std::memcmp(table[i], table[j], sizeof table[i]) == 0;
            if (!duplicated) EXPECT_GT(taken, kBlocks * 9 / 10) << "NS " << NS << " JU " << JU;
        }
    }

    CodeTableArray table{};
    BuildCodeTable(4, 4, 4, table);
    CodeTableDigest digest;
    DigestCodeTable(4, 4, table, digest);
    int32_t message = -9;
    // Rows 1 and 2 (+ + + + and + - + -) sum to 1 + 2^-39 and 1 - 2^-39:
    // closer than the margin that the reference's roundings could cross, so
    // the transform leaves the call to the reference.
    RealBlock close{};
    close[1] = Real6{0.5};
    close[2] = Real6{0x1p-40 - 0x1p-45};
    close[3] = Real6{0.5};
    close[4] = Real6{0x1p-40 + 0x1p-45};
    EXPECT_FALSE(MaximumCorrelationWalsh(digest, 4, 4, close, message));
    RealBlock tiny{};
    tiny[1] = Real6{1.0};
    tiny[2] = Real6{0x1p-90};
    EXPECT_FALSE(MaximumCorrelationWalsh(digest, 4, 4, tiny, message));
    RealBlock huge{};
    huge[1] = Real6{0x1p110};
    EXPECT_FALSE(MaximumCorrelationWalsh(digest, 4, 4, huge, message));
    RealBlock zero{};
    EXPECT_FALSE(MaximumCorrelationWalsh(digest, 4, 4, zero, message));  // every row ties
    EXPECT_EQ(message, -9);
    RealBlock clear{};
    clear[1] = Real6{0.9};
    clear[2] = Real6{-1.1};
    clear[3] = Real6{1.0};
    clear[4] = Real6{-0.8};
    ASSERT_TRUE(MaximumCorrelationWalsh(digest, 4, 4, clear, message));
    int32_t ref = 0;
    MaximumCorrelationReference(4, 4, table, clear, ref);
    EXPECT_EQ(message, ref);
    EXPECT_EQ(message, 2);
    // Not Walsh rows: a 0 entry, or an order that is not a power of two.
    table[3][2] = 0;
    DigestCodeTable(4, 4, table, digest);
    EXPECT_EQ(digest.walsh, 0);
    EXPECT_FALSE(MaximumCorrelationWalsh(digest, 4, 4, clear, message));
    CodeTableArray words{};
    BuildCodeTable(1, 3, 8, words);
    DigestCodeTable(3, 8, words, digest);
    EXPECT_EQ(digest.walsh, 0);
}

// The state bound of a probability: its state's draw is at most p and the
// next state's is above it, by the reference's extended steps and by
// UniformRandom, at the ends of the range, below and above 2048, and for p
// equal to a draw (p >= u: that state is +1).
TEST(SymbolSourceDigest, LargestStateAtMostSplitsTheDraws) {
    const auto draw = [](int64_t x) { return Store6(static_cast<long double>(x) * 4.656613E-10L); };
    const auto uniform = [](int64_t x) {
        // UniformRandom of the seed before x: (x * 16807^-1) mod (2^31 - 1).
        const int64_t inverse = 1407677000;  // 16807 * 1407677000 = 1 mod 2^31 - 1
        const int32_t seed = static_cast<int32_t>(static_cast<unsigned __int128>(x) * inverse % 2147483647);
        int32_t next;
        Real6 u;
        UniformRandom(seed, next, u);
        EXPECT_EQ(next, x);
        return u;
    };
    ASSERT_EQ(16807LL * 1407677000LL % 2147483647LL, 1);
    for (const long double p : {0.5L, 0.3L, 0.0625L, 0.999999L, 1e-7L, 4.656613E-10L * 2047.5L,
                                4.656613E-10L * 2048.0L, 0.0L, -1.0L, 1.0L, 2.0L}) {
        const Real6 stored = Store6(p);
        const int64_t x = LargestStateAtMost(stored);
        ASSERT_GE(x, 0);
        ASSERT_LE(x, 2147483646);
        if (x >= 1) {
            EXPECT_LE(draw(x).v, stored.v) << static_cast<double>(p);
            EXPECT_LE(uniform(x).v, stored.v) << static_cast<double>(p);
        }
        if (x < 2147483646) {
            EXPECT_GT(draw(x + 1).v, stored.v) << static_cast<double>(p);
            EXPECT_GT(uniform(x + 1).v, stored.v) << static_cast<double>(p);
        }
    }
    for (const int64_t state : {int64_t{1}, int64_t{2047}, int64_t{2048}, int64_t{1073741823},
                                int64_t{2147483646}}) {
        const Real6 p = draw(state);
        const int64_t x = LargestStateAtMost(p);
        EXPECT_GE(x, state);
        EXPECT_EQ(draw(x).v, p.v);
    }
}

// Source 5 block after block from the digest of block 1 against the same
// run with the digest cleared (the draws formed and compared with p), for
// probabilities that are draws themselves, seeds whose states fall below
// 2048, and every block length.
TEST(SymbolSourceDigest, IndependentSymbolsAsTheDraws) {
    const auto draw = [](int64_t x) { return Store6(static_cast<long double>(x) * 4.656613E-10L); };
    for (const Real6 p : {Store6(0.5L), Store6(0.3L), Store6(0.9L), draw(1000), draw(123456789),
                          Store6(0.0L), Store6(1.0L)}) {
        for (int32_t NS : {1, 3, 4, 16, 20}) {
            for (int32_t seed : {12345, 1, 2147483646, 5, 77777}) {
                Selectors V{};
                V[1] = 5;
                RealParams A{};
                A[1] = p;
                BlockRecords fast(V, A, NS, 16), plain(V, A, NS, 16);
                fast.P.IX = plain.P.IX = seed;
                MakeBlock(1, fast.P, *fast.T);
                MakeBlock(1, plain.P, *plain.T);
                ASSERT_EQ(fast.T->SymbolDigest.ready, 1);
                for (int32_t t = 1; t <= 300; ++t) {
                    if (t > 1) {
                        MakeBlock(t, fast.P, *fast.T);
                        plain.T->SymbolDigest = SymbolSourceDigest{};
                        MakeBlock(t, plain.P, *plain.T);
                    }
                    ASSERT_EQ(fast.P.IX, plain.P.IX) << t;
                    ASSERT_EQ(std::memcmp(fast.T->NextWord, plain.T->NextWord, sizeof(Word)), 0)
                        << "p " << p.v << " NS " << NS << " seed " << seed << " block " << t;
                }
            }
        }
    }
    // Per draw, from the same states, as IndependentSymbols compares them.
    for (int32_t seed : {3, 2047, 999999}) {
        uint32_t plus;
        int32_t next;
        const Real6 p = Store6(0.5L);
        ASSERT_TRUE(StatesAtMost(seed, 20, LargestStateAtMost(p), plus, next));
        int32_t ix = seed;
        for (int k = 0; k < 20; ++k) {
            int32_t n;
            Real6 u;
            UniformRandom(ix, n, u);
            ix = n;
            EXPECT_EQ((plus >> k) & 1, static_cast<uint32_t>(p.v >= u.v)) << seed << " " << k;
        }
        EXPECT_EQ(next, ix);
    }
    // The vector form against the scalar one: every count, limits anywhere.
    Draws draws{4711};
    for (int i = 0; i < 5000; ++i) {
        const int32_t seed = 1 + static_cast<int32_t>(draws.Next() * 2147483645.0);
        const int32_t count = 1 + i % 32;
        const int64_t limit = i % 7 == 0 ? 0 : static_cast<int64_t>(draws.Next() * 2147483647.0);
        uint32_t fast, scalar;
        int32_t next_fast, next_scalar;
        ASSERT_TRUE(StatesAtMost(seed, count, limit, fast, next_fast));
        ASSERT_TRUE(StatesAtMostScalar(seed, count, limit, scalar, next_scalar));
        ASSERT_EQ(fast, scalar) << seed << " " << count << " " << limit;
        ASSERT_EQ(next_fast, next_scalar);
    }
    uint32_t plus;
    int32_t next;
    EXPECT_FALSE(StatesAtMost(0, 4, 100, plus, next));
    EXPECT_FALSE(StatesAtMost(2147483647, 4, 100, plus, next));
}

// The transform on estimates of the received values: estimates off by up
// to e (at random, and at the extremes +-e), for e from far below a
// rounding to far above; wherever it decides, the reference's stored sums
// of the true values decide the same, and with small e it nearly always
// decides.
TEST(CodeDigest, WalshCorrelationOnEstimates) {
    Draws draws{8080};
    CodeTableArray table{};
    BuildCodeTable(4, 16, 16, table);
    CodeTableDigest digest;
    DigestCodeTable(16, 16, table, digest);
    for (const double e : {0.0, 1e-12, 1e-6, 1e-3, 0.05, 0.3}) {
        int taken = 0;
        for (int b = 0; b < 2000; ++b) {
            RealBlock received{};
            const int32_t row = 1 + b % 16;
            for (int32_t k = 1; k <= 16; ++k) {
                Real6 z;
                int32_t ix = draws.IX;
                GaussRandom(GaussianForm::kSum12, ix, Store6(b % 2 ? 1.5L : 0.7L), Store6(0.0L), z);
                draws.IX = ix;
                received[k] = Store6(table[row][k] + z);
            }
            double approx[16];
            for (int32_t k = 0; k < 16; ++k) {
                const double u = draws.Next();
                const double off = b % 3 == 0 ? (u < 0.5 ? -e : e) : (2.0 * u - 1.0) * e;
                approx[k] = received[k + 1].v + off;
            }
            int32_t ref = -1, near = -2;
            MaximumCorrelationReference(16, 16, table, received, ref);
            if (MaximumCorrelationWalshNear(digest, 16, 16, {approx, e}, near)) {
                ++taken;
                ASSERT_EQ(near, ref) << "e " << e << " block " << b;
            }
        }
        if (e <= 1e-6) EXPECT_GT(taken, 1900) << e;
    }
    // Two rows closer than the estimates' error: left to the samples.
    double approx[16];
    // Rows 1 and 9 (Walsh functions 0 and 8) both sum the first eight.
    for (int32_t k = 0; k < 16; ++k) approx[k] = k < 8 ? 1.0 : 0.0;
    approx[8] = 1e-3;
    int32_t message = -4;
    EXPECT_FALSE(MaximumCorrelationWalshNear(digest, 16, 16, {approx, 1e-3}, message));
    EXPECT_TRUE(MaximumCorrelationWalshNear(digest, 16, 16, {approx, 1e-6}, message));
    EXPECT_FALSE(MaximumCorrelationWalshNear(digest, 16, 15, {approx, 1e-6}, message));
}

// Source 4 block after block from the running sums' state bounds of block 1
// against the same run with the digest cleared (the draw formed and the
// sums searched): equal probabilities, uneven ones, sums that stop below
// the largest draws (the message then stays), a negative entry (sums that
// fall), zeros, probabilities that are draws themselves, sums so close
// that several bounds share one bucket of the state's top bits, and sums
// on the buckets' edges that pass 1.
TEST(MessageSourceDigest, GivenProbabilitiesAsTheDraws) {
    const auto draw = [](int64_t x) { return Store6(static_cast<long double>(x) * 4.656613E-10L); };
    for (int set = 0; set < 8; ++set) {
        const int32_t JU = set == 5 || set == 7 ? 8 : 16;
        RealParams A{};
        for (int32_t i = 1; i <= JU; ++i) {
            switch (set) {
                case 0: A[i] = Store6(0.0625L); break;
                case 1: A[i] = Store6(static_cast<long double>(i) / 136.0L); break;
                case 2: A[i] = Store6(0.05L); break;  // sums to 0.8
                case 3: A[i] = Store6(i == 3 ? -0.1L : 0.075L); break;
                case 4: A[i] = i % 4 == 0 ? Store6(0.0L) : draw(178956970); break;
                case 6: A[i] = Store6(i < 16 ? 0.001L : 0.9L); break;
                case 7: A[i] = Store6(i <= 4 ? 1.0L / 256 : i == 5 ? 0.5L : 0.25L); break;
                default: A[i] = Store6(0.125L); break;
            }
        }
        for (int32_t seed : {12345, 1, 2147483646, 7, 99999}) {
            Selectors V{};
            V[1] = 4;
            V[2] = 1;
            const int32_t NS = JU == 16 ? 4 : 3;
            BlockRecords fast(V, A, NS, JU), plain(V, A, NS, JU);
            fast.P.IX = plain.P.IX = seed;
            MakeBlock(1, fast.P, *fast.T);
            MakeBlock(1, plain.P, *plain.T);
            ASSERT_EQ(fast.T->MessageDigest.ready, 1);
            EXPECT_EQ(fast.T->MessageDigest.rising, set == 3 ? 0 : 1);
            // Buckets of two or more bounds (searched): the close sums of set 6,
            // the zeros of set 4, the sums past 1 of set 7 (all at the last state).
            const auto& buckets = fast.T->MessageDigest.bucket_below;
            EXPECT_EQ(std::count(std::begin(buckets), std::end(buckets), -1) > 0, set == 4 || set == 6 || set == 7);
            for (int32_t t = 2; t <= 2000; ++t) {
                MakeBlock(t, fast.P, *fast.T);
                plain.T->MessageDigest = MessageSourceDigest{};
                MakeBlock(t, plain.P, *plain.T);
                ASSERT_EQ(fast.P.IX, plain.P.IX);
                ASSERT_EQ(fast.T->MessageNumber, plain.T->MessageNumber)
                    << "set " << set << " seed " << seed << " block " << t;
            }
            // Draws from the very states at and next to each bound.
            for (int32_t i = 1; i <= JU; ++i) {
                for (int64_t d : {-1, 0, 1}) {
                    const int64_t x = fast.T->MessageDigest.up_to[i] + d;
                    if (x < 1 || x > 2147483646) continue;
                    // The seed before x: x times 16807^-1 mod 2^31 - 1.
                    const int32_t before = static_cast<int32_t>(
                        static_cast<unsigned __int128>(x) * 1407677000u % 2147483647u);
                    fast.P.IX = plain.P.IX = before;
                    MakeBlock(3, fast.P, *fast.T);
                    plain.T->MessageDigest = MessageSourceDigest{};
                    MakeBlock(3, plain.P, *plain.T);
                    ASSERT_EQ(fast.T->MessageNumber, plain.T->MessageNumber)
                        << "set " << set << " bound " << i << " state " << x;
                }
            }
        }
    }
}
