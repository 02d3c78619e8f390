// chansim: reads "diplom.ini", checks the code dimensions, simulates M
// blocks through the link and prints the three error probabilities.
// Arguments choose another configuration, extra records, the output form
// and the subcommands; with none the program runs as it always has.
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "random/random.h"
#include "app/check_command.h"
#include "channel/channel_tables.h"
#include "engine/checks.h"
#include "app/command_line.h"
#include "engine/config.h"
#include "app/merge_command.h"
#include "base/console.h"
#include "base/descriptors.h"
#include "base/parameters.h"
#include "base/placeholders.h"
#include "app/progress.h"
#include "engine/run_counts.h"
#include "app/run_record.h"
#include "engine/stop_causes.h"
#include "app/program_exit.h"
#include "base/stops.h"
#include "app/sweep_command.h"
#include "engine/trials.h"

namespace {

// Set by Ctrl-C: the run stops after the block it is in.
std::atomic<bool> interrupted{false};

void OnInterrupt(int) {
    interrupted.store(true);
    signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
}

// Interference samples per second assumed for the notice before a long
// limiter run, with and without Gaussian noise (each noisy sample draws two
// Gaussian numbers): about what one core reaches, measured with
// bench/limiter_sample_rate.sh. The notice only needs the order of
// magnitude.
constexpr long double kNoisySamplesPerSecond = 1.2e6L;
constexpr long double kQuietSamplesPerSecond = 1.0e7L;
constexpr long double kLongRunSeconds = 60.0L;

long double SamplesPerSecond(const ParameterStore& P) {
    return P.A[entry::kNoiseDeviation] > 0.0L || P.A[entry::kCorrelatedDeviation] > 0.0L
               ? kNoisySamplesPerSecond
               : kQuietSamplesPerSecond;
}

// Interference samples of one block: NS for the window and envelope
// channels, NS * N for the limiter (N = A[171] / A[174] + 1, halves to
// even). 0 when not known.
long double SamplesPerBlock(const ParameterStore& P) {
    if (!SamplesManyInstants(P.V[selector::kChannel])) return static_cast<long double>(P.NS);
    // A count the limiter cannot round stops it at its first symbol.
    int64_t n = 0;
    if (!LimiterSamples(P.A, n)) return 0.0L;
    return static_cast<long double>(n) * P.NS;
}

// Before a limiter run expected to take more than about a minute: the
// number of interference samples it will draw, on standard error.
void NoteLongRun(const ParameterStore& P) {
    if (!SamplesManyInstants(P.V[selector::kChannel]) || P.M < 1) return;
    const long double total = SamplesPerBlock(P) * P.M;
    const long double seconds = total / SamplesPerSecond(P);
    if (seconds < kLongRunSeconds) return;
    char duration[48];
    DurationText(seconds, duration, sizeof duration);
    std::fprintf(stderr,
                 "chansim: this limiter run draws %.0Lf interference samples (%.0Lf per symbol, "
                 "A[171] / A[174] + 1); expect about %s\n",
                 total, SamplesPerBlock(P) / P.NS, duration);
}

long double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<long double>(std::chrono::steady_clock::now() - start).count();
}

