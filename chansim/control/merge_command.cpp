// Block ranges of a run counted apart and merged: the counts of a range
// depend only on the configuration and the range (the generator starts the
// range by jump-ahead, as the threads do), so ranges counted on any number
// of machines add up to the whole run's counts, and the report is rebuilt
// from those.
#include "control/merge_command.h"

#include <climits>
#include <cstdlib>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "coding/random.h"
#include "control/checks.h"
#include "control/config.h"
#include "control/console.h"
#include "control/placeholders.h"
#include "control/run_counts.h"
#include "control/run_record.h"
#include "control/shard_counts.h"
#include "control/stop_causes.h"
#include "control/stops.h"

namespace {

std::atomic<bool> shard_interrupted{false};

// The first Ctrl-C only raises the flag that RunBlockRange is given through control.stop.
// Restoring the default action lets a second Ctrl-C end the process at once.
void OnShardInterrupt(int) {
    shard_interrupted.store(true);
    signal(SIGINT, SIG_DFL);
}

// Splits at the first colon and lets only digits stand elsewhere, so signs, spaces and a second
// colon are refused. "1:500000" has its colon at 1 and gives 1 and 500000. The outputs may already
// be written when the order test fails, so use them only after true.
bool ParseRange(const std::string& text, int64_t& first, int64_t& last) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != colon && (text[i] < '0' || text[i] > '9')) return false;
    // Eighteen digits stay below 10^18, which fits in 64 bits, so std::stoll cannot throw for
    // overflow.
    if (colon > 18 || text.size() - colon - 1 > 18) return false;
    first = std::stoll(text.substr(0, colon));
    last = std::stoll(text.substr(colon + 1));
    return first >= 1 && first <= last;
}

// Flushing first puts pending console text ahead of the reason. The status is 2, the same as for a
// bad argument.
[[noreturn]] void Refuse(const std::string& line) {
    ConsoleFlush();
    std::fprintf(stderr, "chansim: %s\n", line.c_str());
    EndProgram(2);
}

// The counts file keeps this path and a merge opens it by default, perhaps from another working
// directory, hence the absolute form. realpath allocates the result, which is freed here after the
// copy; a path it cannot resolve is kept as given.
std::string AbsolutePath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// These spellings go into the counts file and into the configuration hash, and RunMergeCommand
// compares against "normal". Changing one makes existing counts files unusable or read as the
// other form.
const char* NoiseName(NoiseForm noise) { return noise == NoiseForm::kNormal ? "normal" : "sum12"; }

}  // namespace

// An empty string means accepted, the convention of CLI11 checks. Only the form is tested, because
// M is not known until the configuration has been read; RunShardCommand compares the range with it
// later.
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
    // CLI11 keeps references to these members and fills them during the parse, so options must
    // outlive it.
    merge->add_option("FILES", options.merge_files, "counts files written by --blocks --counts")
        ->required();
    merge->add_option("--config", options.merge_config,
                      "the configuration file (default: the one the counts were made from)");
    AddRunOptions(*merge, options);
}

// Ends the program on every path: 0 once the counts file is written, 2 for a refused range or
// configuration, 101 when the file cannot be written, 130 after Ctrl-C. Stops raised while reading
// or checking keep their own statuses.
void RunShardCommand(const RunOptions& options) {
    int64_t first = 0, last = 0;
    ParseRange(options.blocks, first, last);  // checked when parsed
    // Standard output stays free: the counts go to the file.
    ConsoleToStandardError();
    ShowPlaceholderLines(false);
    SetGaussianForm(options.noise == NoiseForm::kNormal ? GaussianForm::kNormal
                                                        : GaussianForm::kSum12);
    InstallArithmeticStops();
    ConfigInput input;
    input.path = options.config_path.c_str();
    input.extra = &options.sets;
    input.show_reading = false;
    ReadConfiguration(Params, input);
    CheckParameters(Params);
    NameStopCauses(Params);
    std::string reason;
    if (!CanSplitRun(Params, reason))
        Refuse("--blocks: the blocks of this configuration cannot be run apart: " + reason);
    // Since first <= last already holds, testing last covers both ends.
    if (last > Params.M)
        Refuse("--blocks " + options.blocks + ": the configuration has M = " +
               std::to_string(Params.M) + " blocks");

    ShardRecord record;
    record.config = AbsolutePath(options.config_path);
    record.sets = options.sets;
    record.noise = NoiseName(options.noise);
    record.config_hash = ConfigurationHash(Params, record.noise);
    record.M = Params.M;
    record.NS = Params.NS;
    record.JU = Params.JU;
    // IX still holds the seed here, but becomes the generator's running state once blocks run, so
    // the record is filled before RunBlockRange.
    record.seed = Params.IX;
    record.first = first;
    record.last = last;

    RunControl control;
    control.threads = options.threads;
    control.stop = &shard_interrupted;
    // Installed only now, so Ctrl-C during the reading and checks still has its default effect.
    signal(SIGINT, OnShardInterrupt);
    auto storage = std::make_unique<TrialStorage>();
    const auto start = std::chrono::steady_clock::now();
    RunBlockRange(Params, *storage, first, last, control, record.counts);
    record.seconds =
        std::chrono::duration<long double>(std::chrono::steady_clock::now() - start).count();
    // The flag decides, not the block count: a file for an incomplete range would claim blocks
    // first..last that were never all counted. 130 is the shell's 128 plus SIGINT's 2.
    if (shard_interrupted.load()) {
        ConsoleFlush();
        std::fprintf(stderr, "chansim: stopped by Ctrl-C after %lld of %lld blocks; no counts file\n",
                     static_cast<long long>(record.counts.blocks),
                     static_cast<long long>(last - first + 1));
        EndProgram(130);
    }
    std::string error;
    if (!WriteShardFile(options.counts_path, record, error)) {
        ConsoleFlush();
        std::fprintf(stderr, "chansim: --counts: %s\n", error.c_str());
        EndProgram(101);
    }
    EndProgram(0);
}

