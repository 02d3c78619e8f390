// Not built yet: a stub so the program links.
#include "modem/symbol_chain.h"

void TransmitBlock(int32_t, const Selectors&, const RealParams&, ModelState&, int32_t&, const Word&, int32_t, RealBlock&, int32_t, const Word&) {}
