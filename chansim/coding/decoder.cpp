// Not built yet: a stub so the program links.
#include "coding/decoder.h"

void DecodeBlock(int32_t, const Selectors&, const RealParams&, int32_t, int32_t, const CodeTableArray&, WorkArray&, const RealBlock&, RealBlock&, Word&, int32_t&) {}
