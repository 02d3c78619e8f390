// The tables of the modem's families: synchronisation (timing) errors V[3],
// the synchronous detector V[4] and fading V[6], and the names of the A[]
// entries they read.
#pragma once

#include "base/model_table.h"

namespace entry {
// Timing errors V[3].
inline constexpr int kTimingOffset = 131;
inline constexpr int kTimingDeviation = 132;
inline constexpr int kTimingCorrelation = 133;
inline constexpr int kTimingWeakFading = 134;
inline constexpr int kTimingWeakSymbols = 135;
inline constexpr int kTimingStrongSymbols = 136;
// Synchronous detector V[4].
inline constexpr int kInversionProbability = 141;
inline constexpr int kReferenceCorrelation = 142;
inline constexpr int kReferenceDeviation = 143;
inline constexpr int kReferenceQuadrature = 144;
inline constexpr int kDetectorWeakFading = 145;
inline constexpr int kDetectorWeakSymbols = 146;
inline constexpr int kDetectorStrongSymbols = 147;
inline constexpr int kRelockInversion = 148;
// Fading V[6]: type 2 (Rician) and type 3 (periodic) read the same slots.
inline constexpr int kFadingDeviation = 161;
inline constexpr int kFadingCorrelation = 162;
inline constexpr int kFadingConstant = 163;
inline constexpr int kFadePeriod = 161;
inline constexpr int kFadeSharpness = 162;
inline constexpr int kRippleFrequency = 163;
inline constexpr int kRippleDepth = 164;
}  // namespace entry

const ModelFamily& TimingFamily();
const ModelFamily& DetectorFamily();
const ModelFamily& FadingFamily();
