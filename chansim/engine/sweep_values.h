// The points of a sweep: the value list of the command line, the record a
// point changes, and Eb/N0 in dB turned into the Gaussian noise deviation
// A[151] of the configured link.
#pragma once

#include <string>
#include <vector>

#include "base/parameters.h"

// Most points one sweep may have.
inline constexpr int kMaxSweepPoints = 10000;

// "start:step:stop" (stop included when a whole number of steps reaches it,
// to within a millionth of a step) or "v1,v2,...". false with a one-line
// reason for a malformed number, a step of 0, a step whose sign leads away
// from stop, or more than kMaxSweepPoints points.
bool ParseSweepList(const std::string& text, std::vector<long double>& values,
                    std::string& error);

// The text of a point's value as a record value: the shortest of 15
// significant digits, so that "--set NAME=text" or "@NAME=text;" reproduces
// the point.
std::string SweepValueText(long double value);

// Whether NAME is a record the configuration reader stores in the run
// (JU, NS, M, IX, V[1..20], A[1..250]); B entries are results, not inputs.
bool IsSweepableName(const std::string& name, std::string& error);

// Stores "NAME=text" into the store the way the configuration reader
// stores a record (integers rounded half to even after the 40-bit store).
// false with a reason when the value is not a record value.
bool StoreSweepValue(ParameterStore& P, const std::string& name, const std::string& text,
                     std::string& error);

// What Eb/N0 means for a configuration (after the code-dimension checks).
// Eb is the energy per information bit of the signal at the detector for
// fading amplitude 1: symbol_energy / code_rate, where symbol_energy is the
// mean squared signal level of one symbol (both symbols equally likely) and
// code_rate the information bits per channel symbol. A[151] is the noise
// deviation in each real component, so N0 = 2 A[151]^2 and
//   A[151] = sqrt(symbol_energy / (2 code_rate 10^(EbN0/10))).
struct EbN0Meaning {
    long double code_rate = 0.0L;      // log2(JU)/NS, or 1 for a symbol source
    long double symbol_energy = 0.0L;  // mean squared level of a symbol
    bool antipodal_uncoded = false;    // coherent +1/-1 levels at rate 1: BER = Q(sqrt(2 Eb/N0))
};
// false with a one-line reason where the configuration has no Eb/N0.
bool DescribeEbN0(const ParameterStore& P, EbN0Meaning& meaning, std::string& error);
long double NoiseDeviationForEbN0(const EbN0Meaning& meaning, long double ebn0_db);
// Whether Eb/N0 (dB) can be a point: finite, 10^(Eb/N0 / 10) neither
// overflowing nor underflowing, and the noise deviation it gives a stored
// real from 2^-128 to below 2^127 (a point at deviation 0 would have no
// noise, one beyond the stored reals no number). false with a one-line
// reason; the conversion is then never made, so that no arithmetic stop
// fires on it.
bool CheckEbN0(const EbN0Meaning& meaning, long double ebn0_db, std::string& error);
// Eb/N0 in dB that a noise deviation sigma > 0 gives.
long double EbN0ForNoiseDeviation(const EbN0Meaning& meaning, long double sigma);
// The textbook error rate of uncoded binary antipodal signalling,
// Q(sqrt(2 Eb/N0)) = erfc(sqrt(Eb/N0)) / 2.
long double AntipodalBitErrorRate(long double ebn0_db);
