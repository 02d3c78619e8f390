// Block ranges of a run counted apart and merged: the counts of a range
// depend only on the configuration and the range (the generator starts the
// range by jump-ahead, as the threads do), so ranges counted on any number
// of machines add up to the whole run's counts, and the report is rebuilt
// from those.
#include "app/console_output.h"
#include "app/merge_command.h"
#include "app/command_line.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/report.h"
#include "app/console.h"
#include "base/output_file.h"
#include "base/placeholders.h"
#include "engine/link.h"
#include "engine/counts.h"
#include "engine/run_record.h"
#include "app/shard_counts.h"
#include "app/program_exit.h"
#include "app/range_run.h"
#include "base/stops.h"

namespace {

// Set by SIGTERM (a batch system's time limit, a pre-emption) or Ctrl-C:
// the range ends after whole blocks and its counts so far are kept as
// partial counts. The handler only stores into these lock-free atomics and
// calls signal(), both async-signal-safe.
std::atomic<bool> shard_interrupted{false};
std::atomic<int> shard_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler stores into lock-free atomics only");

void OnShardSignal(int number) {
    shard_signal.store(number);
    shard_interrupted.store(true);
    if (number == SIGINT) signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
}

void CatchShardSignals() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnShardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool ParseRange(const std::string& text, int64_t& first, int64_t& last) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != colon && (text[i] < '0' || text[i] > '9')) return false;
    if (colon > 18 || text.size() - colon - 1 > 18) return false;
    first = std::stoll(text.substr(0, colon));
    last = std::stoll(text.substr(colon + 1));
    return first >= 1 && first <= last;
}

[[noreturn]] void Refuse(const std::string& line) {
    ConsoleFlush();
    std::fprintf(stderr, "chansim: %s\n", line.c_str());
    EndProgram(2);
}

std::string AbsolutePath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

const char* NoiseName(NoiseForm noise) { return noise == NoiseForm::kNormal ? "normal" : "sum12"; }

std::string RangeText(int64_t first, int64_t last) {
    return std::to_string(first) + ":" + std::to_string(last);
}

// The partial counts of an earlier run of this range, when there are any:
// the progress they give, or the program ends with status 2 (the file is
// kept) when they cannot be continued by this run.
bool ContinuedProgress(const std::string& partial_path, const RunIdentity& identity,
                       RangeProgress& progress) {
    struct stat info;
    if (lstat(partial_path.c_str(), &info) != 0) {
        if (errno == ENOENT) return false;
        Refuse("--counts: \"" + partial_path + "\" cannot be looked at: " + std::strerror(errno));
    }
    const std::string kept = "; it is kept (remove it to count the range afresh)";
    PartialShardRecord saved;
    std::string why;
    if (!ReadPartialShardFile(partial_path, saved, why))
        Refuse("--counts: \"" + partial_path + "\" cannot be continued: " + why + kept);
    if (!ShardOfRun(saved.counted, identity, why))
        Refuse("--counts: the partial counts \"" + partial_path + "\" " + why + kept);
    if (saved.counted.first != progress.first || saved.range_last != progress.last)
        Refuse("--counts: the partial counts \"" + partial_path + "\" are of the range " +
               RangeText(saved.counted.first, saved.range_last) + ", not of " +
               RangeText(progress.first, progress.last) + kept);
    progress.next = saved.counted.last + 1;
    progress.counts = saved.counted.counts;
    progress.seconds = saved.counted.seconds;
    return true;
}

}  // namespace

std::string CheckBlockRange(const std::string& text) {
    int64_t first = 0, last = 0;
    if (!ParseRange(text, first, last))
        return "takes FROM:TO, block numbers with 1 <= FROM <= TO, for example 1:500000; got '" +
               text + "'";
    return std::string();
}

