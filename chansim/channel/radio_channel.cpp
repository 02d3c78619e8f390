// The radio channel: dispatch on the channel type V[7] to the model that
// forms the detector output sample of one symbol.
#include "channel/radio_channel.h"

#include "channel/channel_models.h"
#include "channel/channel_tables.h"
#include "base/placeholders.h"

void RadioChannel(const ChannelSymbol& sym, const RealParams& A, const Selectors& V,
                  int32_t& IX, Real6& y, ModelState& S) {
    const int32_t type = V[selector::kChannel];
    switch (type) {
        case 1: CoherentWindowChannel(sym, A, V, IX, y, S); return;
        case 2: AmplitudeWindowChannel(sym, A, V, IX, y, S); return;
        case 3: EnvelopeChannel(sym, A, V, IX, y, S); return;
        case 4: TwoBranchEnvelopeChannel(sym, A, V, IX, y, S); return;
        case 5: LimiterChannel(sym, A, V, IX, y, S); return;
        case 6: DifferentialCoherentChannel(sym, A, V, IX, y, S); return;
        case 7: DifferentialLimiterChannel(sym, A, V, IX, y, S); return;
        default: break;
    }
    const ModelFamily& family = ChannelFamily();
    if (const char* name = family.PlaceholderOf(type)) {
        Placeholder(name);
        return;
    }
    SelectorError(family.selector_message.data(), type);
}
