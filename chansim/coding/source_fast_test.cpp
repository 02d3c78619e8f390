// The given-probabilities source with its running sum in double, against
// the running sum of extended stores.
#include <gtest/gtest.h>

#include "coding/random.h"
#include "coding/source.h"

namespace {

// The source's search with every sum stored from extended precision.
int32_t ReferenceMessage(int32_t JU, const RealParams& A, int32_t IX, int32_t previous) {
    int32_t next;
    Real6 u;
    UniformRandom(IX, next, u);
    Real6 cum = Store6(0.0L);
    for (int32_t i = 1; i <= JU; ++i) {
        cum = Store6(cum + A[i]);
        if (cum >= u) return i;
    }
    return previous;
}

void Check(int32_t JU, const RealParams& A, int draws) {
    Selectors V{};
    V[1] = 4;
    int32_t IX = 12345;
    int32_t message = 0;
    for (int d = 0; d < draws; ++d) {
        const int32_t expected = ReferenceMessage(JU, A, IX, message);
        Real6 sample{};
        SourceStateArray state{};
        MessageSource(d + 1, V, JU, A, IX, sample, message, state);
        ASSERT_EQ(message, expected) << "draw " << d;
    }
}

}  // namespace

// Equal probabilities, uneven ones of every size, a table that sums below
// 1 (the message number stays as it was), and one whose second running sum
// is an inexact 40-bit midpoint in double (the search is redone in
// extended precision, where the sum rounds up).
TEST(GivenProbabilitiesDouble, ChoosesAsTheStoredSums) {
    RealParams A{};
    for (int i = 1; i <= 16; ++i) A[i] = Store6(0.0625L);
    Check(16, A, 20000);
    for (int i = 1; i <= 30; ++i) A[i] = Store6(1.0L / (i * (i + 1.0L)) + 1e-9L * i);
    Check(30, A, 20000);
    for (int i = 1; i <= 5; ++i) A[i] = Store6(0.1L);
    Check(5, A, 5000);
    RealParams B{};
    B[1] = Store6(0.5L);
    B[2] = Store6(0x1p-41L - 0x1p-80L);  // 0.5 + this: inexact midpoint in double
    B[3] = Store6(0.5L);
    Check(3, B, 5000);
}