void AddMergeCommand(CLI::App& app, RunOptions& options) {
    CLI::App* merge = app.add_subcommand(
        "merge", "print the whole run's report from the counts files of its block ranges");
    merge->add_option("FILES", options.merge_files, "counts files written by --blocks --counts")
        ->required();
    merge->add_option("--config", options.merge_config,
                      "the configuration file (default: the one the counts were made from)");
    AddReportOptions(*merge, options);
    // Taken only to be refused with a reason (see ParseCommandLine), and
    // left out of the help: the counts files fix what they would change.
    merge->add_option("--set", options.sets)->group("")->take_all();
    merge->add_option("--seed", options.seed)->group("");
    merge->add_option("--noise", options.merge_refused)->group("");
    merge->add_option("--threads", options.threads)->group("");
}

namespace {

// A block range counted into a counts file, as the steps of the command
// share it.
struct ShardRun {
    ShardRun(const RunOptions& o, const Link& l) : options(o), link(l) {}
    const RunOptions& options;
    const Link& link;
    int64_t first = 0, last = 0;  // the range asked
    OutputRules output;           // of the counts file
    bool in_place = false;        // the counts file is written in place (a device, a FIFO)
    ShardRecord record;           // the counts file, its counts filled in at the end
    // The counts so far live beside the counts file, never under its name:
    // a file under that name is always a complete range. A device or FIFO
    // written in place has no "beside".
    bool resumable = false;
    std::string partial_path;
    OutputRules partial_output;
    RangeProgress progress;
};

// The range's refusals before the run: a range past block 1 of a link
// that does not split, a range beyond M, a counts file that may not be
// written (the configuration under any of its names, a directory, a
// socket) or whose folder does not take it.
void CheckShardRange(ShardRun& run) {
    const RunOptions& options = run.options;
    const ParameterStore& params = run.link.params();
    if (run.last > params.M)
        Refuse("--blocks " + options.blocks + ": the configuration has M = " +
               std::to_string(params.M) + " blocks");
    run.output.inputs = {options.config_path};
    run.output.stop = &shard_interrupted;  // a FIFO's wait for its reader ends on SIGTERM or Ctrl-C
    OutputPlan planned;
    OutputError refusal;
    if (!PlanOutput(options.counts_path, run.output, planned, refusal) &&
        refusal.status == kOutputRefused)
        Refuse("--counts: " + refusal.message);
    DiscardOutput(planned);
    // A folder that does not take the file fails now rather than after the run.
    if (!ProbeOutput(planned, refusal)) {
        ConsoleFlush();
        std::fprintf(stderr, "chansim: --counts: %s\n", refusal.message.c_str());
        EndProgram(refusal.status);
    }
    run.in_place = planned.in_place;
}

// What the counts file says of the run besides its counts.
void DescribeShardRun(ShardRun& run) {
    const RunOptions& options = run.options;
    const ParameterStore& params = run.link.params();
    ShardRecord& record = run.record;
    record.config = AbsolutePath(options.config_path);
    record.sets = options.sets;
    record.noise = NoiseName(options.noise);
    record.config_hash = ConfigurationHash(params, record.noise);
    record.M = params.M;
    record.NS = params.NS;
    record.JU = params.JU;
    record.seed = params.IX;
    record.first = run.first;
    record.last = run.last;
    // What was run, as the run's record would say it for these counts, and
    // the batches the counts carry.
    record.has_run_info = true;
    record.has_batches = true;
}

// The run's record as it would say it for the counts of r.
void DescribeCounts(const ShardRun& run, ShardRecord& r) {
    RunRecord described = LinkRecord(run.link, r.counts, r.seconds, true, {});
    described.command_line = run.options.command_line;
    r.run_info = RunInfoOf(described);
}

// The partial counts of the progress p, stopped by `stopped_by`.
PartialShardRecord PartialRecord(const ShardRun& run, const RangeProgress& p,
                                 const char* stopped_by) {
    PartialShardRecord partial;
    partial.counted = run.record;
    partial.counted.last = p.next - 1;
    partial.counted.counts = p.counts;
    partial.counted.seconds = p.seconds;
    partial.range_last = run.last;
    partial.stopped_by = stopped_by;
    DescribeCounts(run, partial.counted);
    return partial;
}

// The partial counts beside the counts file: an earlier run's continued,
// and whether this run can keep its own (said now, not after a stop).
void PreparePartialCounts(ShardRun& run) {
    const RunOptions& options = run.options;
    run.resumable = !run.in_place;
    run.partial_path = PartialCountsPath(options.counts_path);
    run.partial_output.inputs = {options.config_path};
    RangeProgress& progress = run.progress;
    progress.first = run.first;
    progress.last = run.last;
    progress.next = run.first;
    if (!run.resumable) return;
    const std::string& partial_path = run.partial_path;
    if (ContinuedProgress(partial_path, IdentityOf(run.link.params(), run.record.noise), progress)) {
        ConsoleFlush();
        std::fprintf(stderr,
                     "chansim: continuing blocks %s from block %lld: \"%s\" holds the counts "
                     "of blocks %lld..%lld\n",
                     options.blocks.c_str(), static_cast<long long>(progress.next),
                     partial_path.c_str(), static_cast<long long>(run.first),
                     static_cast<long long>(progress.next - 1));
    }
    // Where the partial counts cannot be written, the range still runs,
    // as it would keep nothing: said now, not after a stop.
    OutputPlan partial_plan;
    OutputError refusal;
    std::string unusable;
    if (!PlanOutput(partial_path, run.partial_output, partial_plan, refusal))
        unusable = refusal.message;
    else if (partial_plan.in_place)
        unusable = "\"" + partial_path + "\" is a device or FIFO";
    else if (!ProbeOutput(partial_plan, refusal))
        unusable = refusal.message;
    DiscardOutput(partial_plan);
    if (!unusable.empty()) {
        if (progress.next > run.first)
            Refuse("--counts: the partial counts cannot be written again: " + unusable);
        ConsoleFlush();
        std::fprintf(stderr,
                     "chansim: --counts: no partial counts can be kept (%s); a stop loses "
                     "the counts so far\n",
                     unusable.c_str());
        run.resumable = false;
    }
    run.output.inputs.push_back(partial_path);  // the counts file is never the partial one
}

// How the range runs: the link's runs under the stop flag, the
// checkpoints into the partial counts (a failure said once; the run goes
// on), and the line when the link cannot start where the counts so far end.
RangeSteps ShardSteps(ShardRun& run, bool& checkpoint_failed) {
    const RunOptions& options = run.options;
    RangeSteps steps;
    // A link that does not split runs from block 1 on one thread; its
    // counts when stopped are those of its first blocks.
    std::string one_thread;
    steps.splits = LinkSplits(run.link, one_thread);
    steps.run = [&run](int64_t from, int64_t to) {
        LinkRun blocks;
        blocks.first = from;
        blocks.last = to;
        blocks.threads = run.options.threads;
        blocks.cancel = &shard_interrupted;
        blocks.placeholder_lines = false;  // counted only: the counts file is the output
        blocks.selector_messages = ConsoleShowsErrors();
        blocks.text_form = ConsoleTextForm();
        blocks.text = ConsoleWriteBytes;
        return RunLink(run.link, blocks);
    };
    steps.stopped = [] { return shard_interrupted.load(); };
    steps.checkpoint_every = run.resumable ? options.checkpoint_every : 0.0L;
    steps.checkpoint = [&run, &checkpoint_failed](const RangeProgress& p) {
        OutputError failure;
        if (WritePartialShardFile(run.partial_path, PartialRecord(run, p, "checkpoint"),
                                  run.partial_output, failure))
            return true;
        if (!checkpoint_failed) {  // said once; the run goes on
            ConsoleFlush();
            std::fprintf(stderr, "chansim: --counts: a checkpoint was not written: %s\n",
                         failure.message.c_str());
        }
        checkpoint_failed = true;
        return false;
    };
    steps.restarting = [&run](const std::string& reason) {
        ConsoleFlush();
        std::fprintf(stderr,
                     "chansim: --counts: the link cannot start at block %lld (%s); counting "
                     "blocks %s again from block %lld\n",
                     static_cast<long long>(run.progress.next), reason.c_str(),
                     run.options.blocks.c_str(), static_cast<long long>(run.first));
    };
    return steps;
}

// A range stopped by SIGTERM or Ctrl-C: its counts so far into the partial
// counts file when it can keep them, the line that says so, the signal's
// status.
[[noreturn]] void EndStoppedShard(const ShardRun& run) {
    const RangeProgress& progress = run.progress;
    const bool term = shard_signal.load() == SIGTERM;
    const char* by = term ? "SIGTERM" : "Ctrl-C";
    const int status = term ? 143 : 130;
    const long long counted = static_cast<long long>(progress.next - run.first);
    const long long asked = static_cast<long long>(run.last - run.first + 1);
    ConsoleFlush();
    if (!run.resumable) {
        std::fprintf(stderr,
                     "chansim: stopped by %s after %lld of %lld blocks; no counts file, "
                     "and no partial counts kept\n",
                     by, counted, asked);
        EndProgram(status);
    }
    if (counted == 0) {
        std::fprintf(stderr,
                     "chansim: stopped by %s before a block of %s was counted; no partial "
                     "counts file\n",
                     by, run.options.blocks.c_str());
        EndProgram(status);
    }
    OutputError failure;
    if (!WritePartialShardFile(run.partial_path, PartialRecord(run, progress, by),
                               run.partial_output, failure)) {
        std::fprintf(stderr, "chansim: --counts: the partial counts: %s\n",
                     failure.message.c_str());
        EndProgram(failure.status);
    }
    std::fprintf(stderr,
                 "chansim: stopped by %s after %lld of %lld blocks; \"%s\" holds the counts "
                 "of blocks %lld..%lld, and the same command continues from block %lld\n",
                 by, counted, asked, run.partial_path.c_str(), static_cast<long long>(run.first),
                 static_cast<long long>(progress.next - 1),
                 static_cast<long long>(progress.next));
    EndProgram(status);
}

// A range counted whole: the counts file, then the partial counts removed.
[[noreturn]] void EndCompleteShard(ShardRun& run) {
    ShardRecord& record = run.record;
    record.counts = run.progress.counts;
    record.seconds = run.progress.seconds;
    DescribeCounts(run, record);
    OutputError error;
    if (!WriteShardFile(run.options.counts_path, record, run.output, error)) {
        ConsoleFlush();
        if (error.stopped) {
            // The range was counted, but its FIFO had no reader (or took no
            // more) when the signal came: the end is the signal's.
            const bool term = shard_signal.load() == SIGTERM;
            std::fprintf(stderr, "chansim: --counts: stopped by %s: %s\n",
                         term ? "SIGTERM" : "Ctrl-C", error.message.c_str());
            EndProgram(term ? 143 : 130);
        }
        std::fprintf(stderr, "chansim: --counts: %s\n", error.message.c_str());
        EndProgram(error.status);
    }
    // The complete file is in place: the partial counts are done with. A
    // kill between the two leaves both, and a rerun counts the rest again
    // into the same complete file.
    if (run.resumable && unlink(run.partial_path.c_str()) != 0 && errno != ENOENT) {
        std::fprintf(stderr, "chansim: --counts: \"%s\" was not removed: %s\n",
                     run.partial_path.c_str(), std::strerror(errno));
    }
    EndProgram(0);
}

}  // namespace

