// Not built yet: a stub so the program links.
#include "channel/radio_channel.h"

void RadioChannel(const ChannelSymbol&, const RealParams&, const Selectors&, int32_t&, Real6&, ModelState&) {}
