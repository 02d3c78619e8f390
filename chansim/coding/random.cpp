// Not built yet: a stub so the program links.
#include "coding/random.h"

void UniformRandom(int32_t seed, int32_t& next, Real6& u) { next = seed; u = Store6(0.0L); }
void GaussRandom(int32_t&, Real6, Real6 mean, Real6& g) { g = mean; }
void GaussMarkov(Real6, int32_t&, Real6, Real6&, int32_t) {}
void RiceMarkov(Real6, int32_t&, Real6, Real6, Real6&, int32_t, Real6&, Real6&) {}
Real6 RealMod(Real6 x, Real6) { return x; }
