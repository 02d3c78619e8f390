// Reserved model variants and selector errors, and what the models of a run
// write and count while its blocks run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/screen_text.h"

struct PlaceholderCount {
    std::string name;
    int64_t calls;
};

// What the models of one run, or of one chunk of blocks of a split run,
// write and count while the blocks run: the lines in block order and the
// placeholder calls by name. Owned by the run (one per chunk where the run
// splits) and reached by the models through the parameters they read
// (RealParams::output), so that two runs in one process keep theirs apart
// and the chunks of a split run can be put together in block order.
struct ModelOutput {
    bool lines_shown = true;   // placeholders write their line (a quiet run only counts them)
    bool errors_shown = true;  // a selector value outside a list writes its message
    bool kept = true;          // false: nothing is kept or counted (the state pass)
    // The bytes of `text`: UTF-8 with '\n' line breaks, or already the
    // console's form, so that the chunks of a split run make the bytes the
    // console writes and handing them on is a copy.
    TextForm form = TextForm::kUtf8;
    std::string text;
    std::vector<PlaceholderCount> placeholders;  // in the order first reached
    int64_t texts = 0;         // texts written or placeholder calls counted so far
    // Where the run's text goes as it is made (its record only, never a
    // chunk's); may be null: the text then stays in `text`.
    const std::function<void(const std::string&)>* sink = nullptr;
    // The last placeholder's line in `form`, made once for a run of calls.
    const char* line_name = nullptr;
    std::string line_bytes;
};

// A reserved model variant: writes "Procedure <name> отсутствует;" and a
// line break; the run goes on. Draws nothing and changes no state. Each
// call is counted by name in `out`. With no record (a model called on its
// own) nothing is written or counted.
void Placeholder(ModelOutput* out, const char* name);

// The line a placeholder writes, without its line break (UTF-8):
// "Procedure <name> отсутствует;".
std::string PlaceholderLineText(const char* name);

// A selector value outside a model's list: writes the message (UTF-8 text,
// for example " Неверно задан тип радиоканала V[7]= "), the value in
// decimal and a line break into `out` (when it has one and shows errors),
// then stops the run with status 1 (an arithmetic fault before it is the
// stop instead, and writes nothing).
[[noreturn]] void SelectorError(ModelOutput* out, const char* message, int64_t value);

// A text a model writes outside a placeholder (the announcement of a signal
// type outside the list): the UTF-8 text, the value in decimal and a line
// break, counted as a text of the run. An arithmetic fault before it stops
// the run without it.
void ModelLine(ModelOutput* out, const char* utf8, int64_t value);

// Part of a model's line into `out` (which keeps it): the UTF-8 text and
// the value in decimal, and a line break when `line_break`; no flag test,
// no count (the caller's line as a whole is one text).
void ModelText(ModelOutput& out, const char* utf8, int64_t value, bool line_break);

// How many texts the models have written or counted into `out` so far: a
// run that sees it unchanged over some blocks knows those blocks wrote and
// counted nothing.
inline int64_t ModelOutputCount(const ModelOutput* out) { return out != nullptr ? out->texts : 0; }

// Adds what `from` holds after what `into` holds: the text appended, the
// calls added by name (a name new to `into` goes after its names), so that
// the records of chunks added in block order give the one-thread record.
void AppendModelOutput(ModelOutput& into, const ModelOutput& from);
// The calls of `from` added to `into` by name, in the same way.
void AddPlaceholderCounts(std::vector<PlaceholderCount>& into,
                          const std::vector<PlaceholderCount>& from);
// Hands the text made so far to the record's sink, when it has one.
void FlushModelOutput(ModelOutput& out);

// The line of WritePlaceholderSummary for these counts (with its line
// break); empty when there are none.
std::string PlaceholderSummaryText(const std::vector<PlaceholderCount>& counts);

// When the run reached placeholders: one line on standard error naming them
// and how often, saying that the printed rates describe no real model.
void WritePlaceholderSummary(const std::vector<PlaceholderCount>& counts);
