// Not built yet: a stub so the program links.
#include "channel/channel_models.h"

void CoherentWindowChannel(const ChannelSymbol&, const RealParams&, const Selectors&, int32_t&, Real6&, ModelState&) {}
void AmplitudeWindowChannel(const ChannelSymbol&, const RealParams&, const Selectors&, int32_t&, Real6&, ModelState&) {}
