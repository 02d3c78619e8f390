// Gaussian draws of the state pass formed ahead, many side by side.
//
// The state pass steps the Gauss-Markov pairs of the fading and the
// detector's reference symbol after symbol, two draws a step, with the
// radio channel's draws skipped by jump-ahead between them. Formed one pair
// at a time, the vector kernel of the twelve-uniform sums fills two of its
// lanes; here it forms up to kMaxBlockDraws consecutive draws at once, and
// a step takes the draw that starts at its generator state from them. The
// channel's Gaussian draws are whole multiples of twelve steps, so the
// draws of the next symbols are usually among those formed.
#pragma once

#include <cstdint>

#include "base/parameters.h"
#include "random/random.h"
#include "random/uniform_sums.h"

class GaussSumsAhead {
public:
    GaussSumsAhead();

    // The stored twelve-uniform sum (units of 2^-59) of the Gaussian draw
    // that starts at state IX, and IX advanced past its twelve steps, as
    // TwelveUniformSum gives them. False, IX untouched, where the kernel
    // declines (a state below 2048 or outside 1..2^31 - 2 among the draws
    // formed from IX): that draw takes the reference path.
    bool Take(int32_t& IX, uint64_t& units);

    // sqrtl(radicand), radicand = 1 - rho * rho formed by the caller from
    // rho: the same operation on the same value gives the same result, so
    // the roots of the last two correlations (the fading's and the
    // reference's, stepped in turn) are kept rather than formed again.
    long double Spread(Real6 rho, long double radicand);

private:
    int64_t multiplier12_;  // 16807^12 mod (2^31 - 1)
    int32_t count_ = 0;     // draws formed
    // starts_[k]: the state before draw k; starts_[count_]: after the last.
    int32_t starts_[kMaxBlockDraws + 1] = {};
    uint64_t sums_[kMaxBlockDraws] = {};
    int32_t taken_ = 0;  // draws before this one are behind the pass
    int32_t hits_ = 0;   // draws taken of those formed (0: none formed yet)
    uint64_t rho_bits_[2] = {~uint64_t{0}, ~uint64_t{0}};  // no stored value has these bits
    long double spread_[2] = {};
    int32_t spread_next_ = 0;
};

// The Gaussian draw of deviation sigma and mean 0 from its stored
// twelve-uniform sum (units of 2^-59), as GaussRandom stores it: in
// doubles where that is proved to give the same value, else by
// FinishReference, the extended expression of the reference.
Real6 FinishGaussSum(uint64_t units, Real6 sigma);
Real6 FinishReference(uint64_t units, Real6 sigma);

// GaussMarkovPair for the state pass: the same values and the same
// generator state, its two draws taken from `ahead` where it has them.
void GaussMarkovPairAhead(const GaussMarkovLaw& law, int32_t& IX, MarkovPair x, int32_t n,
                          GaussSumsAhead& ahead);

// GaussMarkov for the state pass, its draw taken from `ahead` where it has
// it: the same value and generator state.
void GaussMarkovAhead(const GaussMarkovLaw& law, int32_t& IX, Real6& x, int32_t n,
                      GaussSumsAhead& ahead);

// The law of a Rician envelope: the Gauss-Markov law of its two
// components and the constant c added to the in-phase one.
struct RiceLaw {
    GaussMarkovLaw law;
    Real6 c;
};

// RiceMarkov with its draws from `ahead`: the same envelope and state.
Real6 RiceMarkovAhead(const RiceLaw& rice, int32_t& IX, MarkovPair x, int32_t n,
                      GaussSumsAhead& ahead);
