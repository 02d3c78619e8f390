// Every model family of the link and every named entry of the parameter
// store, gathered from the families' tables: what --set, sweep --param,
// `chansim check` and the records use to turn a name into an entry and
// back.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/model_table.h"

// The families in the order a symbol meets them: source, code, timing
// errors, detector, fading, channel, interference, decoder.
std::span<const ModelFamily* const> AllModelFamilies();

// Every named entry of every family, in the families' order.
std::span<const ParameterName> AllParameterNames();

// The entry of a name, or null when no entry has it. Names are exact.
const ParameterName* FindParameterName(std::string_view name);

// The array form of an entry: "A[151]", "V[7]".
std::string EntryText(const ParameterName& entry);

// The names of an array entry ("A[171]" gives window_width, modulation_parameter, ...),
// joined by ", "; empty when the entry has none.
std::string NamesOfEntry(char array, int index);
