// Look-ups in a model family's table.
#include "base/model_table.h"

// The text is copied into the record's std::string, so the caller's buffer may go away afterwards,
// but it must not be null. Appending keeps the causes in the order of the calls.
void AddStopCause(std::vector<StopCause>& causes, int status, const char* text) {
    causes.push_back(StopCause{status, text});
}

// Scans the rows in order, so the first of two rows with one value wins. The pointer leads into
// the array that `values` views and lasts as long as that array.
const SelectorValue* ModelFamily::Find(int value) const {
    for (const SelectorValue& row : values)
        if (row.value == value) return &row;
    return nullptr;
}

const char* ModelFamily::PlaceholderOf(int value) const {
    const SelectorValue* row = Find(value);
    // The table's names are literals, so their data ends with a zero.
    return row && !row->placeholder.empty() ? row->placeholder.data() : nullptr;
}

bool ModelFamily::IsModel(int value) const {
    const SelectorValue* row = Find(value);
    return row && row->kind == ModelKind::kModel;
}

bool ModelFamily::Splits(int value) const {
    const SelectorValue* row = Find(value);
    return row && row->splits;
}

bool ModelFamily::CarriesState(int value) const {
    const SelectorValue* row = Find(value);
    return row && row->across_blocks == AcrossBlocks::kCarriesState;
}

bool ModelFamily::SymbolSource(int value) const {
    const SelectorValue* row = Find(value);
    return row && row->symbol_source;
}
