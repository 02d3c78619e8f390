// Not built yet: a stub so the program links.
#include "channel/channel_models.h"

void EnvelopeChannel(const ChannelSymbol&, const RealParams&, const Selectors&, int32_t&, Real6&, ModelState&) {}
void TwoBranchEnvelopeChannel(const ChannelSymbol&, const RealParams&, const Selectors&, int32_t&, Real6&, ModelState&) {}
