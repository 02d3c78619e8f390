// Not built yet: a stub so the program links.
#include "coding/source.h"

void MakeBlock(int32_t, int32_t, int32_t, CodeTableArray&, const Selectors&, const RealParams&, Real6&, int32_t&, Word&, int32_t&, SourceStateArray&) {}
