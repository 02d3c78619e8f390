// The block storage of one run, owned by the trial driver and handed by
// reference to every stage. All arrays are 1-based: element 0 is unused.
#pragma once

#include <cstdint>

#include "base/parameters.h"

using CodeTableArray = int32_t[31][53];  // CodeTable[1..30][1..52]
using Word = int32_t[21];                // symbols or decisions [1..20]
using RealBlock = Real6[21];             // Received, Reliability [1..20]
using SourceStateArray = Real6[11];      // SourceState[1..10]
using WorkArray = Real6[11];             // DecoderWork, StatWeights [1..10]

// The state that the correlated noise and the pulse train keep for the
// whole run, part of the run's model state below.
struct CorrelatedNoiseState {
    Real6 prev_time;  // previous sampling instant, symbol durations
    Real6 x[5];       // process value of channels 1..4
};
struct PulseTrainState {
    Real6 a1, a2, r;  // phasor of the current pulse and its magnitude
};

// The state the models carry from symbol to symbol and block to block,
// zero at the start of the run and never cleared between blocks. The
// slots S[1..20]:
// S[1], S[2] synchronisation reference; S[3], S[4] detector reference noise;
// S[5], S[6] Rician fading; S[7] harmonic interferer phase; S[8], S[9]
// pending random-pulse remainder; S[10] detector reference sign; S[11]..S[13]
// differential encoder and previous output; S[14] pulse-train centre time;
// S[15] synchronisation lock counter; S[16] detector lock counter; S[17] the
// timing offset held across symbols.
namespace slot {
inline constexpr int kTimingNoise = 1;             // timing offset (type 2) or reference noise, in phase
inline constexpr int kTimingNoiseQuadrature = 2;   // timing reference noise, quadrature
inline constexpr int kReferenceNoise = 3;          // detector reference noise, in phase
inline constexpr int kReferenceNoiseQuadrature = 4;
inline constexpr int kFadingInphase = 5;           // Rician fading's Gauss-Markov components
inline constexpr int kFadingQuadrature = 6;
inline constexpr int kHarmonicPhase = 7;           // harmonic interferer's phase
inline constexpr int kPulseRemainder1 = 8;         // random pulse reaching into the next window
inline constexpr int kPulseRemainder2 = 9;
inline constexpr int kReferenceSign = 10;          // detector reference sign
inline constexpr int kDifferentialCurrent = 11;    // differential encoder: encoded current symbol
inline constexpr int kDifferentialNext = 12;       // encoded next symbol
inline constexpr int kDifferentialOutput = 13;     // previous inner output
inline constexpr int kTrainCentre = 14;            // pulse train's current centre time
inline constexpr int kTimingLockCounter = 15;      // timing lock detector's counter
inline constexpr int kDetectorLockCounter = 16;    // detector lock counter
inline constexpr int kHeldOffset = 17;             // the timing offset held across symbols
}  // namespace slot

struct ModelState {
    Real6 slot[21];
    CorrelatedNoiseState correlated_noise;
    PulseTrainState pulse_train;
    Real6& operator[](int i) { return slot[i]; }
    const Real6& operator[](int i) const { return slot[i]; }
};

// What a model of the symbol chain reads and changes besides its inputs:
// the run's parameters and selectors, the generator state, and the state
// the models carry from symbol to symbol.
struct ModelContext {
    const RealParams& A;
    const Selectors& V;
    int32_t& IX;
    ModelState& S;
};

// What the decoders need of the code table, worked out once when the table
// is made (coding/code_digest.h); all zero, "not ready", until then, and the
// decoders then read the table itself.
struct CodeTableDigest {
    int32_t ready;        // 1: the fields below describe CodeTable for ns, ju
    int32_t ns, ju;
    // Row i as bit masks over positions 1..ns (bit k - 1): where the entry
    // is +1, and where it is +1 or -1.
    uint32_t plus[31];
    uint32_t signed_entries[31];
    int32_t any_signed;   // some row has an entry +1 or -1
    // ns <= 8: the minimum-distance outcome for every pattern of hard
    // decisions (bit k - 1 set where Decided[k] = +1).
    int8_t nearest[256];
    // Every row is +-1 times a row of the Walsh-Hadamard matrix of order ns
    // (ns a power of two): row i is walsh_sign[i] times Walsh function
    // walsh_index[i].
    int32_t walsh;
    int32_t walsh_index[31];
    int32_t walsh_sign[31];
};

// What the independent-symbol source (V[1] = 5) draws against, worked out
// once at block 1 (coding/source.cpp); all zero, "not ready", until then.
struct SymbolSourceDigest {
    int32_t ready;            // 1: plus_up_to holds for the probability with these bits
    uint64_t probability_bits;
    int64_t plus_up_to;       // the states 1..plus_up_to draw +1, the others -1
};

// The bounds of the hard decisions made ahead of the decoder
// (modem/decisions_ahead.h), worked out at the first block that takes them
// for the noise deviation and decision threshold whose bits they keep:
// index 0 for a level -1, 1 for +1, as the random layer's SumBound.
struct DecisionBounds {
    int32_t ready;
    uint64_t sigma_bits, threshold_bits;
    uint64_t units[2];
    int64_t states_below[2];
    int64_t states_from[2];
};

// What the given-probabilities source (V[1] = 4) draws against, worked out
// once at block 1 (coding/source.cpp); all zero, "not ready", until then.
// The draw of state x reaches the running sum of message i exactly when
// x <= up_to[i].
struct MessageSourceDigest {
    int32_t ready;
    int32_t ju;
    int32_t rising;             // up_to[1..ju] never falls
    uint64_t probability_bits[31];
    int64_t up_to[31];
    // The same bounds by the state's top bits, for sums that never fall:
    // states x of bucket b = x >> kMessageBucketShift pass every bound in
    // bucket_below[b] and at most one more, bucket_split[b] (x passes it
    // when x > it); -1 in bucket_below where two or more bounds fall
    // inside the bucket (the bounds are then searched).
    int32_t bucket_below[256];
    int64_t bucket_split[256];
};
inline constexpr int kMessageBucketShift = 23;  // states below 2^31: 256 buckets

struct TrialStorage {
    CodeTableArray CodeTable;
    Word SentWord;
    Word NextWord;
    RealBlock Received;
    ModelState S;
    SourceStateArray SourceState;
    Real6 SourceSample;
    int32_t MessageNumber;
    Word Decided;
    RealBlock Reliability;
    WorkArray DecoderWork;
    int32_t DecodedMessage;
    WorkArray StatWeights;
    int32_t PrevSymbol;
    Real6 SampleCopy;
    int32_t MessageCopy;
    // Kept for runs in block ranges: the block a run continued in chunks
    // goes on with (0: not started, -1: this storage does not hold the state
    // after the last range), the seed, and block 1's message and codeword.
    int64_t NextBlock;
    int32_t Seed;
    int32_t FirstMessage;
    Word FirstWord;
    CodeTableDigest Digest;
    SymbolSourceDigest SymbolDigest;
    MessageSourceDigest MessageDigest;
    // Set by the symbol chain for the block it sent: 1 when it made the
    // hard decisions into Decided itself (and formed no Received value),
    // so that the decoder does not make them again; 2 when it decoded the
    // word into DecodedMessage as well.
    int32_t DecisionsAhead;
    // With DecisionsAhead 1 or 2: the decisions as a mask, bit k - 1 set
    // where Decided[k] is +1 (the others are -1).
    uint32_t DecidedPlus;
    DecisionBounds AheadBounds;
};
