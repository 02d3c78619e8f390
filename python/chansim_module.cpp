// satlink._chansim: the chansim engine (engine/link.h) for Python, as thin
// as the conversions allow; satlink/chansim.py holds the Python classes.
//
// A run goes on a thread of its own with the GIL released. The calling
// thread wakes every 50 ms, takes the GIL, checks for Python signals and
// hands the latest progress to the Python callback; Ctrl-C (or a callback
// that raises) sets the run's cancel flag, the run ends after whole blocks,
// and the exception is raised once the run's thread has returned. Nothing
// here ends the interpreter or installs a signal handler.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/console_output.h"
#include "app/check_command.h"
#include "app/record_names.h"
#include "app/sweep.h"
#include "app/sweep_table.h"
#include "base/blocks.h"
#include "app/console.h"
#include "base/placeholders.h"
#include "base/stops.h"
#include "engine/config.h"
#include "engine/link.h"
#include "engine/run_record.h"
#include "engine/run_rules.h"
#include "engine/sweep_values.h"
#include "watched_work.h"
#include "modem/parameter_names.h"

namespace py = pybind11;

namespace {

// The link as Python holds it, with what its reading showed on the screen
// of a plain run (the start of that run's standard output).
struct LinkHandle {
    std::shared_ptr<const Link> link;
    std::string reading;
};

py::object ErrorClass(const char* name) {
    return py::module_::import("satlink._errors").attr(name);
}

// The stop line's words without the program's name and the line break.
std::string StopMessage(const RunStop& stop) {
    std::string line = StopLine(stop);
    const std::string prefix = "chansim: ";
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// The reason of a configuration error in English words, as the program's
// one-line errors (--format json) give it: "\"A[151]\" = \"abc\": not a
// valid number"; a message without such words (a missing file's) is its
// console text, trimmed.
std::string ConfigReason(const RunStop& stop, const std::string& message) {
    if (!stop.reason.empty()) return stop.reason;
    std::string reason = message;
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == ':' || reason.back() == '='))
        reason.pop_back();
    return reason;
}

// ConfigError for status 1, RunStop for the run-time statuses, ValueError
// for a block range the configuration cannot run.
[[noreturn]] void RaiseStop(const RunStop& stop, const std::string& file) {
    if (stop.status == 2) throw py::value_error(stop.cause.empty() ? stop.message : stop.cause);
    if (stop.status == 1) {
        std::string message = stop.message;
        // The console's message, without the spaces and line breaks around it.
        const size_t from = message.find_first_not_of(" \r\n");
        const size_t to = message.find_last_not_of(" \r\n");
        message = from == std::string::npos ? std::string() : message.substr(from, to - from + 1);
        // A bad record: the console's line names it after the message.
        py::object record = py::none();
        if (!stop.record.empty()) record = py::bytes(stop.record).attr("decode")("cp866", "replace");
        const std::string reason = ConfigReason(stop, message);
        const std::string line_text =
            record.is_none() ? message : message + " " + record.cast<std::string>();
        py::object error = ErrorClass("ConfigError")(
            1, line_text, file, stop.line > 0 ? py::object(py::int_(stop.line)) : py::object(py::none()),
            record, reason);
        PyErr_SetObject(error.get_type().ptr(), error.ptr());
        throw py::error_already_set();
    }
    py::object error = ErrorClass("RunStop")(stop.status, StopMessage(stop), stop.cause,
                                              stop.block > 0 ? py::object(py::int_(stop.block))
                                                             : py::object(py::none()));
    PyErr_SetObject(error.get_type().ptr(), error.ptr());
    throw py::error_already_set();
}

