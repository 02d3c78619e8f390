// Block ranges of the run and the results rebuilt from integer counts.
#include "control/run_counts.h"

#include <cstdio>
#include <cstring>

#include "coding/decoder.h"
#include "coding/source.h"
#include "control/placeholders.h"
#include "control/stops.h"
#include "modem/symbol_chain.h"

namespace {

// log2(JU) when the source sends message numbers and JU is a power of two,
// else -1: the information bits of a block.
int InformationBits(const ParameterStore& P) {
    if (P.V[1] == 5 || P.V[1] == 6) return -1;
    if (P.JU < 1 || (P.JU & (P.JU - 1)) != 0) return -1;
    int bits = 0;
    while ((int32_t{1} << bits) < P.JU) ++bits;
    return bits;
}

// The start of the run: every block array at zero, the code table and the
// first codeword, the symbol before the first block +1.
void StartRun(ParameterStore& P, TrialStorage& T) {
    std::memset(&T, 0, sizeof T);
    MakeBlock(1, P.JU, P.NS, T.CodeTable, P.V, P.A, T.SourceSample, T.MessageNumber, T.NextWord,
              P.IX, T.SourceState);
    T.SentWord[P.NS] = 1;
    T.NextBlock = 1;
}

// The events of the block just decoded.
void CountBlock(const ParameterStore& P, const TrialStorage& T, int bits, RunCounts& c) {
    const int32_t NS = P.NS;
    for (int32_t k = 1; k <= NS; ++k) {
        if (T.Decided[k] == 0) ++c.erasures;
        if (T.Decided[k] != T.SentWord[k]) ++c.symbol_errors;
    }
    ++c.blocks;
    c.symbols += NS;
    const int32_t decoded = T.DecodedMessage;
    if (decoded == 0) ++c.refusals;
    if (decoded != T.MessageCopy && decoded != 0) ++c.word_errors;
    if (bits >= 0) {
        c.bits += bits;
        // A refused block delivers no message: its bits are in the refusal
        // count, not in the bit errors.
        if (decoded != 0) {
            const uint32_t mask = (uint32_t{1} << bits) - 1;
            const uint32_t diff = (static_cast<uint32_t>(decoded - 1) ^
                                   static_cast<uint32_t>(T.MessageCopy - 1)) & mask;
            c.bit_errors += __builtin_popcount(diff);
        }
    }
}

// s := Store6(s + w), n times.
Real6 AddWeightTimes(Real6 s, Real6 w, int64_t n) {
    for (int64_t i = 0; i < n; ++i) s = Store6(s + w);
    return s;
}

}  // namespace

void AddCounts(RunCounts& a, const RunCounts& b) {
    a.blocks += b.blocks;
    a.symbols += b.symbols;
    a.symbol_errors += b.symbol_errors;
    a.erasures += b.erasures;
    a.word_errors += b.word_errors;
    a.refusals += b.refusals;
    a.bit_errors += b.bit_errors;
    a.bits += b.bits;
}

bool CanSplitRun(const ParameterStore&, std::string& reason) {
    reason = "this configuration runs its blocks one after the other";
    return false;
}

void RunBlockRange(ParameterStore& P, TrialStorage& T, int64_t first, int64_t last,
                   const RunControl& control, RunCounts& counts) {
    if (first == 1) {
        StartRun(P, T);
    } else if (first < 1 || first != T.NextBlock) {
        std::string reason;
        CanSplitRun(P, reason);
        std::fprintf(stderr, "chansim: blocks from %lld cannot be run on their own: %s\n",
                     static_cast<long long>(first), reason.c_str());
        EndProgram(2);
    }
    const int32_t NS = P.NS;
    const int32_t JU = P.JU;
    const int bits = InformationBits(P);
    // Counted in 64 bits so that M = 2^31 - 1 ends; the block after the
    // last one is numbered as 32-bit arithmetic wraps it.
    for (int64_t block = first; block <= last; ++block) {
        if (control.stop != nullptr && control.stop->load(std::memory_order_relaxed)) break;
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
        CountBlock(P, T, bits, counts);
        if (P.V[10] != 0) Placeholder("R08CS");
        T.NextBlock = block + 1;
        if (control.blocks_done != nullptr && (block & 1023) == 0) {
            control.blocks_done->store(counts.blocks, std::memory_order_relaxed);
            if (control.word_errors_done != nullptr)
                control.word_errors_done->store(counts.word_errors, std::memory_order_relaxed);
        }
    }
    if (control.blocks_done != nullptr) control.blocks_done->store(counts.blocks);
    if (control.word_errors_done != nullptr) control.word_errors_done->store(counts.word_errors);
}

void ResultsFromCounts(ParameterStore& P, const RunCounts& counts) {
    if (P.M < 1) return;
    // The weights of one block and of one symbol, as the statistics form
    // them at the first block.
    const long double blocks = P.M;
    const long double symbols = P.NS;
    const Real6 block_weight = Store6(1.0L / blocks);
    const Real6 symbol_weight = Store6(block_weight / symbols);
    const Real6 zero = Store6(0.0L);
    P.B[1] = AddWeightTimes(zero, symbol_weight, counts.symbol_errors);
    P.B[2] = AddWeightTimes(zero, symbol_weight, counts.erasures);
    P.B[3] = AddWeightTimes(zero, block_weight, counts.word_errors);
    P.B[4] = AddWeightTimes(zero, block_weight, counts.refusals);
}
