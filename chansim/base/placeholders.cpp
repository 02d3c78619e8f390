/*
 * Collects the text and the call counts that the models of a run produce, and builds the messages
 * for selector stops and for the closing summary. Model calls append to a ModelOutput in that
 * record's text form, raising its `texts` as they go, except ModelText, which leaves flags and
 * counting to its caller. Chunk records are then merged in block order, and text still waiting
 * goes to the sink on a flush. Counts stay apart from the text, so a quiet run can still report
 * its placeholders.
 */
#include "base/placeholders.h"

#include <cstring>
#include <string>
#include <unistd.h>

#include "base/screen_text.h"
#include "base/stops.h"

namespace {

// Finds the name by its characters, not its address, and appends a new one at the end, which keeps
// the list in the order first reached.
void Count(std::vector<PlaceholderCount>& counts, const char* name, int64_t calls) {
    for (PlaceholderCount& c : counts) {
        if (c.name == name) {
            c.calls += calls;
            return;
        }
    }
    counts.push_back(PlaceholderCount{name, calls});
}

void AppendDecimal(std::string& text, int64_t value) { text += std::to_string(value); }

void AppendText(ModelOutput& out, const char* utf8) {
    if (out.form == TextForm::kCp866)
        out.text += Cp866FromUtf8(utf8);
    else
        out.text += utf8;
}

void AppendBreak(ModelOutput& out) {
    if (out.form == TextForm::kTerminal) out.text += '\r';
    out.text += '\n';
}

}  // namespace

void Placeholder(ModelOutput* out, const char* name) {
    // The state pass keeps nothing and tests no fault flag.
    if (out != nullptr && !out->kept) return;
    // An arithmetic fault before this point stops the run there: nothing
    // after it is counted or shown.
    StopOnArithmeticFault();
    if (out == nullptr) return;  // no record: nothing is kept
    // Counted before the test of `lines_shown`, so a quiet run also sees ModelOutputCount move.
    ++out->texts;
    Count(out->placeholders, name, 1);
    if (!out->lines_shown) return;
    // The finished line is reused while the same name repeats, sparing the conversion. The record
    // keeps the pointer, not a copy, so `name` must stay valid until the last call on this record.
    if (out->line_name == nullptr || std::strcmp(out->line_name, name) != 0) {
        ModelOutput line;
        line.form = out->form;
        AppendText(line, PlaceholderLineText(name).c_str());
        AppendBreak(line);
        out->line_bytes = std::move(line.text);
        out->line_name = name;
    }
    out->text += out->line_bytes;
}

std::string PlaceholderLineText(const char* name) {
    return std::string("Procedure ") + name + " отсутствует;";
}

void SelectorError(ModelOutput* out, const char* message, int64_t value) {
    // Tested ahead of `kept`, unlike in Placeholder: even the state pass stops here.
    StopOnArithmeticFault();
    if (out != nullptr && out->kept) {
        ++out->texts;
        if (out->errors_shown) {
            AppendText(*out, message);
            AppendDecimal(out->text, value);
            AppendBreak(*out);
        }
    }
    // The message ends in the entry it names ("... V[7]= ", "... K= ").
    std::string entry(message);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '=')) entry.pop_back();
    // With "... V[7]= " and value 9, the loop leaves "... V[7]", the cut leaves "V[7]", and the
    // reason starts "selector V[7] = 9". A message without an inner space is kept whole.
    const size_t space = entry.rfind(' ');
    if (space != std::string::npos) entry.erase(0, space + 1);
    const std::string what = entry.rfind("V[", 0) == 0 ? "selector " + entry : entry;
    RaiseErrorWithReason(message, what + " = " + std::to_string(value) +
                                      ": no model of the program takes this value");
}

void ModelLine(ModelOutput* out, const char* utf8, int64_t value) {
    if (out != nullptr && !out->kept) return;  // the state pass
    StopOnArithmeticFault();
    if (out == nullptr) return;  // no record: nothing is kept
    ++out->texts;
    AppendText(*out, utf8);
    AppendDecimal(out->text, value);
    AppendBreak(*out);
}

void ModelText(ModelOutput& out, const char* utf8, int64_t value, bool line_break) {
    AppendText(out, utf8);
    AppendDecimal(out.text, value);
    if (line_break) AppendBreak(out);
}

void AddPlaceholderCounts(std::vector<PlaceholderCount>& into,
                          const std::vector<PlaceholderCount>& from) {
    for (const PlaceholderCount& c : from) Count(into, c.name.c_str(), c.calls);
}

void AppendModelOutput(ModelOutput& into, const ModelOutput& from) {
    // Text may bypass `into.text` only while that is empty, or it would overtake earlier blocks.
    // The bytes are not converted, so both records need the same form.
    if (into.text.empty() && into.sink != nullptr && *into.sink && !from.text.empty())
        (*into.sink)(from.text);  // straight on: nothing waits before it
    else
        into.text += from.text;
    into.texts += from.texts;
    AddPlaceholderCounts(into.placeholders, from.placeholders);
}

void FlushModelOutput(ModelOutput& out) {
    if (out.sink == nullptr || !*out.sink || out.text.empty()) return;
    (*out.sink)(out.text);
    // Clearing keeps a second flush from repeating the text; `texts` and the counts remain.
    out.text.clear();
}

// Counts of A once and B three times read "A 1 time, B 3 times".
std::string PlaceholderSummaryText(const std::vector<PlaceholderCount>& counts) {
    if (counts.empty()) return std::string();
    std::string line = "chansim: the run reached reserved models that do not exist: ";
    for (size_t i = 0; i < counts.size(); ++i) {
        if (i > 0) line += ", ";
        line += counts[i].name + " " + std::to_string(counts[i].calls) +
                (counts[i].calls == 1 ? " time" : " times");
    }
    line += "; the printed rates do not describe a real model\n";
    return line;
}

void WritePlaceholderSummary(const std::vector<PlaceholderCount>& counts) {
    const std::string line = PlaceholderSummaryText(counts);
    if (line.empty()) return;
    (void)!write(STDERR_FILENO, line.data(), line.size());
}
