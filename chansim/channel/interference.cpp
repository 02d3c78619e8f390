// Not built yet: a stub so the program links.
#include "channel/interference.h"

CorrelatedNoiseState CorrelatedNoise;
PulseTrainState PulseTrainPhasor;
void AdditiveInterference(int32_t, int32_t, const RealParams&, ModelState&, Real6, int32_t&, InterferenceSample& z, Real6) { z = InterferenceSample{}; }
