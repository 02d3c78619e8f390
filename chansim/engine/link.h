// A link as a value: a configuration read and checked once, then run over
// any range of its blocks, on any number of threads, as often as a caller
// likes. Nothing here ends the process, installs a signal handler or jumps:
// every outcome is a returned value. A link is never changed by a run (each
// run works on a copy of its records), so one link may be run by several
// threads at once, and two links live side by side in one process; each run
// counts exactly what a separate process counts.
//
// What the models write while the blocks run (placeholder lines, selector
// messages, the signal-type announcement) and the tally of placeholder
// calls belong to the run: they come back in its result, or through its
// text callback, in block order whatever the threads. What stays
// process-wide is the console, which the caller writes the texts on (the
// reading line and the messages of a bad record come back in LinkBuild).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/parameters.h"
#include "base/placeholders.h"
#include "base/stops.h"
#include "engine/counts.h"
#include "engine/run_record.h"
#include "engine/run_rules.h"

// Where a link's configuration comes from, and the records read after it.
struct LinkSource {
    std::string path = "diplom.ini";  // the configuration file; with text, its name in messages
    bool from_text = false;           // read `text` instead of the file
    std::string text;                 // the configuration's bytes
    std::vector<std::string> sets;    // "NAME=VALUE" records read after the file, in order
    int64_t seed = kLinkNoSeed;       // the record IX=seed after the sets, when given
    GaussianForm gaussian = GaussianForm::kSum12;  // how every Gaussian number is drawn
    bool show_reading = false;        // the reading line on row 1 of the console
    bool warn_near_names = true;      // a warning for an ignored name close to a known one
    bool name_missing_file = true;    // a missing file's stop names the reason (the plain
                                      // program keeps its bare line)
    bool name_code_check_entry = true;  // a stop of the code checks names JU and V[2] (the
                                        // plain program keeps its bare line)
    bool show_errors = true;          // the messages of a bad record, a missing file or
                                      // refused dimensions go on the screen text
    static constexpr int64_t kLinkNoSeed = INT64_MIN;
};

// "sum12" or "normal": the name of the Gaussian form in records and files.
const char* GaussianFormName(GaussianForm form);

// A read and checked configuration.
class Link {
public:
    // The parameter store after the reading and the code-dimension checks,
    // before any block.
    const ParameterStore& params() const { return *params_; }
    const LinkSource& source() const { return source_; }
    // The records read after the file: the sets, then IX=seed when given.
    const std::vector<std::string>& records() const { return records_; }

private:
    friend struct LinkBuilder;
    LinkSource source_;
    std::vector<std::string> records_;
    std::unique_ptr<ParameterStore> params_;
};

struct LinkBuild {
    std::shared_ptr<const Link> link;  // null when stop is set
    // What the reading and the checks wrote for the screen (the reading
    // line, a bad record's message), for the caller to show
    // (ConsoleWriteText) before it acts on the stop.
    ConsoleText screen;
    // The reading's or the checks' stop: status 1 with the message and the
    // file line of the record, 100 or 103 from the reading, 200, 205, 207
    // from a value or a logarithm of the checks.
    RunStop stop;
};

// Reads the configuration and its records and makes the code-dimension
// checks, as the program does before its first block (what the program
// shows on its screen meanwhile comes back in LinkBuild::screen).
LinkBuild BuildLink(const LinkSource& source);
// The reading alone, with no checks, into a store of the caller's (a sweep
// varies a parameter before it checks each point); what it shows goes into
// `screen`.
[[nodiscard]] RunStop ReadLink(const LinkSource& source, ParameterStore& P, ConsoleText& screen);
// A link on a store that the caller made from ReadLink of `source`: a point
// of a sweep, with its value stored, the code-dimension checks made on it
// and M set to the point's block limit. The store is taken as it is.
std::shared_ptr<const Link> LinkFromStore(const LinkSource& source, const ParameterStore& P);

// Whether NS and JU make a code of the type V[2] (both at least 1 and the
// code-dimension checks passed); if so, the store takes the dimensions and
// the code type the run uses (a sweep's point, a job folder's point file).
// Shows nothing and never stops.
bool AcceptCodeDimensions(ParameterStore& P);

