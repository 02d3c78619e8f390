#include "coding/block_stages_test.h"
#include "coding/statistics.h"

#include <gtest/gtest.h>

#include <string>

#include "base/console_capture_test.h"

namespace {

Real6 R(long double x) { return Store6(x); }

struct Counters {
    Selectors V{};
    RealParams A = console_test::RecordedParams();
    Results B{};
    WorkArray weights{};
    Word sent{};
    Word decided{};
    RealBlock received{};
    Real6 sample{};
    int32_t M, NS;
    Counters(int32_t m, int32_t ns) : M(m), NS(ns) {
        for (int32_t k = 1; k <= NS; ++k) sent[k] = decided[k] = k % 2 ? 1 : -1;
    }
    void Count(int32_t t, int32_t message_sent, int32_t decoded) {
        CountErrors(t, M, V, A, NS, sample, message_sent, sent, received, decided, decoded, B,
                    weights);
    }
};

}  // namespace

TEST(CountErrors, NothingWrongCountsNothing) {
    Counters r(4, 5);
    for (int i = 1; i <= 4; ++i) r.B[i] = R(9.0L);  // left from the configuration
    for (int32_t t = 1; t <= 4; ++t) r.Count(t, 2, 2);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(r.B[i].v, 0.0L) << i;
    EXPECT_EQ(r.weights[2].v, 0.25L);
    EXPECT_EQ(r.weights[1].v, Store6(0.25L / 5).v);
}

TEST(CountErrors, RefusalIsNotAWrongWord) {
    Counters r(4, 5);
    r.Count(1, 3, 3);
    r.Count(2, 3, 0);
    r.Count(3, 1, 1);
    r.Count(4, 2, 2);
    EXPECT_EQ(r.B[4].v, 0.25L);
    EXPECT_EQ(r.B[3].v, 0.0L);

    Counters w(4, 5);
    w.Count(1, 3, 1);  // wrong word
    w.Count(2, 0, 0);  // refusal of a word with no message number
    w.Count(3, 0, 4);  // a symbol source with a word decoder that never refuses
    w.Count(4, 2, 2);
    EXPECT_EQ(w.B[3].v, 0.5L);
    EXPECT_EQ(w.B[4].v, 0.25L);
}

TEST(CountErrors, ErasuresCountAsSymbolErrorsToo) {
    // Decoder 4: every word refused, symbols counted one by one.
    Counters r(2, 4);
    r.decided[1] = 0;            // erased
    r.decided[2] = -r.sent[2];   // wrong
    r.Count(1, 1, 0);
    r.decided[1] = r.sent[1];
    r.decided[2] = r.sent[2];
    r.Count(2, 1, 0);
    EXPECT_EQ(r.B[1].v, 0.25L);  // 2 of 8 symbols
    EXPECT_EQ(r.B[2].v, 0.125L);
    EXPECT_EQ(r.B[4].v, 1.0L);
    EXPECT_EQ(r.B[3].v, 0.0L);
}

TEST(CountErrors, WeightsFromTheStoredValueAndRoundedSums) {
    // 1/7 and 1/35: the symbol weight comes from the stored 1/7, which is
    // not the stored 1/35; 35 and 7 rounded additions fall short of 1.
    Counters r(7, 5);
    for (int32_t k = 1; k <= 5; ++k) r.decided[k] = -r.sent[k];
    for (int32_t t = 1; t <= 7; ++t) r.Count(t, 1, 2);
    EXPECT_EQ(r.weights[2].v, 0x1.2492492492p-3L);
    EXPECT_EQ(r.weights[1].v, 0x1.d41d41d41cp-6L);
    EXPECT_NE(r.weights[1].v, Store6(1.0L / 35).v);
    EXPECT_EQ(r.B[1].v, 0x1.fffffffffp-1L);
    EXPECT_EQ(r.B[3].v, 0x1.fffffffffep-1L);

    // Three thirds add up to exactly 1 in 40 bits.
    Counters t3(3, 3);
    for (int32_t t = 1; t <= 3; ++t) t3.Count(t, 1, 0);
    EXPECT_EQ(t3.weights[2].v, 0x1.5555555556p-2L);
    EXPECT_EQ(t3.B[4].v, 1.0L);

    // One refusal in 256 blocks.
    Counters q(256, 16);
    q.Count(1, 1, 0);
    for (int32_t t = 2; t <= 256; ++t) q.Count(t, 1, 1);
    EXPECT_EQ(q.B[4].v, 0.00390625L);
}

TEST(CountErrors, ExtraStatisticsPlaceholderOncePerBlock) {
    Counters r(3, 2);
    r.V[10] = 1;
    r.decided[1] = -r.sent[1];
    console_test::StartCapture();
    for (int32_t t = 1; t <= 3; ++t) r.Count(t, 1, 1);
    const std::string out = console_test::EndCapture();
    const std::string line = console_test::Cp866("Procedure R08CS отсутствует;\n");
    EXPECT_EQ(out, line + line + line);
    EXPECT_EQ(r.B[1].v, Store6(Store6(Store6(1.0L / 3) / 2) * 3).v);
    EXPECT_EQ(r.B[3].v, 0.0L);
}
