// The record of a model family: for every value of its selector, what runs
// it, what it draws, what it carries from block to block, how it can stop a
// run, and the named entries of A[] and V[] it reads. Every family fills one
// table in its own folder (coding/, modem/, channel/); the dispatchers, the
// checks, the link plan, the stop causes and the reserved-model summary read
// those tables instead of repeating their facts.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/parameters.h"

// The model selectors V[1]..V[10] by what they select.
namespace selector {
inline constexpr int kSource = 1;           // message source (ISTINF)
inline constexpr int kCode = 2;             // code (KODER)
inline constexpr int kTiming = 3;           // synchronisation (timing) errors
inline constexpr int kDetector = 4;         // synchronous detector
inline constexpr int kFading = 6;           // fading
inline constexpr int kChannel = 7;          // radio channel type
inline constexpr int kDecoder = 8;          // decoder
inline constexpr int kSignal = 9;           // signal type
inline constexpr int kExtraStatistics = 10; // extra statistics
}  // namespace selector

// A named entry of the parameter store: `name` is what --set, sweep --param
// and the records accept beside the array form A[index] or V[index]. One
// slot may carry several names when models read it with different
// meanings; each name belongs to one meaning.
struct ParameterName {
    std::string_view name;     // lower case with underscores, e.g. "noise_deviation"
    char array;                // 'A' or 'V'
    int index;                 // 1..250 for A, 1..20 for V
    std::string_view unit;     // e.g. "symbol durations", "rad", "0..1"
    std::string_view meaning;  // one line
    std::string_view read_by;  // the models that read it, e.g. "V[7] = 1, 2, 6"
};

// Whether what a model keeps from one block to the next can make a block's
// errors depend on the blocks before it (a random process or a lock state
// carried on, the previous symbol of a differential code), so that the
// blocks are not independent trials and a rate's interval must come from
// batches of blocks. A state that is fixed for the run or follows the
// symbol number alone leaves the blocks independent.
enum class AcrossBlocks { kIndependent, kCarriesState };

// What a selector value is: a working model, a reserved value that runs a
// placeholder (writes "Procedure NAME отсутствует;" and goes on with
// neutral values), or a value the checks refuse before the run (its
// placeholder is then never reached).
enum class ModelKind { kModel, kPlaceholder, kRefused };

struct SelectorValue {
    int value;
    ModelKind kind;
    std::string_view function;       // what runs it
    std::string_view placeholder;    // the placeholder's name, or empty
    std::string_view draws;          // generator draws per symbol or block
    std::string_view carried_state;  // what it keeps from symbol to symbol and block to block
    std::string_view stops;          // run-time stops it can raise, and why
    std::span<const int> reads;      // the A[] entries it reads
    // Blocks of a link with this value can run on separate threads from
    // the seed alone (a fixed draw count, nothing carried that cannot be
    // rebuilt, nothing written while the blocks run).
    bool splits;
    AcrossBlocks across_blocks = AcrossBlocks::kIndependent;
    // A message source that sends independent channel symbols rather than
    // coded messages: its errors are counted per symbol (the error rules
    // of a sweep or a run count symbol errors, not word errors).
    bool symbol_source = false;
};

// A cause of a run-time stop that the configuration makes certain once a
// model runs with it: the status (200 or 207) and the words the stop line
// names it by, "in the window channel (A[171] = 0)".
struct StopCause {
    int status;
    std::string text;
};

void AddStopCause(std::vector<StopCause>& causes, int status, const char* text);

struct ModelFamily {
    std::string_view name;              // what the selector chooses, e.g. "radio channel type"
    int selector;                       // V[selector]; 0 for the interference components
    std::string_view selector_message;  // the stop message of a value outside the list
    std::string_view how_often;         // when a placeholder of the family writes its line
    std::span<const SelectorValue> values;
    std::span<const ParameterName> parameters;
    // Adds the stop causes that the store makes certain for the family's
    // models, in the order the models meet them; null for a family whose
    // models cannot be stopped by their entries alone.
    void (*stop_causes)(const ParameterStore& P, std::vector<StopCause>& causes) = nullptr;

    // The row of a selector value, or null for a value outside the list.
    const SelectorValue* Find(int value) const;
    // The placeholder that a value runs, or null when it runs none.
    const char* PlaceholderOf(int value) const;
    // Whether a value runs a working model.
    bool IsModel(int value) const;
    // Whether a value is in the table and splits.
    bool Splits(int value) const;
    // Whether a value is in the table and carries state across blocks.
    bool CarriesState(int value) const;
    // Whether a value is in the table and is a symbol source.
    bool SymbolSource(int value) const;
};