// The records of a configuration file checked one by one as the reader
// would meet them, with no store, no message and no stop.
struct FileRecords {
    bool opened = false;      // false: error says why (the path and the system's reason)
    std::string error;
    bool ends_inside = false;  // the file ends inside a record
    // The name (PrintableName) of the first record the reading would stop
    // at: a bad value or name, a number too large to store, an integer
    // entry that it does not fit; empty when there is none.
    std::string refused;
};
FileRecords CheckFileRecords(const std::string& path);

// One problem of a check as values: where it is and what is wrong.
struct LinkProblem {
    int status = 0;       // the status it would end the run with
    std::string file;     // the configuration's name
    int64_t line = 0;     // the file line of its record; 0 for a --set record or none
    std::string record;   // the record's name as written (escaped), or the entry the
                          // finding is about ("JU", "V[7]"); empty for none
    std::string reason;   // what is wrong, without the place
};

// What a configuration would do, found without running it (`chansim check`,
// and any caller that wants the findings as values).
struct LinkCheck {
    bool readable = false;  // false: the file could not be read at all; error says why
    std::string error;      // names the file
    // Every finding, one a line, in the order the run meets them, with the
    // file's line numbers: every record read and what it sets, every record
    // ignored and why, the records that stop the reading, the code-dimension
    // checks, selectors whose model does not take their value, the reserved
    // models the run would reach, the arithmetic stops the parameters make
    // possible, the B entries and M <= 0, and the derived values (code rate,
    // noise deviation and its Eb/N0, interference samples).
    std::vector<std::string> lines;
    // The lines among them that stop the run; the first gave status and why.
    std::vector<std::string> problems;
    std::vector<LinkProblem> problem_places;  // one per line of problems, in its order
    int status = 0;            // the status the run would end with, when known before it runs
    std::string why;           // what ends it with that status
    bool would_start = true;   // the run would start and go on past its first block
    bool possible_stops = false;  // the parameters make an arithmetic stop possible
    // Whether the blocks can run on several threads and in --blocks ranges
    // (and why not); known once the code-dimension checks pass (checked).
    bool checked = false;
    bool splits = false;
    bool state_pass = false;  // the chunks start from a state pass run ahead of the threads
    bool writes = false;      // models write while running: each chunk keeps its lines,
                              // put out in block order
    std::string split_reason;
    // The models that carry state across blocks, which make the records'
    // intervals batch means (empty: Wilson's); known when checked.
    std::string carried_state;
};

// Checks the configuration of source.path (or source.text, named
// source.path in the lines) with the records of source.sets and the seed
// after it, drawn in source.gaussian's form, as the reader and the
// code-dimension checks would meet it; runs no model, shows nothing on the
// console and never stops (the console switches of the source are not read).
LinkCheck CheckLink(const LinkSource& source);

// Why a "NAME=VALUE" record given by an entry's name must be refused with
// the store as the file and every record left it: the selector in force
// runs a model other than the one that reads the entry under that name, so
// the value would change what that model reads there. Names the entry, the
// model that reads it, the selector value in force and what the entry is
// for the model that runs; empty when the record is fine (the array form
// A[n], a name of a selected model, a selector, an interference entry).
std::string UnselectedNameProblem(const ParameterStore& P, const std::string& assignment);
// The first such problem of source.sets read after source.path, as
// "--set RECORD: why", then of the name a sweep varies (`swept`, as
// "--param NAME: why"); empty when there is none or the file cannot be
// read (the run then says why). Shows nothing and never stops.
std::string UnselectedNameProblem(const LinkSource& source,
                                  const std::string& swept = std::string());