// Writes the whole text on standard output; false when it cannot.
bool WriteOut(const std::string& text) {
    const char* p = text.data();
    size_t n = text.size();
    while (n > 0) {
        const ssize_t w = write(STDOUT_FILENO, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The plain program: no arguments.
[[noreturn]] void PlainRun() {
    // The run's records, outside the stack.
    auto run = std::make_unique<RunState>();
    ParameterStore& params = run->params;
    TrialStorage& trials = run->trials;
    ExitOnStop(ReadConfiguration(params));
    ExitOnStop(CheckParameters(params));
    ConsoleFlush();  // the screen shows the reading's end while the run goes on
    NoteLongRun(params);
    RunControl control;
    control.threads = 0;  // every core the process may use; the bytes are those of one thread
    RunCounts counts;
    ExitOnStop(RunBlockRange(params, trials, 1, params.M, control, counts));
    ResultsFromCounts(params, counts);
    WriteReport(params);
    ConsoleFlush();
    WritePlaceholderSummary();
    EndProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    RunOptions options;
    ParseCommandLine(argc, argv, options);
    if (!options.any_argument) PlainRun();
    if (options.command == "check") return RunCheckCommand(options);
    if (options.command == "sweep") EndProgram(RunSweepCommand(options));
    if (options.command == "merge") RunMergeCommand(options);
    if (!options.blocks.empty()) RunShardCommand(options);

    const bool machine = options.format != OutputFormat::kText;
    const bool quiet = options.quiet || machine;
    if (machine) ConsoleToStandardError();  // standard output carries the record alone
    auto run = std::make_unique<RunState>();
    ParameterStore& params = run->params;
    TrialStorage& trials = run->trials;
    ShowPlaceholderLines(!quiet);
    ConfigInput input;
    input.path = options.config_path.c_str();
    input.extra = &options.sets;
    input.show_reading = !quiet;
    input.gaussian = options.noise == NoiseForm::kNormal ? GaussianForm::kNormal
                                                         : GaussianForm::kSum12;
    ExitOnStop(ReadConfiguration(params, input));
    ExitOnStop(CheckParameters(params));
    ConsoleFlush();

    RunRecord record;
    RecordConfiguration(record, params, options.config_path,
                        options.noise == NoiseForm::kNormal ? "normal" : "sum12");
    RecordNamedValues(record, params, options.sets);
    NoteLongRun(params);

    std::atomic<int64_t> blocks_done{0};
    std::atomic<int64_t> word_errors_done{0};
    RunControl control;
    control.threads = options.threads;
    control.blocks_done = &blocks_done;
    control.word_errors_done = &word_errors_done;
    control.stop = &interrupted;
    signal(SIGINT, OnInterrupt);

    ProgressDisplay progress;
    progress.total_blocks = params.M > 0 ? params.M : 0;
    progress.blocks_done = &blocks_done;
    progress.word_errors_done = &word_errors_done;
    progress.samples_per_block = SamplesPerBlock(params);
    progress.samples_per_second = SamplesPerSecond(params);
    progress.below_text = !quiet && isatty(STDOUT_FILENO) != 0;
    StartProgress(progress);
    const auto start = std::chrono::steady_clock::now();
    RunCounts counts;
    ExitOnStop(RunBlockRange(params, trials, 1, params.M, control, counts));
    const long double seconds = Seconds(start);
    StopProgress(progress);
    const bool complete = !interrupted.load();

    if (!complete && !machine) {
        std::fprintf(stderr, "chansim: stopped by Ctrl-C after %lld of %d blocks; no report\n",
                     static_cast<long long>(counts.blocks), params.M);
        WritePlaceholderSummary();
        EndProgram(130);
    }
    if (complete) {
        ResultsFromCounts(params, counts);
        RecordPlainResults(record, params, counts, seconds, true);
    } else {
        // The printed shares are of M blocks; a stopped run has fewer, so
        // its rates are the ratios of what was counted.
        RecordCountedResults(record, counts, seconds, false);
    }
    std::vector<PlaceholderCount> reached;
    PlaceholderCounts(reached);
    for (const PlaceholderCount& p : reached) record.placeholders.push_back({p.name, p.calls});

    if (!machine) {
        if (quiet) {
            WriteReportLines(params);
        } else {
            WriteReport(params);
        }
        ConsoleFlush();
    } else {
        const nlohmann::ordered_json j = RunRecordJson(record);
        const std::string text = options.format == OutputFormat::kJson
                                     ? j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"
                                     : CsvHeader(j) + CsvRow(j);
        if (!WriteOut(text)) {
            std::fprintf(stderr, "chansim: cannot write the record to standard output: %s\n",
                         std::strerror(errno));
            EndProgram(101);
        }
    }
    WritePlaceholderSummary();
    EndProgram(complete ? 0 : 130);
}
