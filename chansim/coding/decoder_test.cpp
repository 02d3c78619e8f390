#include "coding/block_stages_test.h"
#include "coding/decoder.h"

#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/console_capture_test.h"
#include "coding/encoder.h"
#include "coding/statistics.h"

namespace {

Real6 R(long double x) { return Store6(x); }

struct Block {
    Selectors V{};
    RealParams A = console_test::RecordedParams();
    CodeTableArray table{};
    WorkArray work{};
    RealBlock received{};
    RealBlock reliability{};
    Word decided{};
    int32_t decoded = -7;
    int32_t NS = 0;
    int32_t JU = 0;

    Block(int32_t decoder, int32_t code, int32_t ns, int32_t ju) : NS(ns), JU(ju) {
        V[8] = decoder;
        if (code != 0) BuildCodeTable(code, ns, ju, table);
    }
    void Rows(const std::vector<std::vector<int32_t>>& rows) {
        for (size_t i = 0; i < rows.size(); ++i)
            for (size_t j = 0; j < rows[i].size(); ++j)
                table[i + 1][j + 1] = rows[i][j];
    }
    void Receive(const std::vector<long double>& values) {
        for (size_t k = 0; k < values.size(); ++k) received[k + 1] = R(values[k]);
    }
    void Decode(int32_t t = 1) {
        DecodeBlock(t, V, A, NS, JU, table, work, received, reliability, decided, decoded);
    }
    std::vector<int32_t> Decisions() const {
        return std::vector<int32_t>(decided + 1, decided + 1 + NS);
    }
};

}  // namespace

TEST(HardDecision, ThresholdAndReliability) {
    const struct {
        long double r, threshold;
        int32_t decided;
        long double reliability;
    } cases[] = {
        {0.7L, 0.0L, 1, 0.7L},   {-0.7L, 0.0L, -1, 0.7L}, {0.0L, 0.0L, 1, 0.0L},
        {0.2L, 0.5L, -1, 0.3L},  {0.5L, 0.5L, 1, 0.0L},   {-1.0L, -2.0L, 1, 1.0L},
    };
    for (const auto& c : cases) {
        int32_t d = 0;
        Real6 rel = R(-1.0L);
        HardDecision(R(c.r), R(c.threshold), d, rel);
        EXPECT_EQ(d, c.decided) << c.r << " " << c.threshold;
        // The distance is computed from the stored values and then stored.
        const long double diff = c.decided == 1 ? R(c.r) - R(c.threshold) : R(c.threshold) - R(c.r);
        EXPECT_EQ(rel.v, Store6(diff).v) << c.r << " " << c.threshold;
        EXPECT_NEAR(rel.v, c.reliability, 1e-10L);
    }
}

TEST(DecodeBlock, MinimumDistance) {
    const struct {
        const char* name;
        int32_t code, NS, JU;
        std::vector<long double> received;
        int32_t decoded;
    } cases[] = {
        {"Hadamard 4, distance 1 from three rows", 4, 4, 4, {1, 1, 1, -1}, 0},
        {"Hadamard 4, a codeword", 4, 4, 4, {1, -1, -1, 1}, 4},
        {"Hadamard 4, nearest is row 2", 4, 4, 4, {0.3L, -0.8L, 0.1L, -0.2L}, 2},
        {"parity 3, three rows at distance 1", 2, 3, 4, {-1, -1, 1}, 0},
        {"parity 3, a codeword", 2, 3, 4, {-0.1L, 0.2L, 0.3L}, 2},
        {"all words 2, threshold value decides +1", 1, 2, 4, {0, -1}, 3},
        {"empty table: nothing closer than NS", 0, 3, 4, {1, -1, 1}, 0},
    };
    for (const auto& c : cases) {
        Block b(1, c.code, c.NS, c.JU);
        b.Receive(c.received);
        b.Decode();
        EXPECT_EQ(b.decoded, c.decoded) << c.name;
    }
}

TEST(DecodeBlock, MinimumDistanceKeepsSearchingPastATie) {
    // Rows 1 and 2 tie at distance 2, row 3 lies at distance 1.
    Block b(1, 0, 4, 3);
    b.Rows({{1, 1, 1, 1}, {-1, -1, 1, 1}, {1, 1, -1, 1}});
    b.Receive({1, 1, -1, -1});
    b.Decode();
    EXPECT_EQ(b.decoded, 3);
    // A tie after the best one was found is a refusal.
    Block c(1, 0, 4, 3);
    c.Rows({{1, 1, -1, 1}, {-1, -1, 1, 1}, {1, 1, 1, -1}});
    c.Receive({1, 1, -1, -1});
    c.Decode();
    EXPECT_EQ(c.decoded, 0);
}