// The blocks asked of a run and how it is watched.
struct LinkRun {
    static constexpr int64_t kToM = INT64_MIN;
    int64_t first = 1;         // 1-based, in the configured run of M blocks
    int64_t last = kToM;       // kToM: block M
    int threads = 1;           // 0: every core the process may use; the counts do not change
    // Rules tested between chunks of blocks (engine/run_rules.h); with
    // neither the blocks run as one range.
    int64_t stop_errors = 0;   // end at this many word errors (symbol errors for a symbol
                               // source); 0: no such rule
    int64_t stop_bit_errors = 0;  // end at this many information-bit errors; 0: no such rule
    long double time_limit = 0.0L;  // end after this many seconds; 0: no such rule
    int64_t max_blocks = 0;    // run at most this many blocks from `first`; 0: to `last`
    // Set by the caller at any time: the run ends after whole blocks and
    // returns the counts so far, marked incomplete.
    const std::atomic<bool>* cancel = nullptr;
    // Called a few times a second while the run goes on, on a thread of its
    // own, with the blocks done and the word errors so far, and once more
    // on the calling thread with the final counts. May be empty.
    std::function<void(int64_t blocks_done, int64_t word_errors)> progress;
    // What the models write while the blocks run.
    bool placeholder_lines = true;  // placeholders write their line; false: only counted
    bool selector_messages = true;  // a selector value outside a list writes its message
    // The bytes of the text: UTF-8 with '\n' line breaks, or the console's
    // form (base/screen_text.h), which `text` can then write as they are.
    TextForm text_form = TextForm::kUtf8;
    // Called with the models' text (in text_form) in block
    // order as the blocks are put together, from a thread of the run, one
    // call at a time; the text of a stopped run ends with its stopping
    // block's. May be empty: the text is then in LinkResult::output.
    std::function<void(const std::string& text)> text;
};

struct LinkResult {
    RunCounts counts;      // the blocks run (none of a stopped range)
    RunStop stop;          // a run-time stop (its block is the first in block order), or
                           // status 2 for a range the configuration cannot run
    bool complete = false;   // every block asked for was run
    RunEnd ended = RunEnd::kBlocks;  // what ended the run (its last block, a rule, the cancel flag)
    bool cancelled = false;  // the cancel flag was up when the run returned
    long double seconds = 0.0L;
    // The placeholder calls of the run by name, in the order first reached,
    // and the models' text not handed to LinkRun::text.
    ModelOutput output;
};

// Runs blocks first..last of the link on a fresh copy of its records.
LinkResult RunLink(const Link& link, const LinkRun& run);

// "blocks", "errors", "bit_errors", "time" or "cancel": what ended a run, as
// a sweep's table names it.
const char* RunEndName(RunEnd end);

// Whether the link's blocks can be run apart (by jump-ahead) and on several
// threads with the same counts; `reason` says why not.
bool LinkSplits(const Link& link, std::string& reason);

// Whether the link's blocks write or count a placeholder while they run (a
// reserved model, the announcement of a signal type outside the list, the
// extra statistics, a selector value outside a model's list, which writes
// its message and stops), or at its start (a reserved code, whose table is
// never built, in a link that otherwise splits); `what` names the first
// such model. Their text and counts are the run's (LinkResult::output).
bool LinkWritesWhileRunning(const Link& link, std::string& what);
// Whether the start of a run of the link writes or counts (a reserved
// code): every run from a fresh start does it again, so a run cut into
// several runs writes it once for each.
bool LinkWritesAtStart(const Link& link);

// The link's store with the results B[1]..B[4] rebuilt from counts of the
// whole run, as the report prints them.
ParameterStore LinkResults(const Link& link, const RunCounts& counts);
// The same for a run that stopped early: the results are the shares of the
// blocks counted (as a run of that many blocks prints them), not of M.
ParameterStore LinkCountedResults(const Link& link, const RunCounts& counts);

// The report of the whole run from its counts, in the code page 866 bytes
// that the program prints when standard output is not a terminal: a line
// break and the three result lines, or (quiet) the three lines alone.
std::string ReportText(const Link& link, const RunCounts& counts, bool quiet);

// The run record of --format json and csv: the link's configuration, the
// counts, and the printed rates (complete) or the ratios of the counts.
RunRecord LinkRecord(const Link& link, const RunCounts& counts, long double seconds,
                     bool complete, const std::vector<PlaceholderCount>& placeholders);
// The record's JSON text as --format json prints it (with its line break);
// the CSV header and row as --format csv prints them.
std::string JsonRecordText(const RunRecord& record);
std::string CsvRecordText(const RunRecord& record);