// Combines the counts first, then reads the configuration and goes through the run's start without
// simulating any block, and finally derives the results from the combined counts. The text, JSON
// or CSV output is thus built from the same Params a whole run would fill.
void RunMergeCommand(const RunOptions& options) {
    std::vector<ShardRecord> shards;
    for (const std::string& name : options.merge_files) {
        ShardRecord r;
        std::string error;
        // One unreadable file refuses the whole merge, before anything is printed.
        if (!ReadShardFile(name, r, error)) Refuse("merge: " + name + ": " + error);
        shards.push_back(r);
    }
    RunCounts total;
    std::string error;
    if (!CombineShards(shards, options.merge_files, total, error)) Refuse("merge: " + error);
    // A reference into the vector: shards must not grow after this point.
    const ShardRecord& made = shards[0];

    const bool machine = options.format != OutputFormat::kText;
    const bool quiet = options.quiet || machine;
    const std::string config = options.merge_config.empty() ? made.config : options.merge_config;
    SetGaussianForm(made.noise == "normal" ? GaussianForm::kNormal : GaussianForm::kSum12);
    InstallArithmeticStops();
    if (machine) ConsoleToStandardError();  // standard output carries the record alone
    ShowPlaceholderLines(!quiet);
    // Read as the run reads it; a file that is not the one the counts were
    // made from is refused after the reading.
    ConfigInput input;
    input.path = config.c_str();
    input.extra = &made.sets;
    input.show_reading = !quiet;
    ReadConfiguration(Params, input);
    CheckParameters(Params);
    // The stored path may by now lead to an edited file, or --config may name a different one; the
    // hash is taken after the recorded sets are applied, as it was when counting.
    if (ConfigurationHash(Params, made.noise) != made.config_hash)
        Refuse("merge: " + config + " (with the recorded --set records) is not the "
               "configuration the counts were made from");
    NameStopCauses(Params);
    ConsoleFlush();

    RunRecord record;
    RecordConfiguration(record, Params, config, made.noise);
    record.command_line = options.command_line;
    record.set_records = made.sets;  // the records the counts were made with
    // The start of the run (code table, first codeword) writes what it
    // writes in the whole run; the blocks are in the counts.
    auto storage = std::make_unique<TrialStorage>();
    RunControl control;
    RunCounts none;
    // The range 1..0 is empty, so none is only a required argument; the results below come from
    // total.
    RunBlockRange(Params, *storage, 1, 0, control, none);
    ResultsFromCounts(Params, total);
    long double seconds = 0.0L;
    // Times add up over the files: two ranges of 60 s and 40 s run side by side are reported as
    // 100 s.
    for (const ShardRecord& s : shards) seconds += s.seconds;
    RecordPlainResults(record, Params, total, seconds, true);
    std::vector<PlaceholderCount> reached;
    PlaceholderCounts(reached);
    for (const PlaceholderCount& p : reached) record.placeholders.push_back({p.name, p.calls});
    if (!machine) {
        if (quiet)
            WriteReportLines(Params);
        else
            WriteReport(Params);
        ConsoleFlush();
    } else {
        const nlohmann::ordered_json j = RunRecordJson(record);
        // The replace handler matters because paths and set records may hold bytes that are not
        // valid UTF-8, on which dump would otherwise throw.
        const std::string text = options.format == OutputFormat::kJson ? j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"
                                                                      : CsvHeader(j) + CsvRow(j);
        // A full disk may show only when the buffer is written out, so the flush is checked as
        // well as the write.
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