LinkHandle BuildLinkHandle(const std::string& path, const std::string& text, const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& overrides,
                           const std::string& noise) {
    LinkSource source;
    source.from_text = path.empty();
    source.path = path.empty() ? name : path;
    source.text = text;
    for (const auto& [key, value] : overrides) {
        // As --set: a name the reader would ignore is a typo here, refused
        // with the nearest known names.
        const std::string record = key + "=" + value;
        const std::string problem = CommandLineNameProblem(record);
        if (!problem.empty()) throw py::value_error("set: " + problem);
        source.sets.push_back(record);
    }
    source.gaussian = noise == "normal" ? GaussianForm::kNormal : GaussianForm::kSum12;
    source.show_reading = false;
    LinkBuild build;
    {
        py::gil_scoped_release released;
        build = BuildLink(source);
    }
    // The reading shows nothing here (no reading line, messages muted).
    if (build.stop) RaiseStop(build.stop, source.path);
    LinkHandle handle{build.link, std::string()};
    // The records again, for the screen of the reading (the file is read a
    // second time: the reading itself showed them on the console only).
    ConfigInput input;
    input.path = build.link->source().path.c_str();
    input.text = source.from_text ? &build.link->source().text : nullptr;
    input.extra = &build.link->records();
    std::string error;
    if (!ReadingScreenText(input, handle.reading, error)) handle.reading.clear();
    return handle;
}

// The check of a configuration, as `chansim check` finds it: its lines,
// problems with their places, the verdicts and the listing's exact text
// and exit status. A file that cannot be read raises ConfigError with the
// command line's reason. The sets are passed as given: a name the reader
// would ignore is a finding of the check (status 2), not an error.
LinkCheck CheckSource(const LinkSource& source) {
    py::gil_scoped_release released;
    return CheckLink(source);
}

py::dict CheckDict(const LinkCheck& check, const std::string& file) {
    if (!check.readable) {
        py::object error = ErrorClass("ConfigError")(1, "cannot read the configuration: " + check.error,
                                                     file, py::none(), py::none(), check.error);
        PyErr_SetObject(error.get_type().ptr(), error.ptr());
        throw py::error_already_set();
    }
    py::dict out;
    out["lines"] = check.lines;
    py::list problems;
    for (size_t i = 0; i < check.problems.size(); ++i) {
        const LinkProblem& p = check.problem_places[i];
        py::dict d;
        d["text"] = check.problems[i];
        d["status"] = p.status;
        d["file"] = p.file;
        d["line"] = p.line > 0 ? py::object(py::int_(p.line)) : py::object(py::none());
        d["record"] = p.record.empty() ? py::object(py::none()) : py::object(py::str(p.record));
        d["reason"] = p.reason;
        problems.append(d);
    }
    out["problems"] = problems;
    out["status"] = check.status;
    out["why"] = check.why;
    out["would_start"] = check.would_start;
    out["possible_stops"] = check.possible_stops;
    out["checked"] = check.checked;
    out["splits"] = check.splits;
    out["state_pass"] = check.state_pass;
    out["writes"] = check.writes;
    out["split_reason"] = check.split_reason;
    out["listing"] = CheckListingText(check);
    out["exit_status"] = check.would_start ? 0 : 1;
    return out;
}

py::dict CheckConfiguration(const std::string& path, const std::string& text, const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& overrides) {
    LinkSource source;
    source.from_text = path.empty();
    source.path = path.empty() ? name : path;
    source.text = text;
    for (const auto& [key, value] : overrides) source.sets.push_back(key + "=" + value);
    return CheckDict(CheckSource(source), source.path);
}

py::dict CheckBuiltLink(const LinkHandle& handle) {
    return CheckDict(CheckSource(handle.link->source()), handle.link->source().path);
}

// The lines the models wrote while the run went on, as the plain run
// prints them between the reading and the report: each reserved model's
// line once per call. The placeholders reached are counted, not kept in
// order, so with several reserved models their lines come grouped by model,
// in the order in which the process first reached them; the announcements of a signal type outside
// the list go to the engine's console (standard error) as it writes them.
std::string ModelLines(const std::vector<PlaceholderCount>& reached) {
    std::string lines;
    for (const PlaceholderCount& c : reached) {
        const std::string line = Cp866FromUtf8(PlaceholderLineText(c.name.c_str()).c_str()) + "\n";
        for (int64_t i = 0; i < c.calls; ++i) lines += line;
    }
    return lines;
}

