/*
 * Checks the path a sweep takes: list text is parsed into numbers, a number is turned back into
 * text, and that text is stored in one named entry of a ParameterStore. A second group derives
 * code rate and symbol energy from a configured link, converts between Eb/N0 and noise deviation
 * with them, and checks which decibel points are usable. The last test covers how blocks are split
 * into chunks. Refusals are matched on a fragment of the error text, so rewording a message in the
 * engine can fail tests here.
 */
#include "engine/sweep_values.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "engine/record_values.h"
#include "app/sweep.h"

namespace {

struct ListCase {
    const char* text;
    std::vector<long double> values;
};

TEST(SweepList, RangesAndLists) {
    const ListCase cases[] = {
        {"0:2:8", {0, 2, 4, 6, 8}},
        {"8:-2:0", {8, 6, 4, 2, 0}},
        {"1:1:1", {1}},
        {"0:3:8", {0, 3, 6}},  // 8 is not reached by whole steps
        {"1,2.5,-3", {1, 2.5L, -3}},
        {"7", {7}},
        {"1e-2:1e-2:3e-2", {0.01L, 0.02L, 0.03L}},
    };
    for (const ListCase& c : cases) {
        std::vector<long double> v;
        std::string error;
        ASSERT_TRUE(ParseSweepList(c.text, v, error)) << c.text << ": " << error;
        // This has to be an ASSERT: the loop below indexes c.values by positions of v, and a
        // longer v would read past its end.
        ASSERT_EQ(v.size(), c.values.size()) << c.text;
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(static_cast<double>(v[i]), static_cast<double>(c.values[i]), 1e-15)
                << c.text;
    }
    // An inexact step still ends on the stop value: eleven points.
    std::vector<long double> v;
    std::string error;
    ASSERT_TRUE(ParseSweepList("0:0.1:1", v, error));
    ASSERT_EQ(v.size(), 11u);
    EXPECT_EQ(SweepValueText(v.back()), "1");
    // Steps of 0.1 are inexact in binary, so 0.3 comes out clean only if the text is rounded to
    // fewer digits than a long double carries.
    EXPECT_EQ(SweepValueText(v[3]), "0.3");
}

TEST(SweepList, RefusesBadLists) {
    // Every text here must fail for its own reason. For example, "0:1e-9:1" is well formed but
    // would make about a thousand million points, so it is refused for its count.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"0:0:5", "step of 0"},
        {"0:-1:5", "leads away"},
        {"5:1:0", "leads away"},
        {"0:1", "not start:step:stop"},
        {"0:1:2:3", "not start:step:stop"},
        {"0:x:2", "not a number"},
        {"1,,2", "not a number"},
        {"", "not a number"},
        {"1 ,2", "not a number"},  // a record value has no trailing blank
        {"0:1e-9:1", "more than"},
        {"nan", "not a number"},
    };
    for (const auto& c : cases) {
        std::vector<long double> v;
        std::string error;
        EXPECT_FALSE(ParseSweepList(c.text, v, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
    }
}

// The text of a value, read back through the record rules, gives the same
// 40-bit value that the value itself rounds to.
TEST(SweepList, ValueTextReproducesTheStoredValue) {
    for (long double x : {0.707106781186547524L, 0.1L, 1.0L / 3.0L, 123456.789012345678L,
                          2.5e-7L, -0.35L}) {
        const std::string text = SweepValueText(x);
        long double back;
        ASSERT_TRUE(ParseConfigValue(text.data(), static_cast<int>(text.size()), back)) << text;
        // Equality is asked after Store6 on both sides, so the text may drop digits that the
        // 40-bit form cannot hold, but none that would change the stored bits.
        EXPECT_EQ(Store6(back).v, Store6(x).v) << text;
    }
}

TEST(SweepRecord, StoresLikeTheReader) {
    ParameterStore P{};
    std::string error;
    ASSERT_TRUE(StoreSweepValue(P, "A[151]", "0.5", error)) << error;
    EXPECT_EQ(P.A[151].v, 0.5L);
    ASSERT_TRUE(StoreSweepValue(P, "M", "2.5", error));
    EXPECT_EQ(P.M, 2);  // halves to even
    // Together with 2.5 above this pins the rounding: halves going up would have given 3 for M,
    // and truncation would give 3 here.
    ASSERT_TRUE(StoreSweepValue(P, "V[3]", "3.5", error));
    EXPECT_EQ(P.V[3], 4);
    ASSERT_TRUE(StoreSweepValue(P, "IX", "777", error));
    EXPECT_EQ(P.IX, 777);
    // Names must match exactly: a trailing blank, a lower-case letter or extra characters after
    // the bracket are refused, as are indices outside the stored range. 1e10 does parse as a
    // number and is refused for its size.
    const struct {
        const char* name;
        const char* value;
        const char* says;
    } refused[] = {
        {"B[1]", "1", "result entry"},
        {"A[251]", "1", "not one the configuration stores"},
        {"A[0]", "1", "not one the configuration stores"},
        {"JU ", "16", "not one the configuration stores"},
        {"v[1]", "1", "not one the configuration stores"},
        {"A[1]x", "1", "not one the configuration stores"},
        {"M", "1e10", "does not fit"},
        {"A[151]", "0.5 ", "not a number"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(StoreSweepValue(P, c.name, c.value, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

// The baseline that the Eb/N0 tests alter one aspect at a time. With JU = 16 and NS = 4 the rate
// is log2(16) / 4 = 1. Entries not set here stay zero, V[5] among them.
ParameterStore UncodedLink() {
    ParameterStore P{};
    P.NS = 4;
    P.JU = 16;
    P.M = 1000;
    P.IX = 12345;
    P.V[1] = 4;
    P.V[2] = 1;
    P.V[3] = P.V[4] = P.V[6] = P.V[7] = P.V[8] = P.V[9] = 1;
    // Sixteen equal entries of 1/16 sum to 1, and 1/16 is a power of two, so it is stored without
    // rounding.
    for (int i = 1; i <= 16; ++i) P.A[i] = Store6(0.0625L);
    P.A[171] = Store6(1.0L);
    P.A[151] = Store6(0.5L);
    return P;
}

TEST(EbN0, MeaningOfTheConfiguredLink) {
    EbN0Meaning m;
    std::string error;
    ParameterStore P = UncodedLink();
    ASSERT_TRUE(DescribeEbN0(P, m, error)) << error;
    EXPECT_EQ(m.code_rate, 1.0L);
    EXPECT_EQ(m.symbol_energy, 1.0L);
    EXPECT_TRUE(m.antipodal_uncoded);
    // sigma 0.5 at amplitude 1 and rate 1: Eb/N0 = 1 / (2 * 0.25) = 2.
    EXPECT_NEAR(static_cast<double>(EbN0ForNoiseDeviation(m, 0.5L)),
                static_cast<double>(10.0L * std::log10(2.0L)), 1e-15);
    // The inverse of the conversion above: the same 3.01 dB must lead back to deviation 0.5.
    EXPECT_NEAR(static_cast<double>(NoiseDeviationForEbN0(m, 10.0L * std::log10(2.0L))), 0.5,
                1e-15);

    P.V[2] = 4;  // Hadamard code of 16 words: rate 4/16
    P.NS = 16;
    ASSERT_TRUE(DescribeEbN0(P, m, error));
    EXPECT_EQ(m.code_rate, 0.25L);
    EXPECT_FALSE(m.antipodal_uncoded);
    // At 0 dB the squared deviation is energy / (2 * rate) = 1 / (2 * 0.25) = 2.
    EXPECT_NEAR(static_cast<double>(NoiseDeviationForEbN0(m, 0.0L)), std::sqrt(2.0), 1e-15);

    // Start again from the baseline; the code and length set above would otherwise still lower the
    // rate and clear antipodal_uncoded.
    P = UncodedLink();
    P.V[1] = 5;  // symbol source: one binary symbol per channel symbol
    ASSERT_TRUE(DescribeEbN0(P, m, error));
    EXPECT_EQ(m.code_rate, 1.0L);
    EXPECT_TRUE(m.antipodal_uncoded);

    P = UncodedLink();
    P.A[172] = Store6(1.0L);  // quadrature carrier adds its energy
    ASSERT_TRUE(DescribeEbN0(P, m, error));
    // 1^2 from A[171] plus 1^2 from A[172].
    EXPECT_EQ(m.symbol_energy, 2.0L);
    EXPECT_FALSE(m.antipodal_uncoded);

    P = UncodedLink();
    P.V[7] = 3;  // on-off keying, m = 1: levels 1 and 0
    P.A[171] = Store6(1.0L);
    ASSERT_TRUE(DescribeEbN0(P, m, error));
    // The mean over the two levels: (1^2 + 0^2) / 2.
    EXPECT_EQ(m.symbol_energy, 0.5L);
}

TEST(EbN0, RefusedWhereItHasNoMeaning) {
    const struct {
        // A plain function pointer suffices because the lambdas capture nothing; each gets the
        // link to spoil by reference.
        void (*change)(ParameterStore&);
        const char* says;
    } cases[] = {
        {[](ParameterStore& P) { P.V[2] = 7; }, "no code rate"},
        {[](ParameterStore& P) { P.V[1] = 8; }, "source type V[1] = 8"},
        {[](ParameterStore& P) { P.V[1] = 0; }, "source type V[1] = 0"},
        {[](ParameterStore& P) { P.V[7] = 8; }, "V[7] = 8"},
        {[](ParameterStore& P) { P.V[7] = 0; }, "V[7] = 0"},
        {[](ParameterStore& P) { P.JU = 1; }, "carry no information"},
        {[](ParameterStore& P) { P.V[7] = 2; P.A[172] = Store6(-1.0L); }, "A[172] = -1"},
        {[](ParameterStore& P) { P.V[7] = 3; P.A[171] = Store6(-1.0L); }, "A[171] = -1"},
    };
    for (const auto& c : cases) {
        // A fresh link per case, so that a refusal stems from that case's change alone. With JU =
        // 1, for instance, log2(1) = 0 bits are sent and there is no energy per bit.
        ParameterStore P = UncodedLink();
        c.change(P);
        EbN0Meaning m;
        std::string error;
        EXPECT_FALSE(DescribeEbN0(P, m, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(EbN0, TextbookCurve) {
    // Q(sqrt(2)) and Q(sqrt(2 * 10^0.8)).
    EXPECT_NEAR(static_cast<double>(AntipodalBitErrorRate(0.0L)), 0.07864960352514258, 1e-15);
    // The tolerance is absolute: against 1.9e-4 it still demands about eleven correct digits.
    EXPECT_NEAR(static_cast<double>(AntipodalBitErrorRate(8.0L)), 1.9090777407599e-4, 1e-15);
}

// Eb/N0 points: finite, 10^(x/10) without overflow or underflow, and a
// noise deviation that a stored real holds.
TEST(EbN0, PointsWithinTheStoredReals) {
    EbN0Meaning m;
    m.code_rate = 1.0L;
    m.symbol_energy = 1.0L;
    const struct {
        // Long double because 1e400 lies beyond the range of a double; the L suffix on the
        // literals matters for the same reason.
        long double db;
        bool usable;
        const char* says;
    } cases[] = {
        {0.0L, true, ""},
        {-30.0L, true, ""},
        {700.0L, true, ""},   // deviation 2.2e-36
        {-700.0L, true, ""},  // 2.2e+34
        {800.0L, false, "outside the stored reals"},
        {-800.0L, false, "outside the stored reals"},
        {1e400L, false, "overflows"},
        {-1e400L, false, "underflows"},
        {10001.0L, false, "overflows"},
        {std::numeric_limits<long double>::infinity(), false, "overflows"},
        {-std::numeric_limits<long double>::infinity(), false, "underflows"},
        {std::numeric_limits<long double>::quiet_NaN(), false, "is no number"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(CheckEbN0(m, c.db, error), c.usable) << static_cast<double>(c.db);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        if (c.usable) {
            const long double sigma = NoiseDeviationForEbN0(m, c.db);
            EXPECT_GT(sigma, 0.0L);
            // A deviation can be positive as a long double and still become zero when stored, so
            // the stored form is checked separately.
            EXPECT_EQ(static_cast<long double>(Store6(sigma)) > 0.0L, true);
        }
    }
    // Where the limit lies depends on the link: a rate-1/4 code lowers the
    // deviation's bound by 10 log10(4) dB.
    std::string error;
    // The deviation grows with 1 / sqrt(rate). At -765 dB it is about 1.26e38 for rate 1 and
    // 2.51e38 for rate 1/4, and the largest stored real lies between the two.
    m.code_rate = 0.25L;
    EXPECT_FALSE(CheckEbN0(m, -765.0L, error));
    m.code_rate = 1.0L;
    EXPECT_TRUE(CheckEbN0(m, -765.0L, error)) << error;
    // No rate: no meaning, and no division by it.
    m.code_rate = 0.0L;
    EXPECT_FALSE(CheckEbN0(m, 1.0L, error));
}

TEST(SweepChunks, DependOnlyOnBlocksDone) {
    EXPECT_EQ(kSweepChunk, 16384);
    EXPECT_EQ(SweepChunk(0, 1000000), kSweepChunk);
    EXPECT_EQ(SweepChunk(16384, 1000000), kSweepChunk);
    // The expected sizes fit a quarter of the blocks done, with kSweepChunk as the floor and the
    // blocks remaining as the cap: 80000 / 4 = 20000, while 16384 / 4 = 4096 falls under the floor
    // and 999000 leaves just 1000.
    EXPECT_EQ(SweepChunk(80000, 1000000), 20000);
    EXPECT_EQ(SweepChunk(999000, 1000000), 1000);
    EXPECT_EQ(SweepChunk(0, 10), 10);
    // Chunks reach the limit exactly.
    int64_t done = 0;
    while (done < 123457) done += SweepChunk(done, 123457);
    // The loop ends only if chunks stay above zero, and an overshoot would show here as a larger
    // sum. By the sizes above it takes five chunks of 16384, then 20480, then the remaining 21057.
    EXPECT_EQ(done, 123457);
}

}  // namespace
