// Reserved model variants and selector errors.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A reserved model variant: writes "Procedure <name> отсутствует;" and a
// line break; the run goes on. Draws nothing and changes no state. Each
// call is counted by name.
void Placeholder(const char* name);

// The line a placeholder writes, without its line break (UTF-8):
// "Procedure <name> отсутствует;".
std::string PlaceholderLineText(const char* name);

// A selector value outside a model's list: writes the message (UTF-8 text,
// for example " Неверно задан тип радиоканала V[7]= "), the value in
// decimal and a line break, then stops the run with status 1 (an
// arithmetic fault before it is the stop instead, and writes nothing).
[[noreturn]] void SelectorError(const char* message, int64_t value);

// How many placeholder calls and per-symbol texts the models have made in
// this process so far (every thread counted): a run that sees it unchanged
// over some blocks knows those blocks wrote and counted nothing.
inline int64_t ModelOutputCount();
// Counts a text a model writes outside a placeholder (the announcement of
// a signal type outside the list).
void NoteModelText();

namespace placeholder_detail {
// The tally behind ModelOutputCount; only placeholders.cpp writes it.
extern std::atomic<int64_t> model_outputs;
}  // namespace placeholder_detail
inline int64_t ModelOutputCount() {
    return placeholder_detail::model_outputs.load(std::memory_order_relaxed);
}

// Whether placeholders write their line (a quiet or machine-readable run
// only counts them). On by default.
void ShowPlaceholderLines(bool shown);

struct PlaceholderCount {
    std::string name;
    int64_t calls;
};
// The placeholders reached so far and how often, in the order first reached.
void PlaceholderCounts(std::vector<PlaceholderCount>& counts);

// The line of WritePlaceholderSummary for these counts (with its line
// break); empty when there are none.
std::string PlaceholderSummaryText(const std::vector<PlaceholderCount>& counts);

// When the run reached placeholders: one line on standard error naming them
// and how often, saying that the printed rates describe no real model.
void WritePlaceholderSummary();