// Whether a model that the selectors choose reads an entry under a name:
// the name's "V[k] = a, b" lists the values of V[k] that read it; a
// selector's own name ("V[7]") and the interference components, which every
// link has, are always chosen.
bool ChosenBy(const ParameterName& entry, const ParameterStore& P) {
    const std::string by(entry.read_by);
    int k = 0, used = 0;
    if (std::sscanf(by.c_str(), "V[%d] =%n", &k, &used) != 1 || used == 0 || k < 1 || k > 20) return true;
    const long value = static_cast<long>(P.V[k]);
    const char* at = by.c_str() + used;
    for (;;) {
        char* end = nullptr;
        const long listed = std::strtol(at, &end, 10);
        if (end == at) return false;
        if (listed == value) return true;
        at = end;
        while (*at == ',' || *at == ' ') ++at;
        if (*at == '\0') return false;
    }
}

// What the configuration sets: every record of the file that sets an entry,
// then every override, one item per entry in the order first set, with the
// value the link holds after its reading and checks. An entry of A[] or V[]
// gives the names it has for the models the selectors choose, with their
// units and meanings; JU, NS, M and IX give their own.
py::list Parameters(const LinkHandle& handle) {
    const Link& link = *handle.link;
    const ParameterStore& P = link.params();
    struct Setting {
        RecordKind kind;
        int index;
        int64_t line;     // of the file; 0 for an override
        bool overridden;
    };
    std::vector<Setting> settings;
    auto note = [&](const ConfigRecord& record, bool overridden) {
        RecordMeaning meaning;
        ClassifyRecord(record, meaning);
        switch (meaning.kind) {
            case RecordKind::kJU: case RecordKind::kNS: case RecordKind::kM: case RecordKind::kIX:
            case RecordKind::kV: case RecordKind::kA: case RecordKind::kB: break;
            default: return;
        }
        for (Setting& s : settings)
            if (s.kind == meaning.kind && s.index == meaning.index) {
                s.overridden = s.overridden || overridden;
                return;
            }
        settings.push_back(Setting{meaning.kind, meaning.index, record.line, overridden});
    };
    {
        ConfigInput input;
        input.path = link.source().path.c_str();
        input.text = link.source().from_text ? &link.source().text : nullptr;
        std::vector<ConfigRecord> records;
        bool ends_inside = false;
        std::string error;
        if (ReadRecordList(input, records, ends_inside, error))
            for (const ConfigRecord& r : records) note(r, false);
    }
    for (const std::string& text : link.records()) {
        ConfigRecord record;
        if (RecordFromAssignment(text, record)) note(record, true);
    }
    py::list entries;
    for (const Setting& s : settings) {
        py::dict d;
        std::string slot, unit, meaning;
        py::list names;
        py::object value;
        const char array = s.kind == RecordKind::kV ? 'V' : s.kind == RecordKind::kA ? 'A' : 0;
        switch (s.kind) {
            case RecordKind::kJU: slot = "JU"; unit = "messages"; meaning = "number of messages (codewords in the code table)"; value = py::int_(P.JU); break;
            case RecordKind::kNS: slot = "NS"; unit = "symbols"; meaning = "codeword length in symbols"; value = py::int_(P.NS); break;
            case RecordKind::kM: slot = "M"; unit = "blocks"; meaning = "number of blocks to simulate"; value = py::int_(P.M); break;
            case RecordKind::kIX: slot = "IX"; unit = "seed"; meaning = "generator seed"; value = py::int_(P.IX); break;
            case RecordKind::kB: slot = "B[" + std::to_string(s.index) + "]"; value = py::float_(static_cast<double>(P.B[s.index])); break;
            case RecordKind::kV: slot = "V[" + std::to_string(s.index) + "]"; value = py::int_(P.V[s.index]); break;
            default: slot = "A[" + std::to_string(s.index) + "]"; value = py::float_(static_cast<double>(P.A[s.index])); break;
        }
        if (array != 0) {
            std::vector<std::string> units, meanings;
            for (const ParameterName& entry : AllParameterNames()) {
                if (entry.array != array || entry.index != s.index || !ChosenBy(entry, P)) continue;
                names.append(std::string(entry.name));
                units.emplace_back(entry.unit);
                meanings.emplace_back(entry.meaning);
            }
            // One unit and meaning for each chosen name, joined when there are several.
            for (std::size_t k = 0; k < units.size(); ++k) {
                unit += (k ? "; " : "") + units[k];
                meaning += (k ? "; " : "") + meanings[k];
            }
        } else if (s.kind != RecordKind::kB) {
            names.append(slot);
        }
        d["name"] = names.empty() ? py::object(py::str(slot)) : names[0];
        d["names"] = names;
        d["slot"] = slot;
        d["unit"] = unit;
        d["meaning"] = meaning;
        d["value"] = value;
        d["line"] = s.line > 0 ? py::object(py::int_(s.line)) : py::object(py::none());
        d["overridden"] = s.overridden;
        entries.append(d);
    }
    return entries;
}

