// The tables of the channel family (V[7]) and of the interference
// components, and the names of the A[] entries they read.
#pragma once

#include <cstdint>

#include "base/model_table.h"
#include "base/parameters.h"
#include "channel/radio_channel.h"

// The A[] entries of the radio channels. A[171]..A[174] mean different
// things in different channel types; each name below is one meaning.
namespace entry {
inline constexpr int kWindowWidth = 171;         // types 1, 2, 6: window width w
inline constexpr int kModulationParameter = 171; // type 3: modulation parameter m (rounded)
inline constexpr int kLimiterLevel = 171;        // type 4: output clipped to +-c
inline constexpr int kSamplingSpan = 171;        // types 5, 7: span of the sampling instants
inline constexpr int kQuadrature = 172;          // types 1, 5, 6, 7: constant quadrature q
inline constexpr int kModulationDepth = 172;     // type 2: modulation depth m
inline constexpr int kGainFloorEnvelope = 172;   // type 3: lowest fading the gain follows
inline constexpr int kGainFloor = 173;           // type 2: lowest fading the gain follows
inline constexpr int kGainEnvelope = 173;        // type 3: strength of the gain stage
inline constexpr int kEnvelopeFloor = 173;       // types 5, 7: lowest envelope used as divisor
inline constexpr int kGain = 174;                // type 2: strength of the gain stage
inline constexpr int kSamplingStep = 174;        // types 5, 7: spacing of the sampling instants

// The interference components, added in every receiver channel.
inline constexpr int kNoiseDeviation = 151;      // Gaussian noise deviation
inline constexpr int kHarmonicAmplitude = 152;
inline constexpr int kHarmonicStep = 153;
inline constexpr int kHarmonicPhase = 154;
inline constexpr int kPulseProbability = 155;
inline constexpr int kPulseAmplitude = 156;
inline constexpr int kPulseDuration = 157;
inline constexpr int kReservedB1 = 158;
inline constexpr int kReservedB2 = 159;
inline constexpr int kCorrelationDecay = 160;
inline constexpr int kTrainAmplitude = 201;
inline constexpr int kTrainWidth = 202;
inline constexpr int kTrainTop = 203;
inline constexpr int kTrainShortestSpacing = 204;
inline constexpr int kTrainLongestSpacing = 205;
inline constexpr int kCorrelatedDeviation = 206;
}  // namespace entry

// The radio channel types V[7]: the function of each, its receiver
// channels, draws, carried state and stops.
const ModelFamily& ChannelFamily();
// The interference components; a row's value is the A[] entry that
// switches the component on when above 0.
const ModelFamily& InterferenceFamily();

// The model function of a channel type, or null for a value that runs no
// model (a placeholder or a value outside the list).
using ChannelModel = void (*)(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);
ChannelModel ChannelModelOf(int32_t channel_type);
// The state-only form of a channel type's model, which the state pass of a
// split run calls in its place: it advances what the model carries and the
// generator exactly as the model does, forming no sample (its receiver
// noise skipped by jump-ahead). For a value that runs no model, a step
// that does nothing: such a value writes its line and draws nothing.
using ChannelStateStep = void (*)(const ChannelSymbol& sym, const ChannelContext& context);
ChannelStateStep ChannelStateOf(int32_t channel_type);

// The receiver channels (interference samples per instant) of a channel
// type: 1, 2 or 4; 0 for a value that runs no channel model.
int ReceiverChannels(int32_t channel_type);

// Whether the channel type samples N = A[171] / A[174] + 1 instants per
// symbol (the limiter and its differential form).
bool SamplesManyInstants(int32_t channel_type);
// The limiter's instants per symbol, N = A[171] / A[174] + 1 rounded with
// halves to the even neighbour, 0 below 1, however large (0 for A[174] = 0,
// which stops the run).
long double LimiterInstants(const RealParams& A);
// The same count as the limiter takes it; false, with nothing set, when
// its rounding would stop the run (A[174] = 0, or an N beyond 32 bits).
bool LimiterSamples(const RealParams& A, int64_t& samples);
