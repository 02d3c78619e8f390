// The families' tables gathered.
#include "modem/parameter_names.h"

#include <vector>

#include "channel/channel_tables.h"
#include "coding/coding_tables.h"
#include "modem/modem_tables.h"

namespace {

// Gathers the eight family tables into one array and one flat list of names, built once on the
// first call of All() and shared by every lookup below. The lookups scan that list from the front
// and hand out pointers and spans into it, so it must not be changed or reallocated after it is
// built.
struct Gathered {
    const ModelFamily* families[8];
    std::vector<ParameterName> names;
};

const Gathered& All() {
    static const Gathered all = [] {
        Gathered g{{&SourceFamily(), &CodeFamily(), &TimingFamily(), &DetectorFamily(),
                    &FadingFamily(), &ChannelFamily(), &InterferenceFamily(), &DecoderFamily()},
                   {}};
        for (const ModelFamily* family : g.families)
            for (const ParameterName& name : family->parameters) g.names.push_back(name);
        return g;
    }();
    return all;
}

}  // namespace

std::span<const ModelFamily* const> AllModelFamilies() { return All().families; }

std::span<const ParameterName> AllParameterNames() { return All().names; }

const ParameterName* FindParameterName(std::string_view name) {
    for (const ParameterName& entry : All().names)
        if (entry.name == name) return &entry;
    return nullptr;
}

std::string EntryText(const ParameterName& entry) {
    return std::string(1, entry.array) + "[" + std::to_string(entry.index) + "]";
}

std::string NamesOfEntry(char array, int index) {
    std::string names;
    for (const ParameterName& entry : All().names) {
        // Several names can share one entry, so the scan carries on after a match instead of
        // returning the first.
        if (entry.array != array || entry.index != index) continue;
        if (!names.empty()) names += ", ";
        names += entry.name;
    }
    return names;
}