// Runs `work` watched (watched_work.h), handing the latest progress to the
// callback at every look; Ctrl-C or a callback that raises sets `cancel`
// and the exception is raised once `work` has returned.
void Watched(const std::function<void()>& work, std::atomic<bool>& cancel,
             const std::atomic<int64_t>& blocks_done, const std::atomic<int64_t>& errors_done,
             const py::object& progress) {
    int64_t shown_blocks = -1, shown_errors = -1;
    satlink::WatchTick tick;
    if (!progress.is_none())
        tick = [&] {
            const int64_t b = blocks_done.load(std::memory_order_relaxed);
            const int64_t e = errors_done.load(std::memory_order_relaxed);
            if (b == shown_blocks && e == shown_errors) return true;
            shown_blocks = b;
            shown_errors = e;
            try {
                progress(b, e);
            } catch (py::error_already_set& error) {
                error.restore();
                return false;
            }
            return true;
        };
    satlink::RunWatched(work, cancel, tick);
}

py::dict Run(const LinkHandle& handle, int threads, int64_t first, int64_t last, py::object progress) {
    const std::shared_ptr<const Link> link = handle.link;
    std::atomic<bool> cancel{false};
    std::atomic<int64_t> blocks_done{0}, errors_done{0};
    LinkRun run;
    run.threads = threads;
    if (first > 0) {
        if (last > link->params().M) {
            throw py::value_error("blocks (" + std::to_string(first) + ", " + std::to_string(last) +
                                  "): the configuration has M = " + std::to_string(link->params().M) +
                                  " blocks");
        }
        run.first = first;
        run.last = last;
    }
    run.cancel = &cancel;
    run.progress = [&](int64_t blocks, int64_t errors) {
        blocks_done.store(blocks, std::memory_order_relaxed);
        errors_done.store(errors, std::memory_order_relaxed);
    };
    // Placeholders are counted, not shown; the signal-type announcement goes
    // to the console (standard error) as the program writes it.
    run.placeholder_lines = false;
    run.selector_messages = false;
    run.text = ConsoleWriteModelText;

    LinkResult result;
    Watched([&] { result = RunLink(*link, run); }, cancel, blocks_done, errors_done, progress);
    if (result.stop) RaiseStop(result.stop, link->source().path);
    if (!progress.is_none()) progress(result.counts.blocks, result.counts.word_errors);

    const bool complete = !result.cancelled;
    const std::vector<PlaceholderCount>& reached = result.output.placeholders;
    RunRecord record = LinkRecord(*link, result.counts, result.seconds, complete, reached);
    py::dict out;
    out["json"] = JsonRecordText(record);
    out["report"] = py::bytes(ReportText(*link, result.counts, false));
    out["plain"] = py::bytes(handle.reading + ModelLines(reached) + ReportText(*link, result.counts, false));
    out["quiet_report"] = py::bytes(ReportText(*link, result.counts, true));
    out["complete"] = result.complete;
    out["stopped_by"] = std::string(RunEndName(result.ended));
    return out;
}

