// The correlation decoder's double sums against its extended reference.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "coding/block_stages_test.h"
#include "coding/decoder.h"
#include "coding/encoder.h"
#include "random/random.h"

namespace {

// Received values of a Hadamard word of 16 through noise of deviation
// sigma around level +-mean, as the window channel forms them.
void NoisyWord(const CodeTableArray& table, int32_t row, Real6 level, Real6 sigma, int32_t& IX,
               RealBlock& received) {
    for (int k = 1; k <= 16; ++k) {
        Real6 z;
        GaussRandom(GaussianForm::kSum12, IX, sigma, Store6(0.0L), z);
        received[k] = Store6(table[row][k] * level + z);
    }
}

// Whether /proc/cpuinfo lists every AVX-512 part the AVX-512 kernels use.
bool CpuListsAvx512() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream words(line);
        std::string w;
        int found = 0;
        while (words >> w)
            found += w == "avx512f" || w == "avx512dq" || w == "avx512vl" || w == "avx512bw";
        return found == 4;
    }
    return false;
}

}  // namespace

// Tables of 9 to 15 rows fill the second group of eight lanes only in
// part; the doubt of the last row must count. Row JU sums
// 1 + (2^-40 - 2^-60), exact in extended precision and 1 stored (below the
// midpoint), but 1 + 2^-40 in double, a midpoint that rounds up to
// 1 + 2^-39: the double forms must decline. Row 1 sums
// exactly 1, so the reference keeps row 1 (a tie keeps the lower row)
// where a form trusting the last row's double sum would give row JU.
// Both AVX-512 paths: entries of -1, 0, +1 in at most 16 columns (the sign
// masks) and 17 columns (the gathered entries).
TEST(CorrelationDecoder, Avx512TrustsNoDoubtfulSumInTheLastRow) {
    if (!CpuListsAvx512()) GTEST_SKIP() << "the processor lacks AVX-512";
    for (int32_t NS : {2, 17}) {
        for (int32_t JU = 9; JU <= 15; ++JU) {
            CodeTableArray table{};
            table[1][1] = 1;
            for (int32_t i = 2; i < JU; ++i) table[i][1] = -1;  // sums -1: far below
            table[JU][1] = 1;
            table[JU][2] = 1;
            RealBlock received{};
            received[1] = Store6(1.0L);
            received[2] = Store6(0x1p-40L - 0x1p-60L);
            int32_t ref = -2;
            MaximumCorrelationReference(NS, JU, table, received, ref);
            ASSERT_EQ(ref, 1) << JU;
            int32_t decoded = -1;
            EXPECT_FALSE(MaximumCorrelationDoubleIn(CorrelationForm::kAvx512,
                                                    {NS, JU, table, received}, decoded))
                << "NS " << NS << ", JU " << JU << ": decoded " << decoded;
            EXPECT_FALSE(MaximumCorrelationDoubleScalar(NS, JU, table, received, decoded)) << JU;
            Selectors V{};
            V[8] = 5;
            RealParams A{};
            WorkArray work{};
            RealBlock reliability{};
            Word decided{};
            int32_t via_block = -1;
            DecodeBlock(1, V, A, NS, JU, table, work, received, reliability, decided, via_block);
            EXPECT_EQ(via_block, ref) << "NS " << NS << ", JU " << JU;
            // Without the doubt (row JU's small term gone) every form takes it.
            received[2] = Store6(0.0L);
            ASSERT_TRUE(MaximumCorrelationDoubleIn(CorrelationForm::kAvx512,
                                                   {NS, JU, table, received}, decoded));
            EXPECT_EQ(decoded, 1);
        }
    }
}