TEST(DecodeBlock, TrialFlips) {
    // Pass 2 flips symbol 1 and finds message 3; the flip stays.
    Block b(2, 2, 3, 4);
    b.Receive({-1, -1, 1});
    b.Decode();
    EXPECT_EQ(b.decoded, 3);
    EXPECT_EQ(b.Decisions(), (std::vector<int32_t>{1, -1, 1}));

    // An exact match needs no flip.
    b.Receive({0.2L, -0.4L, 0.1L});
    b.Decode();
    EXPECT_EQ(b.decoded, 3);
    EXPECT_EQ(b.Decisions(), (std::vector<int32_t>{1, -1, 1}));

    // The flip of the last symbol is tried too.
    Block last(2, 0, 3, 1);
    last.Rows({{1, 1, -1}});
    last.Receive({1, 1, 1});
    last.Decode();
    EXPECT_EQ(last.decoded, 1);
    EXPECT_EQ(last.Decisions(), (std::vector<int32_t>{1, 1, -1}));

    // No single flip reaches a codeword: refusal, decisions restored.
    Block r(2, 0, 4, 2);
    r.Rows({{1, 1, 1, 1}, {-1, -1, -1, -1}});
    r.Receive({1, 1, -1, -1});
    r.Decode();
    EXPECT_EQ(r.decoded, 0);
    EXPECT_EQ(r.Decisions(), (std::vector<int32_t>{1, 1, -1, -1}));
}

TEST(DecodeBlock, LeastReliable) {
    const struct {
        const char* name;
        std::vector<long double> received;
        int32_t decoded;
    } cases[] = {
        // Reliabilities 0.9, 0.1, 0.5: symbol 2 is flipped, -1 +1 +1 is row 2.
        {"flip the least reliable", {-0.9L, -0.1L, 0.5L}, 2},
        // All equal: the last symbol is flipped, -1 -1 -1 is row 1.
        {"equal reliabilities flip the last", {-0.5L, -0.5L, 0.5L}, 1},
        {"exact match", {0.5L, 0.5L, -0.5L}, 4},
    };
    for (const auto& c : cases) {
        Block b(3, 2, 3, 4);
        b.Receive(c.received);
        b.Decode();
        EXPECT_EQ(b.decoded, c.decoded) << c.name;
        // The decisions are left as the threshold gave them.
        for (int32_t k = 1; k <= 3; ++k)
            EXPECT_EQ(b.decided[k], c.received[k - 1] >= 0 ? 1 : -1) << c.name << " " << k;
        EXPECT_EQ(b.reliability[2].v, R(std::fabs(c.received[1])).v) << c.name;
    }
    // The flipped symbol gives no codeword: refusal.
    Block r(3, 0, 4, 2);
    r.Rows({{1, 1, 1, 1}, {-1, -1, -1, -1}});
    r.Receive({1, 0.9L, -0.1L, -0.8L});
    r.Decode();
    EXPECT_EQ(r.decoded, 0);
    EXPECT_EQ(r.Decisions(), (std::vector<int32_t>{1, 1, -1, -1}));
}

TEST(DecodeBlock, ErasuresRefuseEveryWord) {
    Block b(4, 1, 3, 8);
    b.A[192] = R(0.5L);
    b.A[193] = R(-0.5L);
    b.Receive({0.7L, 0.2L, -0.9L});
    b.Decode();
    EXPECT_EQ(b.Decisions(), (std::vector<int32_t>{1, 0, -1}));
    EXPECT_EQ(b.decoded, 0);
    // The values on the thresholds themselves are erased.
    b.Receive({0.5L, -0.5L, 0.0L});
    b.Decode();
    EXPECT_EQ(b.Decisions(), (std::vector<int32_t>{0, 0, 0}));
    // Crossed thresholds: the lower test comes second and wins.
    b.A[192] = R(0.5L);
    b.A[193] = R(0.8L);
    b.Receive({0.7L, 0.9L, 0.3L});
    b.Decode();
    EXPECT_EQ(b.Decisions(), (std::vector<int32_t>{-1, 1, -1}));
}