// A sweep of the link over values of one parameter (or over Eb/N0, which
// sets A[151]), each point run under the rules as `chansim sweep` runs it:
// the CSV text of `chansim sweep --format csv`, header first.
// A sweep as Python asks for it: the parameter (or Eb/N0) and its values,
// the threads and the stopping rules.
struct SweepArguments {
    std::string param;
    bool ebn0 = false;
    std::vector<double> values;
    int threads = 1;
    int64_t stop_errors = 0;
    int64_t stop_bit_errors = 0;
    bool early_stop = false;
    int64_t max_blocks = 0;
    double time_limit = 0.0;
};

// A Python number as the command line reads the same number written out:
// its shortest decimal form (the digits repr gives) read in extended
// precision, as `chansim sweep` reads "--ebn0 2.19". The double itself is
// another number (2.19 is not one), whose noise deviation can differ in
// its 15th digit, the digits a point's value is written with.
long double AsWritten(double v) {
    char text[64];
    char* const end = std::to_chars(text, text + sizeof text - 1, v).ptr;
    *end = '\0';
    return std::strtold(text, nullptr);
}

py::dict Sweep(const LinkHandle& handle, const SweepArguments& a, py::object progress) {
    std::string param = a.param;
    const bool ebn0 = a.ebn0;
    const std::vector<double>& values = a.values;
    const int threads = a.threads;
    const int64_t stop_errors = a.stop_errors;
    const double time_limit = a.time_limit;
    const Link& link = *handle.link;
    SweepPlan plan;
    std::string error;
    if (const ParameterName* named = FindParameterName(param)) param = EntryText(*named);
    plan.config_path = link.source().path;
    plan.param = ebn0 ? "A[151]" : param;
    plan.ebn0 = ebn0;
    plan.rules.stop_errors = stop_errors;
    plan.rules.stop_bit_errors = a.stop_bit_errors;
    plan.rules.early_stop = a.early_stop;
    plan.rules.max_blocks = a.max_blocks;
    plan.rules.time_limit = time_limit;
    plan.rules.threads = threads;
    plan.noise = GaussianFormName(link.source().gaussian);
    plan.extra_records = link.source().sets;
    plan.set_records = link.source().sets;
    if (!IsSweepableName(plan.param, error)) throw py::value_error(error);
    ParameterStore base;
    ConsoleText screen;  // the reading line is not shown, the messages are muted
    if (const RunStop stop = ReadLink(link.source(), base, screen)) RaiseStop(stop, link.source().path);
    plan.configured_M = base.M;
    ParameterStore checked = base;
    if (!CheckSweepCode(checked, error)) throw py::value_error(link.source().path + ": " + error);
    std::string meaning_error;
    plan.meaning_known = DescribeEbN0(checked, plan.meaning, meaning_error);
    plan.symbol_source = CountsSymbolErrors(checked);
    // Information bits are counted for a message source of 2^k messages.
    if (a.stop_bit_errors > 0 && (plan.symbol_source || (checked.JU & (checked.JU - 1)) != 0))
        throw py::value_error(
            link.source().path + ": stop_bit_errors: this link has no information bits (" +
            (plan.symbol_source ? "a symbol source V[1] = " + std::to_string(checked.V[1])
                                : "JU = " + std::to_string(checked.JU) + " is not a power of two") +
            "); give stop_errors");
    if (ebn0 && !plan.meaning_known) throw py::value_error(meaning_error);
    for (const double typed : values) {
        const long double v = AsWritten(typed);
        if (ebn0) {
            if (!CheckEbN0(plan.meaning, v, error)) throw py::value_error("ebn0: " + error);
            plan.ebn0_db.push_back(v);
            plan.values.push_back(SweepValueText(NoiseDeviationForEbN0(plan.meaning, v)));
        } else {
            plan.values.push_back(SweepValueText(v));
        }
    }
    std::string csv;
    bool cancelled = false;
    py::list warnings;
    // The command line's note on the twelve-uniform noise of an Eb/N0 sweep,
    // without its "chansim: sweep: note: ".
    py::list notes;
    if (ebn0 && link.source().gaussian == GaussianForm::kSum12)
        notes.append("the noise is the sum of 12 uniform numbers, whose tail is short: error rates "
                     "below about 1e-3 fall under Gaussian theory; --noise normal gives the "
                     "textbook tail");
    py::object early_stop_after = py::none();
    ParameterStore P;
    for (size_t i = 0; i < plan.values.size(); ++i) {
        if (!PreparePoint(base, plan, static_cast<int>(i), P, error)) throw py::value_error(error);
        SweepPoint point;
        point.store = P;
        point.value = plan.values[i];
        point.has_ebn0 = plan.ebn0;
        if (plan.ebn0) point.ebn0_db = plan.ebn0_db[i];
        std::atomic<bool> cancel{false};
        std::atomic<int64_t> blocks_done{0}, errors_done{0};
        SweepWatch watch;
        watch.blocks_done = &blocks_done;
        watch.word_errors_done = &errors_done;
        watch.stop = &cancel;
        RunStop stop;
        Watched([&] { stop = RunSweepPoint(P, plan, point, watch); }, cancel, blocks_done,
                errors_done, progress);
        if (stop) RaiseStop(stop, link.source().path);
        const nlohmann::ordered_json row = SweepRow(plan, point);
        csv += (i == 0 ? CsvHeader(row) : std::string()) + CsvRow(row);
        if (!point.complete) {
            cancelled = true;
            break;
        }
        const std::string warning = ShortPointWarning(plan, point);
        if (!warning.empty()) warnings.append(warning);
        // As the command line's --early-stop: no later point after one
        // without a single error of any kind.
        const bool no_errors = point.counts.word_errors == 0 && point.counts.symbol_errors == 0 &&
                               point.counts.bit_errors == 0;
        if (plan.rules.early_stop && no_errors && i + 1 < plan.values.size()) {
            early_stop_after = py::int_(i + 1);
            break;
        }
    }
    py::dict out;
    out["csv"] = csv;
    out["cancelled"] = cancelled;
    out["configuration"] = SweepConfiguration(checked, plan).dump();
    out["warnings"] = warnings;
    out["notes"] = notes;
    out["early_stop_after"] = early_stop_after;
    return out;
}

}  // namespace

