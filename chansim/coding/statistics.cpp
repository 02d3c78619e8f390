// Not built yet: a stub so the program links.
#include "coding/statistics.h"

void CountErrors(int32_t, int32_t, const Selectors&, const RealParams&, int32_t, const Real6&, int32_t, const Word&, const RealBlock&, const Word&, int32_t, Results&, WorkArray&) {}
