// The Monte-Carlo loop: the source works one block ahead, so that the
// channel sees the first symbol of the block after the one being sent.
#include "control/trials.h"

#include <cstring>

#include "coding/decoder.h"
#include "coding/source.h"
#include "coding/statistics.h"
#include "modem/symbol_chain.h"

void RunTrials(ParameterStore& P, TrialStorage& T) {
    // Every block array and scalar starts at zero, so that placeholders and
    // the first block read defined values.
    std::memset(&T, 0, sizeof T);

    const int32_t NS = P.NS;
    const int32_t JU = P.JU;
    MakeBlock(1, JU, NS, T.CodeTable, P.V, P.A, T.SourceSample, T.MessageNumber, T.NextWord, P.IX,
              T.SourceState);
    T.SentWord[NS] = 1;  // the symbol before the first block is +1
    if (P.M < 1) return;

    for (int32_t t = 1; t <= P.M; ++t) {
        T.SampleCopy = T.SourceSample;
        T.MessageCopy = T.MessageNumber;
        T.PrevSymbol = T.SentWord[NS];
        for (int32_t k = 1; k <= NS; ++k) T.SentWord[k] = T.NextWord[k];
        MakeBlock(t + 1, JU, NS, T.CodeTable, P.V, P.A, T.SourceSample, T.MessageNumber,
                  T.NextWord, P.IX, T.SourceState);
        TransmitBlock(t, P.V, P.A, T.S, P.IX, T.SentWord, NS, T.Received, T.PrevSymbol,
                      T.NextWord);
        DecodeBlock(t, P.V, P.A, NS, JU, T.CodeTable, T.DecoderWork, T.Received, T.Reliability,
                    T.Decided, T.DecodedMessage);
        CountErrors(t, P.M, P.V, P.A, NS, T.SampleCopy, T.MessageCopy, T.SentWord, T.Received,
                    T.Decided, T.DecodedMessage, P.B, T.StatWeights);
    }
}