// Long generator-driven runs, deviations from tiny to large and levels
// other than 1: the double sums either decline or decode as the reference.
TEST(CorrelationDecoder, DoubleSumsDecodeAsTheReference) {
    CodeTableArray table{};
    BuildCodeTable(4, 16, 16, table);
    const long double sigmas[] = {0.7L, 1e-12L, 30.0L, 0.05L};
    const long double levels[] = {1.0L, 1.0L, 3.25L, 1e-20L};
    int declined = 0;
    for (int c = 0; c < 4; ++c) {
        int32_t IX = 12345;
        for (int b = 0; b < 12000; ++b) {
            RealBlock received{};
            NoisyWord(table, 1 + b % 16, Store6(levels[c]), Store6(sigmas[c]), IX, received);
            int32_t fast = -1, scalar = -3, avx2 = -4, ref = -2;
            const bool took = MaximumCorrelationDouble(16, 16, table, received, fast);
            ASSERT_EQ(took, MaximumCorrelationDoubleScalar(16, 16, table, received, scalar));
            ASSERT_EQ(took, MaximumCorrelationDoubleIn(CorrelationForm::kAvx2,
                                                       {16, 16, table, received}, avx2));
            if (took) {
                ASSERT_EQ(avx2, fast);
            }
            if (!took) {
                ++declined;
                continue;
            }
            MaximumCorrelationReference(16, 16, table, received, ref);
            ASSERT_EQ(fast, ref) << "case " << c << " block " << b;
            ASSERT_EQ(scalar, ref) << "case " << c << " block " << b;
        }
    }
    EXPECT_LT(declined, 4 * 12000 / 100);
}

// Equal correlations keep the lower row; a sum that lands inexactly on a
// 40-bit midpoint and a code entry other than -1, 0, +1 make the double
// form decline, and DecodeBlock then still decodes as the reference.
TEST(CorrelationDecoder, TiesDoubtAndOtherEntries) {
    CodeTableArray table{};
    table[1][1] = 1;  table[1][2] = -1;
    table[2][1] = -1; table[2][2] = 1;
    table[3][1] = 1;  table[3][2] = 1;
    RealBlock received{};
    received[1] = Store6(0.5L);
    received[2] = Store6(0.5L);
    int32_t decoded = -1;
    ASSERT_TRUE(MaximumCorrelationDouble(2, 3, table, received, decoded));
    EXPECT_EQ(decoded, 3);
    received[2] = Store6(0.0L);  // rows 1 and 3 tie at 0.5: the lower wins
    ASSERT_TRUE(MaximumCorrelationDouble(2, 3, table, received, decoded));
    EXPECT_EQ(decoded, 1);
    received[1] = Store6(0.0L);
    received[2] = Store6(0.0L);  // all zero: row 1
    ASSERT_TRUE(MaximumCorrelationDouble(2, 3, table, received, decoded));
    EXPECT_EQ(decoded, 1);

    // Row 3 sums 1 + (2^-40 - 2^-79): on a midpoint only after rounding.
    received[1] = Store6(1.0L);
    received[2] = Store6(0x1p-40L - 0x1p-79L);
    decoded = -1;
    EXPECT_FALSE(MaximumCorrelationDouble(2, 3, table, received, decoded));
    EXPECT_FALSE(
        MaximumCorrelationDoubleIn(CorrelationForm::kAvx2, {2, 3, table, received}, decoded));
    EXPECT_FALSE(MaximumCorrelationDoubleScalar(2, 3, table, received, decoded));
    EXPECT_EQ(decoded, -1);

    Selectors V{};
    V[8] = 5;
    RealParams A{};
    WorkArray work{};
    RealBlock reliability{};
    Word decided{};
    int32_t via_block = -1, ref = -2;
    DecodeBlock(1, V, A, 2, 3, table, work, received, reliability, decided, via_block);
    MaximumCorrelationReference(2, 3, table, received, ref);
    EXPECT_EQ(via_block, ref);

    table[2][2] = 2;
    received[2] = Store6(0.25L);
    EXPECT_FALSE(MaximumCorrelationDouble(2, 3, table, received, decoded));
    EXPECT_FALSE(MaximumCorrelationDoubleScalar(2, 3, table, received, decoded));
    for (int32_t entry : {-2, 3, -1000, 2147483647}) {
        table[2][2] = entry;
        EXPECT_FALSE(MaximumCorrelationDouble(2, 3, table, received, decoded)) << entry;
        EXPECT_FALSE(
            MaximumCorrelationDoubleIn(CorrelationForm::kAvx2, {2, 3, table, received}, decoded));
    }
    table[2][2] = 2;
    DecodeBlock(1, V, A, 2, 3, table, work, received, reliability, decided, via_block);
    MaximumCorrelationReference(2, 3, table, received, ref);
    EXPECT_EQ(via_block, ref);
    EXPECT_EQ(ref, 3);  // 1.25 against 0.75 and -0.5
}

