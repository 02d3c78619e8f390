// Error statistics: every block adds its weight to the counters it
// concerns, so that after M blocks B[1]..B[4] hold relative frequencies.
#include "coding/statistics.h"

#include "base/placeholders.h"
#include "base/real6_double.h"
#include "base/model_table.h"

void AddWeight(Real6& counter, Real6 weight) {
    // A nonzero doubt discards the double sum; the addition is then redone from the counter, which
    // is still unchanged.
    uint64_t doubt = 0;
    const double sum = StoredSum(counter.v, weight.v, doubt);
    counter = doubt == 0 ? Real6{sum} : Store6(counter + weight);
}

void CountErrors(int32_t t, ParameterStore& P, TrialStorage& T) {
    const int32_t M = P.M;
    const Selectors& V = P.V;
    const int32_t NS = P.NS;
    const int32_t MessageCopy = T.MessageCopy;
    const Word& SentWord = T.SentWord;
    const Word& Decided = T.Decided;
    const int32_t DecodedMessage = T.DecodedMessage;
    Results& B = P.B;
    WorkArray& StatWeights = T.StatWeights;
    // Block 1 sets the weights and clears the counters, so it has to be counted before any other.
    // The symbol weight is divided from the stored 1/M, and its rounding can differ from that of
    // 1/(M NS), as for M = 7 and NS = 5.
    if (t == 1) {
        const long double blocks = M;
        const long double symbols = NS;
        StatWeights[2] = Store6(1.0L / blocks);
        StatWeights[1] = Store6(StatWeights[2] / symbols);
        for (int i = 1; i <= 4; ++i) B[i] = Store6(0.0L);
    }
    for (int32_t k = 1; k <= NS; ++k) {
        // An erased symbol also differs from a sent +1 or -1, so it counts in B[1] as well.
        if (Decided[k] == 0) AddWeight(B[2], StatWeights[1]);  // erased
        if (Decided[k] != SentWord[k]) AddWeight(B[1], StatWeights[1]);
    }
    if (DecodedMessage == 0) AddWeight(B[4], StatWeights[2]);  // refused
    // A refusal is excluded here, so a block adds to B[3] or B[4] but not to both.
    if (DecodedMessage != MessageCopy && DecodedMessage != 0) AddWeight(B[3], StatWeights[2]);
    if (V[selector::kExtraStatistics] != 0) Placeholder(P.A.output, "R08CS");
}