PYBIND11_MODULE(_chansim, m) {
    m.doc() = "The chansim engine: links built from a configuration and runs of their blocks.";
    // The engine's console (a bad record's message, placeholder lines) never
    // mixes into what a script prints on standard output.
    ConsoleToStandardError();
    // A configuration error is raised as ConfigError with its English reason;
    // the console's screen of it (and its request for a key) is not shown.
    ConsoleMuteErrors();
    py::class_<LinkHandle>(m, "LinkHandle");
    m.def("build_link", &BuildLinkHandle, py::arg("path"), py::arg("text"), py::arg("name"),
          py::arg("overrides"), py::arg("noise"));
    m.def("parameters", &Parameters, py::arg("link"));
    m.def("check", &CheckConfiguration, py::arg("path"), py::arg("text"), py::arg("name"),
          py::arg("overrides"));
    m.def("check_link", &CheckBuiltLink, py::arg("link"));
    m.def("run", &Run, py::arg("link"), py::arg("threads"), py::arg("first"), py::arg("last"),
          py::arg("progress"));
    py::class_<SweepArguments>(m, "SweepArguments")
        .def(py::init<>())
        .def_readwrite("param", &SweepArguments::param)
        .def_readwrite("ebn0", &SweepArguments::ebn0)
        .def_readwrite("values", &SweepArguments::values)
        .def_readwrite("threads", &SweepArguments::threads)
        .def_readwrite("stop_errors", &SweepArguments::stop_errors)
        .def_readwrite("stop_bit_errors", &SweepArguments::stop_bit_errors)
        .def_readwrite("early_stop", &SweepArguments::early_stop)
        .def_readwrite("max_blocks", &SweepArguments::max_blocks)
        .def_readwrite("time_limit", &SweepArguments::time_limit);
    m.def("sweep", &Sweep, py::arg("link"), py::arg("arguments"), py::arg("progress"));
}