void RunShardCommand(const RunOptions& options) {
    int64_t first = 0, last = 0;
    ParseRange(options.blocks, first, last);  // checked when parsed
    // Standard output stays free: the counts go to the file.
    ConsoleToStandardError();
    UseOneLineErrors(options.config_path);
    LinkSource source;
    source.path = options.config_path;
    source.sets = options.sets;
    source.gaussian = options.noise == NoiseForm::kNormal ? GaussianForm::kNormal
                                                          : GaussianForm::kSum12;
    source.show_errors = ConsoleShowsErrors();
    LinkBuild build = BuildLink(source);
    ConsoleWriteText(build.screen);
    ExitOnStop(build.stop);
    ShardRun run(options, *build.link);
    run.first = first;
    run.last = last;
    CheckShardRange(run);
    DescribeShardRun(run);
    PreparePartialCounts(run);
    bool checkpoint_failed = false;
    const RangeSteps steps = ShardSteps(run, checkpoint_failed);
    CatchShardSignals();
    const RangeOutcome outcome = RunRangeInSegments(run.progress, steps);
    if (outcome.end == RangeEnd::kRunStop) ExitOnStop(outcome.stop);  // partial counts kept
    if (outcome.end == RangeEnd::kStopped) EndStoppedShard(run);
    EndCompleteShard(run);
}

