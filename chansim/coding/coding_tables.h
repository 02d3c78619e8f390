// The tables of the coding families: the message source V[1], the code
// V[2] and the decoder V[8], and the names of the A[] entries they read.
#pragma once

#include "base/model_table.h"

namespace entry {
// Message source V[1]; A[1]..A[6] mean different things per source type.
inline constexpr int kSinePhase = 1;          // type 1
inline constexpr int kSineStep = 2;           // type 1
inline constexpr int kProcessMean = 1;        // type 2
inline constexpr int kProcessDeviation = 2;   // types 2, 3
inline constexpr int kProcessCorrelation = 3; // types 2, 3
inline constexpr int kRiceConstant = 4;       // type 3
inline constexpr int kQuantiserTop = 5;       // types 1, 2, 3
inline constexpr int kQuantiserBottom = 6;    // types 1, 2, 3
inline constexpr int kPlusProbability = 1;    // type 5
inline constexpr int kFirstPlusProbability = 1;   // type 6
inline constexpr int kPlusAfterPlus = 2;      // type 6
inline constexpr int kPlusAfterMinus = 3;     // type 6
inline constexpr int kFixedMessage = 1;       // type 7
// Decoder V[8].
inline constexpr int kDecisionThreshold = 191;
inline constexpr int kErasureTop = 192;
inline constexpr int kErasureBottom = 193;
}  // namespace entry

const ModelFamily& SourceFamily();
// What an A[] entry is for a source type that reads it under no name (the
// message probabilities A[1]..A[JU] of type 4), or empty.
std::string SourceEntryMeaning(int value, int index);
const ModelFamily& CodeFamily();
const ModelFamily& DecoderFamily();
