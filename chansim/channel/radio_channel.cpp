// The radio channel: dispatch on the channel type V[7] to the model that
// forms the detector output sample of one symbol.
#include "channel/radio_channel.h"

#include "channel/channel_models.h"
#include "channel/channel_tables.h"
#include "base/placeholders.h"

void RadioChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y) {
    const int32_t type = context.V[selector::kChannel];
    if (const ChannelModel model = ChannelModelOf(type)) {
        model(sym, context, y);
        return;
    }
    const ModelFamily& family = ChannelFamily();
    if (const char* name = family.PlaceholderOf(type)) {
        Placeholder(context.A.output, name);
        return;
    }
    SelectorError(context.A.output, family.selector_message.data(), type);
}
