// The radio channel: dispatch on the channel type V[7] to the model that
// forms the detector output sample of one symbol.
#include "channel/radio_channel.h"

#include "channel/channel_models.h"
#include "base/placeholders.h"

namespace {

// Reserved channel types 9..25, in order.
const char* const kReservedChannels[] = {
    "R08CB", "R08CC", "R08CD", "R08CE", "R08CF", "R08CG", "R08CH", "R08CI", "R08CJ",
    "R08CK", "R08CL", "R08CM", "R08CN", "R08CO", "R08CP", "R08CQ", "R08CR",
};

}  // namespace

void RadioChannel(const ChannelSymbol& sym, const RealParams& A, const Selectors& V,
                  int32_t& IX, Real6& y, ModelState& S) {
    const int32_t type = V[7];
    switch (type) {
        case 1: CoherentWindowChannel(sym, A, V, IX, y, S); return;
        case 2: AmplitudeWindowChannel(sym, A, V, IX, y, S); return;
        case 3: EnvelopeChannel(sym, A, V, IX, y, S); return;
        case 4: TwoBranchEnvelopeChannel(sym, A, V, IX, y, S); return;
        case 5: LimiterChannel(sym, A, V, IX, y, S); return;
        case 6: DifferentialCoherentChannel(sym, A, V, IX, y, S); return;
        case 7: DifferentialLimiterChannel(sym, A, V, IX, y, S); return;
        case 8: Placeholder("R08CZ"); return;
        default: break;
    }
    if (type >= 9 && type <= 25) {
        Placeholder(kReservedChannels[type - 9]);
        return;
    }
    SelectorError(" Неверно задан тип радиоканала V[7]= ", type);
}
