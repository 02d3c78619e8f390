// The programming interface that the Python package's chansim side is
// written against: a checked link built from a configuration, runs of its
// blocks on N threads returning counts or a stop as values, sweeps, and the
// texts the command line prints, made from counts.
//
// This header declares what satlink.chansim (python/satlink/chansim.py)
// needs from the engine; nothing implements it yet. When the engine offers
// the same (under its own names), the binding _chansim is a thin layer of
// pybind11 over these calls, as _satlink is over satvis, and the tests in
// python/tests/test_chansim.py run instead of being skipped.
//
// Rules the binding relies on:
// - Nothing here ends the process, installs a signal handler, traps
//   floating-point exceptions or jumps over frames: every outcome is a
//   returned value. Two links live side by side in one process and may run
//   at the same time on different threads, each giving the results of a
//   separate process.
// - Texts are the command line's bytes (code page 866 where it prints in
//   Russian); the binding hands report text to Python as bytes decoded
//   with cp866.
// - RunLink and RunSweep are called with the GIL released. The binding
//   runs them on a thread of its own and, on the calling thread, checks for
//   Python signals every 50 ms; on Ctrl-C it sets cancel, waits for the run
//   to return (after whole blocks) and raises KeyboardInterrupt. progress is
//   called on the run's thread; the binding hands the last value to the
//   calling thread, which calls the Python callback with the GIL held.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chansim_api {

// One override applied after the file's records, checked like a record of
// the file and exactly like --set NAME=VALUE: name is "A[151]", "M", "IX" or
// a named parameter of the model tables; value as written.
struct Override {
    std::string name;
    std::string value;
};

enum class NoiseForm { Sum12, Normal };  // --noise sum12 | normal

// A configuration as text (text) or a file (path, read by the engine;
// text is then ignored), with its overrides.
struct LinkRequest {
    std::string path;
    std::string text;
    std::string name;  // how messages name a configuration given as text ("<text>")
    std::vector<Override> overrides;
    NoiseForm noise = NoiseForm::Sum12;
};

// A configuration that does not read or check: status 1 and the message the
// command line prints (message), with its parts where they are known (line
// 0 and empty texts when not).
struct ConfigFault {
    int status = 1;
    std::string message;  // the whole line, without "chansim: "
    std::string file;
    int line = 0;
    std::string record;   // e.g. "A[151]"
    std::string reason;
};

// One parameter that the link reads: the name of the model tables, the slot
// ("A[151]"), its unit ("" for none), its meaning, its value as set, and
// whether it was set by an override.
struct ParameterEntry {
    std::string name, slot, unit, meaning, value;
    bool overridden = false;
};

class Link;  // a checked configuration; immutable, shared by runs

struct LinkBuild {
    std::shared_ptr<const Link> link;  // null when fault is set
    std::optional<ConfigFault> fault;
};
LinkBuild BuildLink(const LinkRequest& request);

std::vector<ParameterEntry> LinkParameters(const Link& link);

// The stop of a run (statuses 100, 101, 103, 200, 205, 207): the status, the
// cause as the stop line names it (model and entry), the 1-based block in
// which it occurred (the first in block order over every thread), and the
// exact text the command line prints for it, with everything it prints
// before the stop.
struct RunStop {
    int status = 0;
    std::string cause;
    std::int64_t block = 0;
    std::string text;
};

struct RunRequest {
    int threads = 0;                // 0: every core the process may use
    std::int64_t first_block = 0;   // 1-based range FROM..TO; 0, 0: blocks 1..M
    std::int64_t last_block = 0;
    std::int64_t stop_errors = 0;   // end at this many word (symbol) errors; 0: no such end
    std::int64_t max_blocks = 0;    // end at this many blocks; 0: M
    double time_limit = 0.0;        // s; 0: none
    const std::atomic<bool>* cancel = nullptr;  // set by the caller: the run ends after whole blocks
    std::function<void(std::int64_t blocks_done, std::int64_t errors)> progress;  // may be empty
};

// The integer counts of the blocks run.
struct Counts {
    std::int64_t blocks = 0, symbols = 0, symbol_errors = 0, erasures = 0, word_errors = 0,
                 refusals = 0, bits = 0, bit_errors = 0;
};

struct RunOutcome {
    Counts counts;
    double seconds = 0.0;
    bool complete = false;    // every block asked for was run
    bool cancelled = false;   // ended by cancel
    std::string stopped_by;   // "blocks", "errors", "time" or "cancel", as the sweep's column
    std::optional<RunStop> stop;
};
RunOutcome RunLink(const Link& link, const RunRequest& request);

// Texts made from counts, the same bytes as the command line's: the report
// of the plain run (quiet: the three result lines of --quiet), and the JSON
// record of --format json (rates, intervals and their method, information
// bits, placeholders, named values that were set).
std::string ReportText(const Link& link, const RunOutcome& outcome, bool quiet);
std::string JsonRecord(const Link& link, const RunOutcome& outcome);

// A sweep: param ("A[131]", a named parameter) over values, or Eb/N0 in dB
// over values when ebn0 (which sets the Gaussian deviation as --ebn0 does);
// each point is run with the run fields of request.
struct SweepRequest {
    std::string param;
    bool ebn0 = false;
    std::vector<double> values;
    RunRequest run;
};

struct SweepOutcome {
    std::string csv;                 // the bytes of chansim sweep --format csv, header first
    std::vector<std::string> json;   // the record of each point finished, as --format json holds it
    std::optional<ConfigFault> fault;  // a value that does not check (the points before it are kept)
    std::optional<RunStop> stop;       // a point that stopped (the points before it are kept)
    bool cancelled = false;
};
SweepOutcome RunSweep(const Link& link, const SweepRequest& request);

}  // namespace chansim_api
