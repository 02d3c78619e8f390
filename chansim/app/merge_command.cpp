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
#include "base/stops.h"

namespace {

std::atomic<bool> shard_interrupted{false};

void OnShardInterrupt(int) {
    shard_interrupted.store(true);
    signal(SIGINT, SIG_DFL);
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
    ShowPlaceholderLines(false);
    LinkSource source;
    source.path = options.config_path;
    source.sets = options.sets;
    source.gaussian = options.noise == NoiseForm::kNormal ? GaussianForm::kNormal
                                                          : GaussianForm::kSum12;
    LinkBuild build = BuildLink(source);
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

    LinkRun run;
    run.first = first;
    run.last = last;
    run.threads = options.threads;
    run.cancel = &shard_interrupted;
    signal(SIGINT, OnShardInterrupt);
    const LinkResult result = RunLink(link, run);
    ExitOnStop(result.stop);
    record.counts = result.counts;
    record.seconds = result.seconds;
    if (result.cancelled) {
        ConsoleFlush();
        std::fprintf(stderr, "chansim: stopped by Ctrl-C after %lld of %lld blocks; no counts file\n",
                     static_cast<long long>(record.counts.blocks),
                     static_cast<long long>(last - first + 1));
        EndProgram(130);
    }
    OutputError error;
    if (!WriteShardFile(options.counts_path, record, output, error)) {
        ConsoleFlush();
        std::fprintf(stderr, "chansim: --counts: %s\n", error.message.c_str());
        EndProgram(error.status);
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
    ShowPlaceholderLines(!quiet);
    // Read as the run reads it; a file that is not the one the counts were
    // made from is refused after the reading.
    LinkSource source;
    source.path = config;
    source.sets = made.sets;
    source.show_reading = !quiet;
    source.gaussian = made.noise == "normal" ? GaussianForm::kNormal : GaussianForm::kSum12;
    LinkBuild build = BuildLink(source);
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
    ExitOnStop(RunLink(link, start).stop);
    long double seconds = 0.0L;
    for (const ShardRecord& s : shards) seconds += s.seconds;
    if (!std::isfinite(seconds)) Refuse("merge: the times taken add up beyond any number");
    std::vector<PlaceholderCount> reached;
    PlaceholderCounts(reached);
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
    WritePlaceholderSummary();
    EndProgram(0);
}