TEST(DecodeBlock, MaximumCorrelation) {
    const struct {
        std::vector<long double> received;
        int32_t decoded;
    } cases[] = {
        {{0.9L, -0.2L, 0.3L, 0.1L}, 2},  // 1.1, 1.3, 0.3, 0.9
        {{1, 0, 0, 0}, 1},               // all equal: the lowest number
        {{0, 1, 0, 0}, 1},               // rows 1 and 3 tie
        {{0, -1, 0, 0}, 2},              // rows 2 and 4 tie
        {{-1, -1, -1, -1}, 2},           // rows 2..4 tie at 0
        {{0.1L, -0.1L, -0.1L, 0.1L}, 4},
    };
    for (const auto& c : cases) {
        Block b(5, 4, 4, 4);
        b.A[191] = R(0.05L);
        b.Receive(c.received);
        b.Decode();
        EXPECT_EQ(b.decoded, c.decoded) << c.received[0] << " " << c.received[1];
        // The hard decisions at A[191] are filled in for the statistics.
        for (int32_t k = 1; k <= 4; ++k) {
            EXPECT_EQ(b.decided[k], c.received[k - 1] > 0.05L ? 1 : -1);
            EXPECT_EQ(b.reliability[k].v,
                      Store6(std::fabs(R(c.received[k - 1]) - R(0.05L))).v);
        }
    }
}

TEST(DecodeBlock, MaximumCorrelationRoundsEachAddition) {
    // 2^41 - 1 is stored as 2^41 (half a unit of the 40th bit, away from
    // zero), so both rows correlate to 0 and row 1 wins the tie; unrounded
    // sums would give -1 and +1.
    Block b(5, 0, 3, 2);
    b.Rows({{1, 1, -1}, {-1, -1, 1}});
    b.Receive({0x1p41L, -1.0L, 0x1p41L});
    b.Decode();
    EXPECT_EQ(b.decoded, 1);
    b.Receive({0x1p41L, -2.0L, 0x1p41L});
    b.Decode();
    EXPECT_EQ(b.decoded, 2);
}

TEST(DecodeBlock, ReservedDecodersRefuseWithHardDecisions) {
    const char* names[] = {"R08BS", "R08BT", "R08BU", "R08BV", "R08BW"};
    for (int32_t decoder = 6; decoder <= 10; ++decoder) {
        Block b(decoder, 4, 4, 4);
        b.A[191] = R(0.25L);
        b.Receive({0.3L, 0.2L, -1, 1});
        console_test::StartCapture();
        b.Decode(1);
        b.Decode(2);
        const std::string out = console_test::EndCapture();
        const std::string line =
            console_test::Cp866(std::string("Procedure ") + names[decoder - 6] + " отсутствует;\n");
        EXPECT_EQ(out, line + line);
        EXPECT_EQ(b.decoded, 0);
        EXPECT_EQ(b.Decisions(), (std::vector<int32_t>{1, -1, -1, 1}));
        EXPECT_EQ(b.reliability[3].v, Store6(1.25L).v);
    }
}

TEST(DecodeBlockDeathTest, DecoderTypeOutsideTheList) {
    for (int32_t decoder : {0, 11, -3}) {
        const std::string path = console_test::ChildOutputPath();
        EXPECT_EXIT(
            {
                stop_test::EndAsTheProgram([&] {
                    console_test::RedirectChildOutput(path);
                    Block b(decoder, 1, 2, 4);
                    b.Decode();
                });
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(console_test::ChildOutput(path),
                  console_test::Cp866(" Неверно задан тип декодирующего устройства V[8]= " +
                                     std::to_string(decoder) + "\n"));
    }
}

// What the statistics see after a correction: decoder 2 leaves the
// corrected symbol, decoder 3 the decisions before it.
TEST(DecodeBlock, CorrectedSymbolsSeenByTheStatistics) {
    const struct {
        int32_t decoder;
        long double symbol_errors;
    } cases[] = {{2, 0.0L}, {3, 1.0L / 3}};
    for (const auto& c : cases) {
        Block b(c.decoder, 2, 3, 4);
        // Row 3 (+1 -1 +1) sent, symbol 1 received wrong and least reliable.
        b.Receive({-0.1L, -0.9L, 0.8L});
        b.Decode();
        EXPECT_EQ(b.decoded, 3) << c.decoder;
        const Word sent = {0, 1, -1, 1};
        Results B{};
        WorkArray weights{};
        const Real6 sample = R(0.0L);
        CountErrors(1, 1, b.V, b.A, 3, sample, 3, sent, b.received, b.decided, b.decoded, B,
                    weights);
        EXPECT_EQ(B[1].v, Store6(c.symbol_errors).v) << c.decoder;
        EXPECT_EQ(B[3].v, 0.0L);
        EXPECT_EQ(B[4].v, 0.0L);
    }
}
