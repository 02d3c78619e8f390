#include "app/console_output.h"
#include "app/run_command.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/program_exit.h"
#include "app/progress.h"
#include "app/stop_signals.h"
#include "app/console.h"
#include "base/placeholders.h"
#include "channel/channel_tables.h"
#include "engine/report.h"
#include "engine/link.h"

namespace {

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

// The link of the options' configuration, read as the run reads it; the
// program ends on an error of the reading or the checks.
std::shared_ptr<const Link> CheckedLink(LinkSource source) {
    source.show_errors = ConsoleShowsErrors();
    LinkBuild build = BuildLink(source);
    ConsoleWriteText(build.screen);
    ExitOnStop(build.stop);
    ConsoleFlush();  // the screen shows the reading's end while the run goes on
    return build.link;
}

}  // namespace

void RunPlainProgram() {
    LinkSource source;
    source.show_reading = true;
    source.name_missing_file = false;
    source.name_code_check_entry = false;
    const std::shared_ptr<const Link> link = CheckedLink(source);
    NoteLongRun(link->params());
    LinkRun run;
    run.threads = 0;  // every core the process may use; the bytes are those of one thread
    run.text_form = ConsoleTextForm();
    run.text = ConsoleWriteBytes;
    const LinkResult result = RunLink(*link, run);
    ExitOnStop(result.stop);
    WriteReport(LinkResults(*link, result.counts));
    ConsoleFlush();
    WritePlaceholderSummary(result.output.placeholders);
    EndProgram(0);
}

void RunRunCommand(const RunOptions& options) {
    const bool machine = options.format != OutputFormat::kText;
    const bool quiet = options.quiet || machine;
    if (machine) {
        ConsoleToStandardError();  // standard output carries the record alone
        UseOneLineErrors(options.config_path);
    }
    LinkSource source;
    source.path = options.config_path;
    source.sets = options.sets;  // the seed is among them already
    source.show_reading = !quiet;
    source.gaussian = options.noise == NoiseForm::kNormal ? GaussianForm::kNormal
                                                          : GaussianForm::kSum12;
    const std::shared_ptr<const Link> link = CheckedLink(source);
    const ParameterStore& params = link->params();
    NoteLongRun(params);

    std::atomic<int64_t> blocks_done{0};
    std::atomic<int64_t> word_errors_done{0};
    LinkRun run;
    run.threads = options.threads;
    run.cancel = &StopSignalFlag();  // SIGTERM, Ctrl-C: the run stops after whole blocks
    run.progress = [&](int64_t blocks, int64_t errors) {
        blocks_done.store(blocks, std::memory_order_relaxed);
        word_errors_done.store(errors, std::memory_order_relaxed);
    };
    run.placeholder_lines = !quiet;
    run.selector_messages = ConsoleShowsErrors();
    run.text_form = ConsoleTextForm();
    run.text = ConsoleWriteBytes;
    CatchStopSignals();

    ProgressDisplay progress;
    progress.total_blocks = params.M > 0 ? params.M : 0;
    progress.blocks_done = &blocks_done;
    progress.word_errors_done = &word_errors_done;
    progress.samples_per_block = SamplesPerBlock(params);
    progress.samples_per_second = SamplesPerSecond(params);
    progress.below_text = !quiet && isatty(STDOUT_FILENO) != 0;
    StartProgress(progress);
    const LinkResult result = RunLink(*link, run);
    ExitOnStop(result.stop);
    StopProgress(progress);
    const bool complete = !result.cancelled;

    if (!complete && !machine) {
        // The report of the blocks done: the shares of those blocks, from
        // the counts, with a line saying how many of M they are.
        std::fprintf(stderr,
                     "chansim: stopped by %s after %lld of %d blocks; the report covers "
                     "those %lld blocks\n",
                     StopSignalName(), static_cast<long long>(result.counts.blocks), params.M,
                     static_cast<long long>(result.counts.blocks));
        const ParameterStore results = LinkCountedResults(*link, result.counts);
        if (quiet) {
            WriteReportLines(results);
        } else {
            WriteReport(results);
        }
        ConsoleFlush();
        WritePlaceholderSummary(result.output.placeholders);
        EndProgram(StopSignalStatus());
    }
    if (!machine) {
        const ParameterStore results = LinkResults(*link, result.counts);
        if (quiet) {
            WriteReportLines(results);
        } else {
            WriteReport(results);
        }
        ConsoleFlush();
    } else {
        RunRecord record =
            LinkRecord(*link, result.counts, result.seconds, complete, result.output.placeholders);
        record.command_line = options.command_line;
        record.set_records = options.sets;
        const std::string text = options.format == OutputFormat::kJson ? JsonRecordText(record)
                                                                       : CsvRecordText(record);
        if (!WriteOut(text)) {
            std::fprintf(stderr, "chansim: cannot write the record to standard output: %s\n",
                         std::strerror(errno));
            EndProgram(101);
        }
    }
    WritePlaceholderSummary(result.output.placeholders);
    EndProgram(complete ? 0 : StopSignalStatus());
}
