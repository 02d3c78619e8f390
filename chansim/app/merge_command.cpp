// Block ranges of a run counted apart and merged: the counts of a range
// depend only on the configuration and the range (the generator starts the
// range by jump-ahead, as the threads do), so ranges counted on any number
// of machines add up to the whole run's counts, and the report is rebuilt
// from those.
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

#include "engine/checks.h"
#include "base/console.h"
#include "base/output_file.h"
#include "base/placeholders.h"
#include "engine/link.h"
#include "engine/run_counts.h"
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
    const Link& link = *build.link;
    const ParameterStore& params = link.params();
    std::string reason;
    // A link that does not split runs its blocks from the first on one
    // thread: a range from block 1 is one it can run.
    if (first > 1 && !LinkSplits(link, reason))
        Refuse("--blocks: the blocks of this configuration cannot be run apart: " + reason);
    if (last > params.M)
        Refuse("--blocks " + options.blocks + ": the configuration has M = " +
               std::to_string(params.M) + " blocks");
    // The counts file may not be the configuration (under any of its
    // names), a directory or a socket: refused before the run, not after it.
    OutputRules output;
    output.inputs = {options.config_path};
    OutputPlan planned;
    OutputError refusal;
    if (!PlanOutput(options.counts_path, output, planned, refusal) &&
        refusal.status == kOutputRefused)
        Refuse("--counts: " + refusal.message);
    DiscardOutput(planned);
    // A folder that does not take the file fails now rather than after the run.
    if (!ProbeOutput(planned, refusal)) {
        ConsoleFlush();
        std::fprintf(stderr, "chansim: --counts: %s\n", refusal.message.c_str());
        EndProgram(refusal.status);
    }

    ShardRecord record;
    record.config = AbsolutePath(options.config_path);
    record.sets = options.sets;
    record.noise = NoiseName(options.noise);
    record.config_hash = ConfigurationHash(params, record.noise);
    record.M = params.M;
    record.NS = params.NS;
    record.JU = params.JU;
    record.seed = params.IX;
    record.first = first;
    record.last = last;

    // What was run, as the run's record would say it for these counts, and
    // the batches the counts carry.
    record.has_run_info = true;
    record.has_batches = true;
    auto describe = [&](ShardRecord& r) {
        RunRecord described = LinkRecord(link, r.counts, r.seconds, true, {});
        described.command_line = options.command_line;
        r.run_info = RunInfoOf(described);
    };
    // The counts so far live beside the counts file, never under its name:
    // a file under that name is always a complete range. A device or FIFO
    // written in place has no "beside".
    bool resumable = !planned.in_place;
    const std::string partial_path = PartialCountsPath(options.counts_path);
    OutputRules partial_output;
    partial_output.inputs = {options.config_path};
    RangeProgress progress;
    progress.first = first;
    progress.last = last;
    progress.next = first;
    if (resumable) {
        if (ContinuedProgress(partial_path, IdentityOf(params, record.noise), progress)) {
            ConsoleFlush();
            std::fprintf(stderr,
                         "chansim: continuing blocks %s from block %lld: \"%s\" holds the counts "
                         "of blocks %lld..%lld\n",
                         options.blocks.c_str(), static_cast<long long>(progress.next),
                         partial_path.c_str(), static_cast<long long>(first),
                         static_cast<long long>(progress.next - 1));
        }
        // Where the partial counts cannot be written, the range still runs,
        // as it would keep nothing: said now, not after a stop.
        OutputPlan partial_plan;
        std::string unusable;
        if (!PlanOutput(partial_path, partial_output, partial_plan, refusal))
            unusable = refusal.message;
        else if (partial_plan.in_place)
            unusable = "\"" + partial_path + "\" is a device or FIFO";
        else if (!ProbeOutput(partial_plan, refusal))
            unusable = refusal.message;
        DiscardOutput(partial_plan);
        if (!unusable.empty()) {
            if (progress.next > first)
                Refuse("--counts: the partial counts cannot be written again: " + unusable);
            ConsoleFlush();
            std::fprintf(stderr,
                         "chansim: --counts: no partial counts can be kept (%s); a stop loses "
                         "the counts so far\n",
                         unusable.c_str());
            resumable = false;
        }
        output.inputs.push_back(partial_path);  // the counts file is never the partial one
    }
    auto partial_record = [&](const RangeProgress& p, const char* stopped_by) {
        PartialShardRecord partial;
        partial.counted = record;
        partial.counted.last = p.next - 1;
        partial.counted.counts = p.counts;
        partial.counted.seconds = p.seconds;
        partial.range_last = last;
        partial.stopped_by = stopped_by;
        describe(partial.counted);
        return partial;
    };

    RangeSteps steps;
    // A link that does not split runs from block 1 on one thread; its
    // counts when stopped are those of its first blocks.
    std::string one_thread;
    steps.splits = LinkSplits(link, one_thread);
    steps.run = [&](int64_t from, int64_t to) {
        LinkRun run;
        run.first = from;
        run.last = to;
        run.threads = options.threads;
        run.cancel = &shard_interrupted;
        run.placeholder_lines = false;  // counted only: the counts file is the output
        run.selector_messages = ConsoleShowsErrors();
        run.text_form = ConsoleTextForm();
        run.text = ConsoleWriteBytes;
        return RunLink(link, run);
    };
    steps.stopped = [] { return shard_interrupted.load(); };
    steps.checkpoint_every = resumable ? options.checkpoint_every : 0.0L;
    bool checkpoint_failed = false;
    steps.checkpoint = [&](const RangeProgress& p) {
        OutputError failure;
        if (WritePartialShardFile(partial_path, partial_record(p, "checkpoint"), partial_output,
                                  failure))
            return true;
        if (!checkpoint_failed) {  // said once; the run goes on
            ConsoleFlush();
            std::fprintf(stderr, "chansim: --counts: a checkpoint was not written: %s\n",
                         failure.message.c_str());
        }
        checkpoint_failed = true;
        return false;
    };
    steps.restarting = [&](const std::string& reason) {
        ConsoleFlush();
        std::fprintf(stderr,
                     "chansim: --counts: the link cannot start at block %lld (%s); counting "
                     "blocks %s again from block %lld\n",
                     static_cast<long long>(progress.next), reason.c_str(),
                     options.blocks.c_str(), static_cast<long long>(first));
    };
    CatchShardSignals();
    const RangeOutcome outcome = RunRangeInSegments(progress, steps);
    if (outcome.end == RangeEnd::kRunStop) ExitOnStop(outcome.stop);  // partial counts kept
    if (outcome.end == RangeEnd::kStopped) {
        const bool term = shard_signal.load() == SIGTERM;
        const char* by = term ? "SIGTERM" : "Ctrl-C";
        const int status = term ? 143 : 130;
        const long long counted = static_cast<long long>(progress.next - first);
        const long long asked = static_cast<long long>(last - first + 1);
        ConsoleFlush();
        if (!resumable) {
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
                         by, options.blocks.c_str());
            EndProgram(status);
        }
        OutputError failure;
        if (!WritePartialShardFile(partial_path, partial_record(progress, by), partial_output,
                                   failure)) {
            std::fprintf(stderr, "chansim: --counts: the partial counts: %s\n",
                         failure.message.c_str());
            EndProgram(failure.status);
        }
        std::fprintf(stderr,
                     "chansim: stopped by %s after %lld of %lld blocks; \"%s\" holds the counts "
                     "of blocks %lld..%lld, and the same command continues from block %lld\n",
                     by, counted, asked, partial_path.c_str(), static_cast<long long>(first),
                     static_cast<long long>(progress.next - 1),
                     static_cast<long long>(progress.next));
        EndProgram(status);
    }
    record.counts = progress.counts;
    record.seconds = progress.seconds;
    describe(record);
    OutputError error;
    if (!WriteShardFile(options.counts_path, record, output, error)) {
        ConsoleFlush();
        std::fprintf(stderr, "chansim: --counts: %s\n", error.message.c_str());
        EndProgram(error.status);
    }
    // The complete file is in place: the partial counts are done with. A
    // kill between the two leaves both, and a rerun counts the rest again
    // into the same complete file.
    if (resumable && unlink(partial_path.c_str()) != 0 && errno != ENOENT) {
        std::fprintf(stderr, "chansim: --counts: \"%s\" was not removed: %s\n",
                     partial_path.c_str(), std::strerror(errno));
    }
    EndProgram(0);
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
