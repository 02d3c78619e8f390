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

    // Counted in 64 bits so that M = 2^31 - 1 ends; the block after the
    // last one is numbered as 32-bit arithmetic wraps it.
    for (int64_t block = 1; block <= P.M; ++block) {
        const int32_t t = static_cast<int32_t>(block);
        const int32_t following = static_cast<int32_t>(static_cast<uint32_t>(block + 1));
        T.SampleCopy = T.SourceSample;
        T.MessageCopy = T.MessageNumber;
        T.PrevSymbol = T.SentWord[NS];
        for (int32_t k = 1; k <= NS; ++k) T.SentWord[k] = T.NextWord[k];
        MakeBlock(following, JU, NS, T.CodeTable, P.V, P.A, T.SourceSample, T.MessageNumber,
                  T.NextWord, P.IX, T.SourceState);
        TransmitBlock(t, P.V, P.A, T.S, P.IX, T.SentWord, NS, T.Received, T.PrevSymbol,
                      T.NextWord);
        DecodeBlock(t, P.V, P.A, NS, JU, T.CodeTable, T.DecoderWork, T.Received, T.Reliability,
                    T.Decided, T.DecodedMessage);
        CountErrors(t, P.M, P.V, P.A, NS, T.SampleCopy, T.MessageCopy, T.SentWord, T.Received,
                    T.Decided, T.DecodedMessage, P.B, T.StatWeights);
    }
}
