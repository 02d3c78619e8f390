// Gaussian draws of the state pass formed ahead.
#include "modem/gauss_ahead.h"

#include <algorithm>
#include <cmath>

#include "base/real6_double.h"
#include "random/jump_ahead.h"

GaussSumsAhead::GaussSumsAhead() : multiplier12_(JumpMultiplier(12)) {}

bool GaussSumsAhead::Take(int32_t& IX, uint64_t& units) {
    // The generator has full period, so the states of the 240 steps formed
    // are distinct: a start equal to IX is the draw that starts there.
    for (int32_t k = taken_; k < count_; ++k) {
        if (starts_[k] != IX) continue;
        units = sums_[k];
        IX = starts_[k + 1];
        taken_ = k + 1;
        ++hits_;
        return true;
    }
    // Twice as many draws as the pass took of those formed last, at least
    // a pair and at most a kernel's block: where the channel's draws leave
    // the next draws far behind (many samples) or out of step (a uniform
    // draw), few are formed that would go unused.
    const int32_t want = hits_ == 0 ? kMaxBlockDraws : std::clamp(2 * hits_, 2, kMaxBlockDraws);
    hits_ = 1;
    int32_t next;
    if (!TwelveUniformSumsBlock(IX, want, sums_, next)) {
        count_ = 0;
        taken_ = 0;
        hits_ = 0;
        return false;
    }
    // The seed is in 1..2^31 - 2 (else the kernel declines), so every
    // state after it is too, and the product stays below 2^62.
    starts_[0] = IX;
    for (int32_t k = 0; k < want; ++k)
        starts_[k + 1] = static_cast<int32_t>(starts_[k] * multiplier12_ % 2147483647);
    count_ = want;
    units = sums_[0];
    IX = starts_[1];
    taken_ = 1;
    return true;
}

Real6 FinishReference(uint64_t units, Real6 sigma) {
    const Real6 zero = Store6(0.0L);
    const Real6 s{static_cast<double>(units) * 0x1p-59};
    const long double centred = s - 6.0L;
    return Store6(centred * sigma + zero);
}

long double GaussSumsAhead::Spread(Real6 rho, long double radicand) {
    const uint64_t bits = DoubleBits(rho.v);
    for (int k = 0; k < 2; ++k)
        if (rho_bits_[k] == bits) return spread_[k];
    const int32_t k = spread_next_;
    spread_next_ ^= 1;
    rho_bits_[k] = bits;
    spread_[k] = sqrtl(radicand);
    return spread_[k];
}

namespace {

// One Gaussian draw of deviation sigma and mean 0 as GaussRandom forms it
// (the twelve-uniform sum): from `ahead`, or else by GaussRandom itself.
// The sum in units is the stored running sum s of the reference's twelve
// draws (a 40-bit value below 16, so its double is exact); the reference
// then stores (s - 6) * sigma + 0 from extended operations.
//
// In doubles: s - 6 is exact in extended (s has no bit below 2^-59 and is
// below 16: 62 bits at most), and where its double c has no error (TwoSum;
// for every s of 1/2 or more, that is all but the rarest sums, the result
// needs at most 43 bits) c is that extended value. The product c * sigma
// is then one correctly rounded operation in double and in extended, so
// by the midpoint argument of base/real6_double.h both round to the same
// 40-bit value unless the double product sits on a 40-bit midpoint with a
// non-zero error (Dekker's product, exact for doubles this far inside the
// range), or the rounded value lies outside the stored range. Adding the
// mean +0 changes nothing but the sign of a zero, and the store gives +0
// for either zero. Those in doubt take the extended expression itself.
Real6 Finish(uint64_t units, Real6 sigma) {
    const double s = static_cast<double>(units) * 0x1p-59;
    const double c = s - 6.0;
    uint64_t doubt = static_cast<uint64_t>(SumError(s, -6.0, c) != 0.0);
    const double p = c * sigma.v;
    if ((DoubleBits(p) & 0x1fff) == 0x1000 && ProductError(c, sigma.v, p) != 0.0) doubt |= 1;
    const double g = Round40(p, doubt);
    if (doubt == 0) return Real6{g};
    return FinishReference(units, sigma);
}

Real6 Draw(int32_t& IX, Real6 sigma, GaussSumsAhead& ahead) {
    uint64_t units;
    if (ahead.Take(IX, units)) return Finish(units, sigma);
    const Real6 zero = Store6(0.0L);
    Real6 g;
    GaussRandom(GaussianForm::kSum12, IX, sigma, zero, g);
    return g;
}

}  // namespace

Real6 FinishGaussSum(uint64_t units, Real6 sigma) { return Finish(units, sigma); }

void GaussMarkovPairAhead(const GaussMarkovLaw& law, int32_t& IX, MarkovPair x, int32_t n,
                          GaussSumsAhead& ahead) {
    // The first step draws its starts too, the normal form two states a
    // draw, and an invalid root stops the run: those take the reference.
    const Real6 rho = law.rho;
    const long double radicand = 1.0L - rho * rho;
    if (n <= 1 || law.form != GaussianForm::kSum12 || radicand < 0.0L) {
        GaussMarkovPair(law, IX, x, n);
        return;
    }
    // As in GaussMarkovPair: e1 then e2, consecutive draws, then the two
    // stores from the same extended expressions.
    const Real6 e1 = Draw(IX, law.sigma, ahead);
    const Real6 e2 = Draw(IX, law.sigma, ahead);
    const long double spread = ahead.Spread(rho, radicand);
    const long double kept1 = rho * x.x1;
    const long double fresh1 = spread * e1;
    x.x1 = Store6(kept1 + fresh1);
    const long double kept2 = rho * x.x2;
    const long double fresh2 = spread * e2;
    x.x2 = Store6(kept2 + fresh2);
}

void GaussMarkovAhead(const GaussMarkovLaw& law, int32_t& IX, Real6& x, int32_t n,
                      GaussSumsAhead& ahead) {
    const Real6 rho = law.rho;
    const long double radicand = 1.0L - rho * rho;
    if (n <= 1 || law.form != GaussianForm::kSum12 || radicand < 0.0L) {
        GaussMarkov(law, IX, x, n);
        return;
    }
    // GaussMarkov's draw and then its store, from the same extended
    // expressions.
    const Real6 e = Draw(IX, law.sigma, ahead);
    const long double kept = rho * x;
    const long double fresh = ahead.Spread(rho, radicand) * e;
    x = Store6(kept + fresh);
}

Real6 RiceMarkovAhead(const RiceLaw& rice, int32_t& IX, MarkovPair x, int32_t n,
                      GaussSumsAhead& ahead) {
    GaussMarkovPairAhead(rice.law, IX, x, n, ahead);
    const long double inphase = rice.c + x.x1;
    const long double power = inphase * inphase + x.x2 * x.x2;
    return Store6(sqrtl(power));
}
