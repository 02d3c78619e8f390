// Which links get batch-means intervals: those with a model that the
// tables mark as carrying state across blocks.
#include "engine/interval_method.h"

#include <gtest/gtest.h>

#include <string>

#include "base/model_table.h"
#include "modem/parameter_names.h"

namespace {

// Uncoded words over Gaussian noise: nothing carried.
ParameterStore Plain() {
    ParameterStore P{};
    P.NS = 4;
    P.JU = 16;
    P.M = 100;
    P.IX = 1;
    P.V[1] = 4;
    P.V[2] = 1;
    P.V[3] = 1;
    P.V[4] = 1;
    P.V[6] = 1;
    P.V[7] = 1;
    P.V[8] = 1;
    P.V[9] = 1;
    P.A[151] = Store6(0.5L);
    return P;
}

}  // namespace

TEST(IntervalMethod, FromTheModelsThatCarryStateAcrossBlocks) {
    const struct {
        char array;
        int index;
        long double value;
        const char* names;  // empty: Wilson's interval
    } cases[] = {
        {'V', 1, 1, ""},  // the sine source: its phase follows the block number
        {'V', 1, 2, "message source type (ISTINF) V[1] = 2"},
        {'V', 1, 6, "message source type (ISTINF) V[1] = 6"},
        {'V', 3, 2, "timing error model V[3] = 2"},
        {'V', 4, 3, "synchronous detector type V[4] = 3"},
        {'V', 6, 2, "fading model V[6] = 2"},
        {'V', 6, 3, ""},  // the periodic fade: a function of the symbol number
        {'V', 6, 4, ""},  // a placeholder carries nothing
        {'V', 7, 6, "radio channel type V[7] = 6"},
        {'A', 152, 0.5L, ""},  // the harmonic interferer: a deterministic phase
        {'A', 156, 0.5L, "RandomPulses A[156] > 0"},
        {'A', 201, 0.5L, "PulseTrain A[201] > 0"},
        {'A', 206, 0.5L, "CorrelatedNoiseSample A[206] > 0"},
        {'A', 206, -0.5L, ""},  // switched off
    };
    EXPECT_EQ(IntervalMethodOf(Plain()), IntervalMethod::kWilson);
    for (const auto& c : cases) {
        ParameterStore P = Plain();
        if (c.array == 'V')
            P.V[c.index] = static_cast<int32_t>(c.value);
        else
            P.A[c.index] = Store6(c.value);
        const std::string which = StateCarriedAcrossBlocks(P);
        // The family names are the tables' own: the selector part is compared.
        const std::string want = c.names;
        if (want.empty()) {
            EXPECT_EQ(which, "") << c.array << "[" << c.index << "] = " << static_cast<double>(c.value);
            EXPECT_EQ(IntervalMethodOf(P), IntervalMethod::kWilson);
        } else {
            const std::string tail = want.substr(want.rfind(c.array == 'V' ? "V[" : "A["));
            EXPECT_NE(which.find(tail), std::string::npos) << which << " / " << want;
            EXPECT_EQ(IntervalMethodOf(P), IntervalMethod::kBatchMeans);
        }
    }
    // Two at once are both named.
    ParameterStore P = Plain();
    P.V[6] = 2;
    P.A[206] = Store6(0.3L);
    EXPECT_NE(StateCarriedAcrossBlocks(P).find(", "), std::string::npos);
    EXPECT_STREQ(IntervalMethodName(IntervalMethod::kBatchMeans), "batch-means95");
    EXPECT_STREQ(IntervalMethodName(IntervalMethod::kWilson), "wilson95");
}
