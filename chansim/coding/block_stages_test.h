// For the tests: the block stages called on loose arrays, as the tests
// hold them. Each packs the arrays into the store and block records that
// the stage takes, runs it, and copies back what the stage may change.
#pragma once

#include <cstring>
#include <memory>

#include "base/blocks.h"
#include "coding/decoder.h"
#include "coding/source.h"
#include "coding/statistics.h"

// The records start at zero apart from what the constructor receives, so a caller sets further
// inputs such as IX or M itself. A test that keeps one object across blocks also keeps the digests
// made at block 1; the wrappers below build a new object for each call and lose them.
struct BlockRecords {
    ParameterStore P{};
    std::unique_ptr<TrialStorage> T = std::make_unique<TrialStorage>();
    BlockRecords(const Selectors& V, const RealParams& A, int32_t NS, int32_t JU) {
        std::memcpy(P.V, V, sizeof P.V);
        P.A = A;
        P.NS = NS;
        P.JU = JU;
        // This also zeroes padding and members with default initialisers. The digests then read as
        // not ready, which sends the stages to their plain forms until block 1 fills them.
        std::memset(T.get(), 0, sizeof *T);
    }
};

inline void MakeBlock(int32_t t, int32_t JU, int32_t NS, CodeTableArray& CodeTable,
                      const Selectors& V, const RealParams& A, Real6& SourceSample,
                      int32_t& MessageNumber, Word& NextWord, int32_t& IX,
                      SourceStateArray& SourceState) {
    // This wrapper takes JU before NS, while BlockRecords and DecodeBlock take NS first. Both are
    // int32_t, so a swapped pair would compile without complaint.
    BlockRecords r(V, A, NS, JU);
    r.P.IX = IX;
    std::memcpy(r.T->CodeTable, CodeTable, sizeof CodeTable);
    r.T->SourceSample = SourceSample;
    r.T->MessageNumber = MessageNumber;
    std::memcpy(r.T->NextWord, NextWord, sizeof NextWord);
    std::memcpy(r.T->SourceState, SourceState, sizeof SourceState);
    MakeBlock(t, r.P, *r.T);
    // Handing the generator state back lets the next call continue the random sequence; the code
    // table returns too, since later blocks need the one built at block 1.
    IX = r.P.IX;
    std::memcpy(CodeTable, r.T->CodeTable, sizeof CodeTable);
    SourceSample = r.T->SourceSample;
    MessageNumber = r.T->MessageNumber;
    std::memcpy(NextWord, r.T->NextWord, sizeof NextWord);
    std::memcpy(SourceState, r.T->SourceState, sizeof SourceState);
}

// The outputs are copied in as well as out, so whatever the stage leaves untouched returns with
// the caller's old value. The new records hold no digest, so the decoders read CodeTable itself.
inline void DecodeBlock(int32_t t, const Selectors& V, const RealParams& A, int32_t NS,
                        int32_t JU, const CodeTableArray& CodeTable, WorkArray& DecoderWork,
                        const RealBlock& Received, RealBlock& Reliability, Word& Decided,
                        int32_t& DecodedMessage) {
    BlockRecords r(V, A, NS, JU);
    std::memcpy(r.T->CodeTable, CodeTable, sizeof CodeTable);
    std::memcpy(r.T->DecoderWork, DecoderWork, sizeof DecoderWork);
    std::memcpy(r.T->Received, Received, sizeof Received);
    std::memcpy(r.T->Reliability, Reliability, sizeof Reliability);
    std::memcpy(r.T->Decided, Decided, sizeof Decided);
    r.T->DecodedMessage = DecodedMessage;
    DecodeBlock(t, r.P, *r.T);
    std::memcpy(DecoderWork, r.T->DecoderWork, sizeof DecoderWork);
    std::memcpy(Reliability, r.T->Reliability, sizeof Reliability);
    std::memcpy(Decided, r.T->Decided, sizeof Decided);
    DecodedMessage = r.T->DecodedMessage;
}

inline void CountErrors(int32_t t, int32_t M, const Selectors& V, const RealParams& A,
                        int32_t NS, const Real6& SampleCopy, int32_t MessageCopy,
                        const Word& SentWord, const RealBlock& Received, const Word& Decided,
                        int32_t DecodedMessage, Results& B, WorkArray& StatWeights) {
    // The caller supplies no row count, so JU is 0 here.
    BlockRecords r(V, A, NS, 0);
    r.P.M = M;
    // B and StatWeights go in before the call, so the stage works on from the caller's running
    // contents and not from zero.
    std::memcpy(r.P.B, B, sizeof B);
    r.T->SampleCopy = SampleCopy;
    r.T->MessageCopy = MessageCopy;
    std::memcpy(r.T->SentWord, SentWord, sizeof SentWord);
    std::memcpy(r.T->Received, Received, sizeof Received);
    std::memcpy(r.T->Decided, Decided, sizeof Decided);
    r.T->DecodedMessage = DecodedMessage;
    std::memcpy(r.T->StatWeights, StatWeights, sizeof StatWeights);
    CountErrors(t, r.P, *r.T);
    std::memcpy(B, r.P.B, sizeof B);
    std::memcpy(StatWeights, r.T->StatWeights, sizeof StatWeights);
}
