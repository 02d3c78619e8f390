// The one uniform generator of the run and the processes built on it.
// Every draw anywhere in the run advances the single state IX.
#pragma once

#include <cstdint>

#include "base/parameters.h"

// Minimal-standard multiplicative step: next = 16807 * seed mod (2^31 - 1),
// u = next * 4.656613E-10. The caller stores next into IX.
void UniformRandom(int32_t seed, int32_t& next, Real6& u);

// The largest state x in 1..2^31 - 2 whose uniform draw (the u that
// UniformRandom gives with next = x) is at most p, 0 when there is none.
// The draw grows with the state (one product by a positive constant and
// two monotone roundings), so u <= p holds for the states 1..that one and
// no other: a comparison of a draw with p is one of its state with this.
int64_t LargestStateAtMost(Real6 p);

// Sum of twelve uniforms minus 6, times sigma, plus mean; IX advanced by 12.
// With the normal form (GaussianForm in base/parameters.h): a
// Box-Muller draw instead.
void GaussRandom(GaussianForm form, int32_t& IX, Real6 sigma, Real6 mean, Real6& g);

// The law of a Gaussian draw: its form, deviation and mean.
struct GaussianLaw {
    GaussianForm form;
    Real6 sigma;
    Real6 mean;
};

// `count` draws one after the other, g[0..count-1], exactly as that many
// calls of GaussRandom; IX advanced by 12 * count. Up to 20 draws are
// formed side by side.
void GaussRandomBlock(const GaussianLaw& law, int32_t& IX, int32_t count, Real6 g[]);

// The same draw, every step in extended precision: the reference that
// GaussRandom follows exactly, and its path for states below 2048.
void GaussRandomReference(int32_t& IX, Real6 sigma, Real6 mean, Real6& g);

// The Box-Muller draw: u1 = |x1| / (2^31 - 1) and u2 = |x2| / (2^31 - 1)
// from the next two generator states x1, x2 (each in (0, 1) for a seed in
// 1..2147483646), g = mean + sigma * sqrt(-2 ln u1) * cos(2 pi u2), stored
// as Real6; IX advanced by 2. A state of 0 (the stuck seeds 0 and
// 2147483647) gives g = mean.
void NormalRandom(int32_t& IX, Real6 sigma, Real6 mean, Real6& g);

// A first-order Gauss-Markov sequence: the form of its Gaussian numbers,
// its deviation sigma and its correlation rho from step to step.
struct GaussMarkovLaw {
    GaussianForm form;
    Real6 sigma;
    Real6 rho;
};

// One step of the sequence x; at n <= 1 the state is first drawn afresh.
void GaussMarkov(const GaussMarkovLaw& law, int32_t& IX, Real6& x, int32_t n);

// Two sequences of one law, stepped one after the other (x1, then x2).
struct MarkovPair {
    Real6& x1;
    Real6& x2;
};
// The same values and draws as GaussMarkov for x.x1 and then for x.x2:
// after the first symbol each step draws one Gaussian number, so the two
// are consecutive draws, formed side by side (GaussRandomBlock).
void GaussMarkovPair(const GaussMarkovLaw& law, int32_t& IX, MarkovPair x, int32_t n);

// The envelope of the constant c plus two Gauss-Markov components x1, x2
// (stepped as GaussMarkovPair steps them).
Real6 RiceMarkov(const GaussMarkovLaw& law, Real6 c, int32_t& IX, MarkovPair x, int32_t n);

// x - Int(x / y) * y, Int dropping the fraction toward zero.
Real6 RealMod(Real6 x, Real6 y);
