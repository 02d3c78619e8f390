// Not built yet: a stub so the program links.
#include "channel/interference.h"

void RandomPulses(int32_t, const RealParams&, Real6, int32_t&, ModelState&, Real6& p1, Real6& p2) { p1 = p2 = Real6{}; }
void PulseTrain(int32_t, const RealParams&, ModelState&, int32_t&, Real6, Real6&, Real6&) {}