void RunMergeCommand(const RunOptions& options) {
    std::vector<ShardRecord> shards;
    for (const std::string& name : options.merge_files) {
        ShardRecord r;
        std::string error;
        if (!ReadShardFile(name, r, error)) Refuse("merge: " + name + ": " + error);
        shards.push_back(r);
    }
    RunCounts total;
    std::string error;
    if (!CombineShards(shards, options.merge_files, total, error)) Refuse("merge: " + error);
    const ShardRecord& made = shards[0];

    const bool machine = options.format != OutputFormat::kText;
    const bool quiet = options.quiet || machine;
    const std::string config = options.merge_config.empty() ? made.config : options.merge_config;
    if (machine) {
        ConsoleToStandardError();  // standard output carries the record alone
        UseOneLineErrors(config);
    }
    // Read as the run reads it; a file that is not the one the counts were
    // made from is refused after the reading.
    LinkSource source;
    source.path = config;
    source.sets = made.sets;
    source.show_reading = !quiet;
    source.gaussian = made.noise == "normal" ? GaussianForm::kNormal : GaussianForm::kSum12;
    source.show_errors = ConsoleShowsErrors();
    LinkBuild build = BuildLink(source);
    ConsoleWriteText(build.screen);
    ExitOnStop(build.stop);
    const Link& link = *build.link;
    const ParameterStore& params = link.params();
    if (ConfigurationHash(params, made.noise) != made.config_hash)
        Refuse("merge: " + config + " (with the recorded --set records) is not the "
               "configuration the counts were made from");
    // M and the rest of the identity come from the configuration, not from
    // the files: files that agree on half of M cover only half the run.
    const RunIdentity identity = IdentityOf(params, made.noise);
    for (size_t i = 0; i < shards.size(); ++i)
        if (!ShardOfRun(shards[i], identity, error))
            Refuse("merge: " + options.merge_files[i] + " " + error + " (" + config + ")");
    ConsoleFlush();

    // The start of the run (code table, first codeword) writes what it
    // writes in the whole run; the blocks are in the counts.
    LinkRun start;
    start.first = 1;
    start.last = 0;
    start.placeholder_lines = !quiet;
    start.selector_messages = ConsoleShowsErrors();
    start.text_form = ConsoleTextForm();
    start.text = ConsoleWriteBytes;
    const LinkResult started = RunLink(link, start);
    ExitOnStop(started.stop);
    long double seconds = 0.0L;
    for (const ShardRecord& s : shards) seconds += s.seconds;
    if (!std::isfinite(seconds)) Refuse("merge: the times taken add up beyond any number");
    const std::vector<PlaceholderCount>& reached = started.output.placeholders;
    RunRecord record = LinkRecord(link, total, seconds, true, reached);
    record.command_line = options.command_line;
    record.set_records = made.sets;  // the records the counts were made with
    const ParameterStore results = LinkResults(link, total);
    if (!machine) {
        if (quiet)
            WriteReportLines(results);
        else
            WriteReport(results);
        ConsoleFlush();
    } else {
        const std::string text = options.format == OutputFormat::kJson ? JsonRecordText(record)
                                                                      : CsvRecordText(record);
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
            std::fprintf(stderr, "chansim: cannot write the record to standard output: %s\n",
                         std::strerror(errno));
            EndProgram(101);
        }
    }
    WritePlaceholderSummary(reached);
    EndProgram(0);
}
