// The check of a configuration without running it: the reader's own record
// rules and the program's own code-dimension tests, and no model run, so it
// can neither stop nor wait for a key.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "channel/channel_tables.h"
#include "coding/coding_tables.h"
#include "engine/checks.h"
#include "engine/config.h"
#include "engine/interval_method.h"
#include "engine/link.h"
#include "engine/link_plan.h"
#include "engine/run_rules.h"
#include "engine/stop_causes.h"
#include "engine/sweep_values.h"
#include "modem/parameter_names.h"
#include "base/model_table.h"

namespace {

// The check as it is written: its lines, and the status of its first
// problem.
struct Listing {
    LinkCheck& check;
    void Line(const std::string& s) { check.lines.push_back(s); }
    // A problem that ends the run: the first one gives the status; every
    // one is listed, the later ones as stops the run would meet too.
    void Stop(const std::string& line, int with_status, const std::string& reason,
              LinkProblem place) {
        std::string l = line;
        const std::string first = "the reading stops here";
        const size_t at = l.find(first);
        if (check.status != 0 && at != std::string::npos)
            l.replace(at, first.size(), "the reading would stop here too");
        Line(l);
        check.problems.push_back(l);
        place.status = with_status;
        check.problem_places.push_back(std::move(place));
        check.would_start = false;
        if (check.status == 0) {
            check.status = with_status;
            check.why = reason;
        }
    }
};

std::string Where(const ConfigRecord& r, const std::string& path) {
    return r.line > 0 ? path + " line " + std::to_string(r.line) : std::string("--set");
}

std::string Quoted(const ConfigRecord& r) {
    std::string q(1, '"');  // appended: g++ 12 warns falsely of "literal" + temporary
    q += PrintableName(r.name, r.name_length);
    q += '"';
    return q;
}

std::string ValueText(const ConfigRecord& r);

// The place of a problem of one record.
LinkProblem Place(const ConfigRecord& r, const std::string& path, const std::string& reason) {
    LinkProblem p;
    p.file = path;
    p.line = r.line > 0 ? r.line : 0;
    p.record = PrintableName(r.name, r.name_length);
    p.reason = reason;
    return p;
}

// The place of a problem of an entry, at the line that last set it (0:
// never set, or by a --set record).
LinkProblem EntryPlace(const std::string& path, int64_t line, const std::string& entry,
                       const std::string& reason) {
    LinkProblem p;
    p.file = path;
    p.line = line > 0 ? line : 0;
    p.record = entry;
    p.reason = reason;
    return p;
}

std::string ValueText(const ConfigRecord& r) {
    std::string v(r.value, static_cast<size_t>(std::min(r.value_length, kConfigTextLength)));
    return PrintableName(v.data(), static_cast<int>(v.size()));
}

std::string Real(long double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.12Lg", x);
    return text;
}

// Why an ignored name is ignored.
std::string IgnoredWhy(const ConfigRecord& r) {
    const std::string known = NearKnownName(r.name, r.name_length);
    if (known.empty()) return "no entry has this name";
    bool blanks = false;
    for (int i = 0; i < r.name_length; ++i)
        blanks = blanks || r.name[i] == ' ' || r.name[i] == '\t' || r.name[i] == '\r' ||
                 r.name[i] == '\n';
    std::string folded;
    for (int i = 0; i < r.name_length; ++i)
        if (r.name[i] != ' ' && r.name[i] != '\t' && r.name[i] != '\r' && r.name[i] != '\n')
            folded += r.name[i];
    const bool letter_case = folded != known;
    std::string why = "names are exact: it differs from \"" + known + "\" by ";
    if (blanks && letter_case) return why + "blanks and letter case";
    return why + (blanks ? "blanks" : "letter case");
}

// Applies one record to the store as the reader would; false when the
// reading would stop here.
// The store as the records leave it, and where each entry was last set
// (a line of the file, -1 for a --set record, 0 when not set).
struct ReadState {
    ParameterStore P;
    int64_t entry_line[3][251];  // V, A, B
    int64_t scalar_line[4];      // JU, NS, M, IX
};

// A record that stores nothing: a bad value or name, a number too large
// to store (each stops the reading: false), or a name the reader ignores.
// `handled` is false for a record that stores into an entry.
bool ListUnread(Listing& out, const ConfigRecord& r, const RecordMeaning& m,
                const std::string& path, bool& handled) {
    const std::string where = Where(r, path) + ": ";
    handled = true;
    switch (m.kind) {
        case RecordKind::kBadValue:
            out.Stop(where + Quoted(r) + " = \"" + ValueText(r) +
                         "\": not a valid number; the reading stops here (bad-value message, "
                         "status 1)",
                     1, where + "a value that is not a number",
                     Place(r, path, "the value \"" + ValueText(r) + "\" is not a valid number"));
            return false;
        case RecordKind::kBadName:
            out.Stop(where + Quoted(r) +
                         ": not a valid entry of V, A or B; the reading stops here (bad-name "
                         "message, status 1)",
                     1, where + "a name that is no entry",
                     Place(r, path, "not a valid entry of V, A or B"));
            return false;
        case RecordKind::kTooLarge:
            out.Stop(where + Quoted(r) + " = " + ValueText(r) +
                         ": too large for a stored real (above about 1.7E+38); the reading stops "
                         "here (status 205)",
                     205, where + "a value too large for a stored real",
                     Place(r, path, "the value " + ValueText(r) +
                                        " is too large for a stored real (above about 1.7E+38)"));
            return false;
        case RecordKind::kIgnored:
            if (r.line > 0) {
                out.Line(where + Quoted(r) + " ignored: " + IgnoredWhy(r));
                return true;
            }
            // On the command line an unknown name is refused before the run.
            out.Line(where + Quoted(r) + " ignored: " + IgnoredWhy(r) +
                     "; the run refuses this --set record (status 2)");
            return true;
        default: break;
    }
    handled = false;
    return true;
}

bool ListRecord(Listing& out, ReadState& state, const ConfigRecord& r, const std::string& path) {
    ParameterStore& P = state.P;
    auto& line_of = state.entry_line;
    auto& scalar_line = state.scalar_line;
    const std::string where = Where(r, path) + ": ";
    RecordMeaning m;
    ClassifyRecord(r, m);
    const long double x = m.value;
    bool handled = false;
    const bool read = ListUnread(out, r, m, path, handled);
    if (handled) return read;
    const bool integer = m.kind != RecordKind::kA && m.kind != RecordKind::kB;
    std::string name;
    int64_t* previous = nullptr;
    switch (m.kind) {
        case RecordKind::kJU: name = "JU"; previous = &scalar_line[0]; break;
        case RecordKind::kNS: name = "NS"; previous = &scalar_line[1]; break;
        case RecordKind::kM: name = "M"; previous = &scalar_line[2]; break;
        case RecordKind::kIX: name = "IX"; previous = &scalar_line[3]; break;
        case RecordKind::kV: name = "V[" + std::to_string(m.index) + "]"; previous = &line_of[0][m.index]; break;
        case RecordKind::kA: name = "A[" + std::to_string(m.index) + "]"; previous = &line_of[1][m.index]; break;
        default: name = "B[" + std::to_string(m.index) + "]"; previous = &line_of[2][m.index]; break;
    }
    // The entry's names in the model tables stand beside it: the one name a
    // record was given by, or else every name the entry has (the models
    // that read it under each are chosen by selectors that may come later).
    if (r.named != nullptr) {
        name += " (" + std::string(r.named->name) + ")";
    } else if (m.kind == RecordKind::kV || m.kind == RecordKind::kA) {
        const std::string names = NamesOfEntry(m.kind == RecordKind::kV ? 'V' : 'A', m.index);
        if (!names.empty()) name += " (" + names + ")";
    }
    if (integer && !FitsInt32(x)) {
        out.Stop(where + name + " = " + ValueText(r) +
                     " does not fit a 32-bit integer; the reading stops here (status 207)",
                 207, where + name + " does not fit a 32-bit integer",
                 Place(r, path, "the value " + ValueText(r) + " does not fit a 32-bit integer"));
        return false;
    }
    std::string line = where + name + " = ";
    if (integer) {
        const int32_t v = static_cast<int32_t>(std::nearbyintl(x));
        line += std::to_string(v);
        switch (m.kind) {
            case RecordKind::kJU: P.JU = v; break;
            case RecordKind::kNS: P.NS = v; break;
            case RecordKind::kM: P.M = v; break;
            case RecordKind::kIX: P.IX = v; break;
            default: P.V[m.index] = v; break;
        }
    } else {
        line += Real(x);
        if (m.kind == RecordKind::kA)
            P.A[m.index] = m.value;
        else
            P.B[m.index] = m.value;
    }
    if (*previous != 0)
        line += *previous > 0 ? " (replaces line " + std::to_string(*previous) + ")"
                              : std::string(" (replaces an earlier --set)");
    *previous = r.line > 0 ? r.line : -1;
    out.Line(line);
    return true;
}

// The selectors: the model each value reaches, the reserved ones reached,
// and the values that stop the run.
void ListSelectors(Listing& out, const ReadState& state, const std::string& path, bool symbol_source,
                   std::vector<std::string>& reserved) {
    const ParameterStore& P = state.P;
    for (const ModelFamily* family : AllModelFamilies()) {
        if (family->selector == 0) continue;  // the interference components, below
        const int index = family->selector;
        const int32_t v = P.V[index];
        const std::string name = "V[" + std::to_string(index) + "] = " + std::to_string(v);
        if (index == selector::kCode && symbol_source) {
            // No code table is built for a symbol source; only code type 3 is
            // still refused by the checks.
            continue;
        }
        const SelectorValue* row = family->Find(v);
        if (row && row->kind == ModelKind::kModel) continue;
        if (row && row->kind == ModelKind::kRefused)
            continue;  // the code-dimension check refuses it
        if (row && row->kind == ModelKind::kPlaceholder) {
            reserved.push_back(std::string(row->placeholder) + " (" + name + ", " +
                               std::string(family->how_often) + ")");
            continue;
        }
        out.Stop("selector " + name + (v == 0 ? " (not set)" : "") + ": not a " + std::string(family->name) +
                     " the program has; the run stops with the selector message (status 1)",
                 1, "the selector " + name,
                 EntryPlace(path, state.entry_line[0][index], "V[" + std::to_string(index) + "]",
                            "the value " + std::to_string(v) + (v == 0 ? " (not set)" : "") +
                                " is not a " + std::string(family->name) + " the program has"));
    }
    if (P.V[selector::kSignal] != 1 && P.V[selector::kSignal] != 2)
        out.Line(
            "selector V[9] = " + std::to_string(P.V[selector::kSignal]) +
            (P.V[selector::kSignal] == 0 ? " (not set)" : "") +
            ": not a signal type; two message lines per symbol, then the run goes on as type 1");
    if (P.V[selector::kExtraStatistics] != 0)
        reserved.push_back("R08CS (V[10] = " + std::to_string(P.V[selector::kExtraStatistics]) +
                           ", once per block)");
    const bool channel_model = ChannelFamily().IsModel(P.V[selector::kChannel]);
    const ModelFamily& interference = InterferenceFamily();
    for (const SelectorValue& row : interference.values) {
        if (row.kind != ModelKind::kPlaceholder || !channel_model || !(P.A[row.value] > 0.0L))
            continue;
        reserved.push_back(std::string(row.placeholder) + " (A[" + std::to_string(row.value) +
                           "] > 0, " + std::string(interference.how_often) + ")");
    }
}

// Interference samples per symbol: one for the window and envelope
// channels, N = A[171] / A[174] + 1 (halves to even) for the limiter.
long double SamplesPerSymbol(const ParameterStore& P) {
    if (!SamplesManyInstants(P.V[selector::kChannel])) return 1.0L;
    return LimiterInstants(P.A);
}

void ListDerived(Listing& out, const ParameterStore& P, bool symbol_source) {
    if (!symbol_source && P.JU >= 1 && P.NS >= 1)
        out.Line("code rate log2(JU)/NS = " + Real(std::log2(static_cast<long double>(P.JU)) / P.NS) +
                 " information bits per channel symbol");
    if (P.A[entry::kNoiseDeviation] > 0.0L) {
        std::string line = "noise deviation A[151] = " + Real(P.A[entry::kNoiseDeviation]);
        EbN0Meaning meaning;
        std::string error;
        if (DescribeEbN0(P, meaning, error))
            line +=
                ", Eb/N0 = " + Real(EbN0ForNoiseDeviation(meaning, P.A[entry::kNoiseDeviation])) +
                " dB";
        else
            line += " (" + error + ")";
        out.Line(line);
    } else {
        out.Line("Gaussian noise off (A[151] <= 0)");
    }
    if (P.V[selector::kChannel] == 5 || P.V[selector::kChannel] == 7) {
        if (P.A[entry::kSamplingStep] == 0.0L) return;  // listed among the stops
        const long double per_symbol = SamplesPerSymbol(P);
        const long double total = per_symbol * P.NS * (P.M > 0 ? P.M : 0);
        out.Line("limiter: " + Real(per_symbol) + " interference samples per symbol, " + Real(total) +
                 " in the run");
    }
}

// The selector and its values in a name's "read by" text ("V[1] = 2, 3");
// false for a name read whatever the selectors say (a selector itself, an
// interference component switched on by its own entry).
bool ReadingSelector(std::string_view read_by, int& selector, std::vector<int>& values) {
    int consumed = 0;
    const std::string text(read_by);
    if (std::sscanf(text.c_str(), "V[%d] =%n", &selector, &consumed) != 1 || consumed == 0)
        return false;
    values.clear();
    const char* p = text.c_str() + consumed;
    while (*p != '\0') {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break;
        values.push_back(static_cast<int>(v));
        p = end;
        while (*p == ',' || *p == ' ') ++p;
    }
    return !values.empty();
}

bool Lists(const std::vector<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// What an entry is for the model a selector value runs: its name there, or
// what the family says of an entry read unnamed, or that the model does not
// read it.
std::string EntryForModel(const ModelFamily& family, int value, const ParameterName& entry) {
    const std::string text = EntryText(entry);
    for (const ParameterName& other : AllParameterNames()) {
        int s = 0;
        std::vector<int> values;
        if (other.array != entry.array || other.index != entry.index) continue;
        if (!ReadingSelector(other.read_by, s, values) || s != family.selector || !Lists(values, value))
            continue;
        return text + " is " + std::string(other.name) + " (" + std::string(other.meaning) + ")";
    }
    if (family.selector == selector::kSource && entry.array == 'A') {
        const std::string unnamed = SourceEntryMeaning(value, entry.index);
        if (!unnamed.empty()) return text + " is " + unnamed;
    }
    const SelectorValue* row = family.Find(value);
    if (row != nullptr && entry.array == 'A' &&
        std::find(row->reads.begin(), row->reads.end(), entry.index) != row->reads.end())
        return text + " is read under no name";
    return "nothing reads " + text;
}

}  // namespace

std::string UnselectedNameProblem(const ParameterStore& P, const std::string& assignment) {
    ConfigRecord r;
    if (!RecordFromAssignment(assignment, r)) return std::string();
    const ParameterName* entry = r.named;
    int sel = 0;
    std::vector<int> values;
    if (entry == nullptr || !ReadingSelector(entry->read_by, sel, values)) return std::string();
    const int in_force = P.V[sel];
    if (Lists(values, in_force)) return std::string();
    const ModelFamily* family = nullptr;
    for (const ModelFamily* f : AllModelFamilies())
        if (f->selector == sel) family = f;
    if (family == nullptr) return std::string();
    auto model = [&](int value) {
        const SelectorValue* row = family->Find(value);
        return row == nullptr ? std::string() : " (" + std::string(row->function) + ")";
    };
    const std::string selected = "V[" + std::to_string(sel) + "] = " + std::to_string(in_force);
    return std::string(entry->name) + " is " + EntryText(*entry) + " as the " +
           std::string(family->name) + " " + std::string(entry->read_by) + " reads it, but " +
           selected + model(in_force) + " is in force, for which " +
           EntryForModel(*family, in_force, *entry) + "; set " + EntryText(*entry) +
           " to store into it whatever it means";
}

std::string UnselectedNameProblem(const LinkSource& source, const std::string& swept) {
    bool named = false;
    for (const std::string& text : source.sets) {
        ConfigRecord r;
        if (RecordFromAssignment(text, r) && r.named != nullptr) named = true;
    }
    if (!named && FindParameterName(swept) == nullptr) return std::string();
    std::vector<ConfigRecord> records;
    bool ends_inside = false;
    std::string error;
    if (!ReadRecordList(source.path.c_str(), records, ends_inside, error)) return std::string();
    LinkCheck scratch;
    Listing out{scratch};
    const auto read = std::make_unique<ReadState>();  // large: not on the stack
    for (const ConfigRecord& r : records) ListRecord(out, *read, r, source.path);
    for (const std::string& text : source.sets) {
        ConfigRecord r;
        if (RecordFromAssignment(text, r)) ListRecord(out, *read, r, source.path);
    }
    for (const std::string& text : source.sets) {
        const std::string problem = UnselectedNameProblem(read->P, text);
        if (!problem.empty()) return "--set " + text + ": " + problem;
    }
    if (!swept.empty()) {
        // The value does not choose the model: any value tells.
        const std::string problem = UnselectedNameProblem(read->P, swept + "=0");
        if (!problem.empty()) return "--param " + swept + ": " + problem;
    }
    return std::string();
}

namespace {

// The records after the file (the sets, then the seed), listed as the file's
// are; false when one would stop the reading. A --set record the reader
// would ignore, or one of a model the selectors in force do not run, is
// refused before anything is read: that status comes first.
bool ListRecordsAfterFile(Listing& out, ReadState& state, const LinkSource& source) {
    LinkCheck& check = out.check;
    const std::string& path = source.path;
    bool reading_ok = true;
    std::string refused;
    std::vector<std::string> after_file = source.sets;
    if (source.seed != LinkSource::kLinkNoSeed) after_file.push_back("IX=" + std::to_string(source.seed));
    for (const std::string& text : after_file) {
        ConfigRecord r;
        if (!RecordFromAssignment(text, r)) continue;
        RecordMeaning m;
        ClassifyRecord(r, m);
        if (m.kind == RecordKind::kIgnored && refused.empty())
            refused = "--set " + PrintableName(r.name, r.name_length) + ": no record has this name";
        if (!ListRecord(out, state, r, path)) reading_ok = false;
    }
    // A name of a model the selectors in force do not run would store into
    // the entry another model reads with another meaning.
    for (const std::string& text : source.sets) {
        const std::string problem = UnselectedNameProblem(state.P, text);
        if (problem.empty()) continue;
        const std::string line = "--set " + text + ": " + problem;
        out.Line(line);
        check.problems.push_back(line);
        if (refused.empty()) refused = line;
    }
    if (!refused.empty()) {
        check.would_start = false;
        check.status = 2;
        check.why = refused;
    }
    return reading_ok;
}

// M, and the result entries set in the file: with M <= 0 no block clears
// them, and the report prints B[1], B[3], B[4] as they were read.
void ListBlocksAndResults(Listing& out, const ReadState& state) {
    const ParameterStore& P = state.P;
    if (P.M <= 0)
        out.Line("warning: M = " + std::to_string(P.M) +
                 ": no block is simulated, and the report prints B[1], B[3], B[4] as the file "
                 "left them (0 when not set)");
    else
        out.Line("blocks M = " + std::to_string(P.M) + ", seed IX = " + std::to_string(P.IX));
    for (int i = 1; i <= 20; ++i) {
        if (state.entry_line[2][i] == 0) continue;
        const std::string entry = "B[" + std::to_string(i) + "] = " + Real(P.B[i]);
        if (P.M <= 0 && (i == 1 || i == 3 || i == 4))
            out.Line("warning: " + entry + " is set; with M <= 0 the report prints it as a result");
        else if (i <= 4)
            out.Line("warning: " + entry + " is set; it has no effect (the statistics clear B[1]..B[4])");
        else
            out.Line("warning: " + entry + " is set; nothing reads it");
    }
}

// The code-dimension checks as the run makes them (`reading_ok`: every
// record was read); false when they stop the run, which then goes no
// further. Accepted, the store takes the dimensions the run uses.
bool ListCodeChecks(Listing& out, ReadState& state, const std::string& path, bool reading_ok) {
    ParameterStore& P = state.P;
    const std::string dims = "NS = " + std::to_string(P.NS) + ", JU = " + std::to_string(P.JU) +
                             ", code type V[2] = " + std::to_string(P.V[selector::kCode]);
    const std::string after = reading_ok ? "" : " (of the records read)";
    std::string log_stop;
    const int log_status = CodeCheckStop(P, log_stop);
    if (log_status != 0) {
        const char* what = log_status == 200 ? "division by zero" : "invalid floating-point operation";
        out.Stop("code dimensions " + dims + after + ": the checks take the logarithm of JU = " +
                     std::to_string(P.JU) + " and stop the run (" + what + ", status " +
                     std::to_string(log_status) + ")",
                 log_status, std::string(what) + " " + log_stop,
                 EntryPlace(path, state.scalar_line[0], "JU",
                            "the checks take the logarithm of JU = " + std::to_string(P.JU) + " (" +
                                what + ")"));
        out.check.would_start = false;
        return false;
    }
    if (!CodeDimensionsAccepted(P)) {
        out.Stop("code dimensions " + dims + after +
                     ": refused by the checks (the parameter-error report, status 1)",
                 1, "the code dimensions " + dims,
                 EntryPlace(path, 0, "", "the code dimensions " + dims + " are refused by the checks"));
        out.check.would_start = false;
        return false;
    }
    AdjustCodeDimensions(P);
    out.Line("code dimensions " + dims + ": accepted; the run uses NS = " + std::to_string(P.NS) +
             ", JU = " + std::to_string(P.JU) + ", V[2] = " + std::to_string(P.V[selector::kCode]));
    return true;
}

// Past the checks: the seed, the models the selectors reach, the stops the
// parameters make possible, the derived values, and whether the blocks
// split (the engine's own plan of the link says whether a block can start
// anywhere).
void ListModels(Listing& out, const ReadState& state, const std::string& path) {
    const ParameterStore& P = state.P;
    LinkCheck& check = out.check;
    if (P.IX == 0 || P.IX == 2147483647)
        out.Line("warning: seed IX = " + std::to_string(P.IX) +
                 " gives no randomness (every uniform number is 0)");
    const bool symbol_source = CountsSymbolErrors(P);
    std::vector<std::string> reserved;
    ListSelectors(out, state, path, symbol_source, reserved);
    for (const std::string& r : reserved)
        out.Line("reserved model reached: " + r + "; the printed rates describe no real model");
    std::vector<StopCause> causes;
    FindStopCauses(P, causes);
    for (const StopCause& c : causes)
        out.Line(std::string("possible stop: ") +
                 (c.status == 200 ? "division by zero " : "invalid floating-point operation ") +
                 c.text + " (status " + std::to_string(c.status) + ")");
    check.possible_stops = !causes.empty();
    ListDerived(out, P, symbol_source);
    const auto plan = std::make_unique<LinkPlan>();  // large: not on the stack
    BuildLinkPlan(P, *plan);
    check.checked = true;
    check.splits = plan->splittable;
    check.split_reason = plan->reason;
    check.state_pass = plan->state_pass;
    check.writes = plan->writes;
    check.carried_state = StateCarriedAcrossBlocks(P);
}

}  // namespace

LinkCheck CheckLink(const LinkSource& source) {
    LinkCheck check;
    Listing out{check};
    const std::string& path = source.path;
    std::vector<ConfigRecord> records;
    bool ends_inside = false;
    if (source.from_text)
        ReadRecordList(source.text, records, ends_inside);
    else if (!ReadRecordList(path.c_str(), records, ends_inside, check.error))
        return check;
    check.readable = true;
    out.Line("configuration " + path + ": " + std::to_string(records.size()) + " records");
    const auto read = std::make_unique<ReadState>();  // large: not on the stack
    ReadState& state = *read;
    state.P.A.gaussian = source.gaussian;
    // Every record is listed: the run stops at the first problem, and the
    // ones after it would stop it as well once the first is mended.
    bool reading_ok = true;
    for (const ConfigRecord& r : records)
        if (!ListRecord(out, state, r, path)) reading_ok = false;
    if (ends_inside) {
        out.Stop(path + ": the file ends inside a record; the reading stops here (status 100)",
                 100, path + " ends inside a record",
                 EntryPlace(path, 0, "", "the file ends inside a record"));
        reading_ok = false;
    }
    if (!ListRecordsAfterFile(out, state, source)) reading_ok = false;
    ListBlocksAndResults(out, state);
    if (!ListCodeChecks(out, state, path, reading_ok)) return check;
    ListModels(out, state, path);
    return check;
}