// Every table size the lanes cover and beyond (rows 1..30, words of 1..20
// symbols), with rows past JU holding entries that would raise doubt if
// they were looked at: both double forms decode as the reference.
TEST(CorrelationDecoder, AllTableSizes) {
    int32_t IX = 4242;
    for (int32_t JU = 1; JU <= 30; ++JU) {
        for (int32_t NS : {1, 5, 16, 20}) {
            CodeTableArray table{};
            for (int i = 1; i <= 30; ++i)
                for (int k = 1; k <= NS; ++k) {
                    int32_t next;
                    Real6 u;
                    UniformRandom(IX, next, u);
                    IX = next;
                    table[i][k] = i > JU ? 7 : (u.v < 0.45 ? -1 : (u.v < 0.9 ? 1 : 0));
                }
            for (int b = 0; b < 20; ++b) {
                RealBlock received{};
                for (int k = 1; k <= NS; ++k) {
                    Real6 z;
                    GaussRandom(GaussianForm::kSum12, IX, Store6(0.8L), Store6(0.1L), z);
                    received[k] = z;
                }
                int32_t fast = -1, scalar = -3, avx2 = -4, ref = -2;
                const bool took = MaximumCorrelationDouble(NS, JU, table, received, fast);
                ASSERT_EQ(took, MaximumCorrelationDoubleScalar(NS, JU, table, received, scalar));
                ASSERT_EQ(took, MaximumCorrelationDoubleIn(CorrelationForm::kAvx2,
                                                           {NS, JU, table, received}, avx2));
                MaximumCorrelationReference(NS, JU, table, received, ref);
                if (took) {
                    ASSERT_EQ(fast, ref) << JU << " " << NS;
                    ASSERT_EQ(scalar, ref) << JU << " " << NS;
                    ASSERT_EQ(avx2, ref) << JU << " " << NS;
                }
            }
        }
    }
}

// The minimum-distance decoder (distances eight rows at a time, selections
// instead of branches) against the search written out plainly: random
// tables of every size, decisions with ties and refusals.
TEST(MinimumDistanceDecoder, DecodesAsThePlainSearch) {
    int32_t IX = 99;
    auto draw = [&IX] {
        int32_t next;
        Real6 u;
        UniformRandom(IX, next, u);
        IX = next;
        return u.v;
    };
    for (int32_t JU = 1; JU <= 30; ++JU) {
        for (int32_t NS : {1, 2, 4, 7, 16, 20}) {
            for (int b = 0; b < 40; ++b) {
                CodeTableArray table{};
                for (int i = 1; i <= 30; ++i)
                    for (int k = 1; k <= NS; ++k) table[i][k] = draw() < 0.5 ? -1 : 1;
                if (b % 5 == 0 && JU > 1) {  // a duplicated row: ties
                    for (int k = 1; k <= NS; ++k) table[JU][k] = table[1][k];
                }
                Selectors V{};
                V[8] = 1;
                RealParams A{};
                RealBlock received{}, reliability{};
                for (int k = 1; k <= NS; ++k) received[k] = Store6(draw() - 0.5L);
                Word decided{};
                WorkArray work{};
                int32_t message = -5;
                DecodeBlock(1, V, A, NS, JU, table, work, received, reliability, decided, message);
                int32_t best = NS, second = NS, expected = -5;
                for (int32_t i = 1; i <= JU; ++i) {
                    int32_t d = 0;
                    for (int32_t j = 1; j <= NS; ++j)
                        if (decided[j] != table[i][j]) ++d;
                    if (d < second) {
                        if (d < best) {
                            expected = i;
                            second = best;
                            best = d;
                        } else {
                            second = d;
                        }
                    }
                }
                if (second == best) expected = 0;
                ASSERT_EQ(message, expected) << JU << " " << NS << " " << b;
                int32_t plain = -5;
                MinimumDistancePlain(NS, JU, table, decided, plain);
                ASSERT_EQ(plain, expected) << JU << " " << NS << " " << b;
            }
        }
    }
}
