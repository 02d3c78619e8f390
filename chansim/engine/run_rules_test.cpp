// Which errors the rules count follows the source table: symbol errors for
// the sources that send independent channel symbols, word errors else.
#include "engine/run_rules.h"

#include <gtest/gtest.h>

#include "coding/coding_tables.h"

namespace {

TEST(RunRules, SymbolSourcesComeFromTheSourceTable) {
    std::vector<int> symbol_sources;
    for (const SelectorValue& v : SourceFamily().values) {
        ParameterStore P{};
        P.V[selector::kSource] = v.value;
        EXPECT_EQ(CountsSymbolErrors(P), v.symbol_source) << v.value;
        if (v.symbol_source) symbol_sources.push_back(v.value);
    }
    // Independent symbols and the Markov chain of symbols; the message
    // sources and the placeholders count words.
    EXPECT_EQ(symbol_sources, (std::vector<int>{5, 6}));
    ParameterStore outside{};
    outside.V[selector::kSource] = 13;
    EXPECT_FALSE(CountsSymbolErrors(outside));
    EXPECT_FALSE(SourceFamily().SymbolSource(0));
}

}  // namespace
