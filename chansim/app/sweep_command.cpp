// The sweep subcommand: option checks, the points run one after the other,
// the table on standard output and the plot.
//
// While a sweep runs, the console (error messages of the reader and the
// models) writes to standard error, so that standard output carries only
// the table; placeholder lines are counted and summed up at the end.
#include "app/console_output.h"
#include "app/sweep_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/program_exit.h"
#include "engine/record_values.h"
#include "random/random.h"
#include "app/console.h"
#include "base/placeholders.h"
#include "app/progress.h"
#include "app/stop_signals.h"
#include "base/stops.h"
#include "engine/link.h"
#include "engine/link_pool.h"
#include "engine/counts.h"
#include "app/sweep.h"
#include "app/sweep_jobs.h"
#include "app/sweep_plot.h"
#include "app/sweep_table.h"
#include "engine/sweep_values.h"
#include "engine/run_record.h"
#include "engine/interval_method.h"
#include "modem/parameter_names.h"
#include "base/input_file.h"
#include "base/model_table.h"

namespace {

int Fail(const std::string& message, int status = 1) {
    ConsoleFlush();
    std::fprintf(stderr, "chansim: sweep: %s\n", message.c_str());
    return status;
}

// What the sweep reads, which the plot may not replace: the configuration,
// or the job folder's description and counts files.
OutputRules PlotRules(const SweepRequest& r) {
    OutputRules rules;
    rules.stop = &StopSignalFlag();  // a FIFO's wait for its reader ends on SIGTERM or Ctrl-C
    if (!r.config.empty()) rules.inputs.push_back(r.config);
    if (!r.collect.empty()) {
        rules.inputs.push_back(r.collect + "/sweep.json");
        const std::string results = r.collect + "/results";
        if (DIR* d = opendir(results.c_str())) {
            while (const dirent* e = readdir(d))
                if (e->d_name[0] != '.') rules.inputs.push_back(results + "/" + e->d_name);
            closedir(d);
        }
    }
    return rules;
}

// A table that cannot be written has the status of a report that cannot
// be written in a plain run.
constexpr int kTableNotWritten = 101;

bool WriteAll(FILE* out, const std::string& text) {
    return out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
           std::fflush(out) == 0;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error) {
    // Only a regular file: a FIFO would hold the program in its opening and
    // a device such as /dev/zero would never end.
    char reason[kInputReasonSize];
    bool missing = false;
    const int fd = OpenInputFile(path.c_str(), reason, missing);
    if (fd >= 0) {
        close(fd);
    } else if (!missing) {
        error = "cannot read the configuration \"" + path + "\": not a regular file";
        return false;
    }
    struct stat info;
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in || stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        error = "cannot read the configuration \"" + path + "\": " +
                (errno != 0 ? std::strerror(errno) : "not a file");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

std::string ProgramPath() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "chansim";
    path[n] = '\0';
    return path;
}

bool ParseTimeLimit(const std::string& text, long double& seconds, std::string& error) {
    if (text.empty()) return true;
    if (!ParseConfigValue(text.data(), static_cast<int>(text.size()), seconds) ||
        !(seconds > 0.0L)) {
        error = "--time-limit \"" + text + "\" is not a positive number of seconds";
        return false;
    }
    return true;
}

// A sweep's table: the configuration it ran, its plan and its points.
struct SweepTable {
    const nlohmann::ordered_json& configuration;
    const SweepPlan& plan;
    const std::vector<SweepPoint>& points;
};

std::string TableText(const SweepRequest& r, const SweepTable& t) {
    return r.format == "json" ? SweepJsonText(t.configuration, t.plan, t.points)
                              : SweepCsvText(t.plan, t.points);
}

// Table, then plot; the status of the whole command.
int Finish(const SweepRequest& r, FILE* table, const SweepTable& t, int status) {
    const SweepPlan& plan = t.plan;
    const std::vector<SweepPoint>& points = t.points;
    // A table already written row by row comes with no stream here.
    if (table != nullptr && !WriteAll(table, TableText(r, t)))
        return Fail(std::string("cannot write the table: ") + std::strerror(errno),
                        kTableNotWritten);
    if (!r.plot.empty()) {
        std::string error;
        if (!DrawPlot(plan, points, r.plot, error, PlotRules(r))) {
            std::fprintf(stderr, "chansim: sweep: %s (the table was written)\n", error.c_str());
            // A plot lost to SIGTERM or Ctrl-C (its FIFO had no reader) ends
            // as the signal does.
            return StopSignalNumber() != 0 ? StopSignalStatus() : 4;
        }
    }
    return status;
}

int Collect(const SweepRequest& r) {
    if (!r.plot.empty()) {
        std::string error;
        int status = 1;
        if (!CheckPlotPath(r.plot, error, PlotRules(r), &status)) return Fail(error, status);
    }
    FILE* table = stdout;
    CollectedSweep collected;
    std::string error;
    if (!CollectJobFolder(r.collect, collected, error)) return Fail(error);
    // The rows say what made the jobs, as the job list records it.
    const nlohmann::ordered_json& c = collected.configuration;
    if (c.contains("command_line") && c["command_line"].is_string())
        collected.plan.command_line = c["command_line"].get<std::string>();
    if (c.contains("set_records") && c["set_records"].is_array())
        for (const auto& record : c["set_records"])
            if (record.is_string()) collected.plan.set_records.push_back(record.get<std::string>());
    int status = 0;
    if (!collected.missing.empty()) {
        std::string list;
        for (size_t i = 0; i < collected.missing.size() && i < 20; ++i)
            list += (i ? " " : "") + collected.missing[i];
        if (collected.missing.size() > 20) list += " ...";
        std::fprintf(stderr, "chansim: sweep: %zu job(s) of %s not finished: %s\n",
                     collected.missing.size(), r.collect.c_str(), list.c_str());
        status = 3;
    }
    return Finish(r, table, SweepTable{collected.configuration, collected.plan, collected.points},
                  status);
}

// 0 when every point of the plan can be prepared (every link splits, so
// each can be cut into shards); a point that cannot be is status 1 with why.
int ShardsRefused(const SweepPlan& plan, const ParameterStore& base, std::string& error) {
    for (size_t i = 0; i < plan.values.size(); ++i) {
        ParameterStore P;
        if (!PreparePoint(base, plan, static_cast<int>(i), P, error)) return 1;
    }
    return 0;
}

// How the table goes out while the points run.
struct TableStream {
    FILE* table = nullptr;
    bool text = false;    // the table to read on a terminal
    bool stream = false;  // each row written as its point is handed back
};

// Every point's link, made from `base`; a point that cannot be prepared
// ends the list with its reason in `error`.
std::vector<PoolRun> PointRuns(const SweepPlan& plan, const ParameterStore& base,
                               const LinkSource& source, std::string& error) {
    std::vector<PoolRun> runs;
    for (size_t i = 0; i < plan.values.size(); ++i) {
        ParameterStore P;
        if (!PreparePoint(base, plan, static_cast<int>(i), P, error)) break;
        runs.push_back(PoolRun{LinkFromStore(source, P), SweepPointRun(plan)});
    }
    return runs;
}

// The progress of each point's run as the pool reports it.
struct PointCounters {
    explicit PointCounters(size_t points) : blocks_done(points), word_errors_done(points) {}
    std::vector<std::atomic<int64_t>> blocks_done;
    std::vector<std::atomic<int64_t>> word_errors_done;
};

// The progress line of point i (its link `link`), started.
std::unique_ptr<ProgressDisplay> ShowPointProgress(const SweepPlan& plan, const Link& link,
                                                   size_t i, PointCounters& counters) {
    auto progress = std::make_unique<ProgressDisplay>();
    progress->total_blocks = link.params().M;
    progress->blocks_done = &counters.blocks_done[i];
    progress->word_errors_done = &counters.word_errors_done[i];
    progress->point = static_cast<int>(i) + 1;
    progress->points = static_cast<int>(plan.values.size());
    SweepPoint shown;
    shown.value = plan.values[i];
    shown.has_ebn0 = plan.ebn0;
    if (plan.ebn0) shown.ebn0_db = plan.ebn0_db[i];
    progress->point_label = PointLabel(plan, shown);
    progress->error_target = plan.symbol_source ? 0 : plan.rules.stop_errors;
    progress->time_limit = plan.rules.time_limit;
    StartProgress(*progress);
    return progress;
}

// The row of point i, after the header for the first; false when it
// cannot be written.
bool WritePointRow(const SweepPlan& plan, const SweepPoint& point, size_t i,
                   const TableStream& out) {
    const nlohmann::ordered_json row = SweepRow(plan, point);
    const std::string text =
        out.text ? (i == 0 ? SweepTextHeader(plan) : std::string()) + SweepTextRow(plan, point)
                 : (i == 0 ? CsvHeader(row) : std::string()) + CsvRow(row);
    return WriteAll(out.table, text);
}

// After complete point i: its warning when it fell short of the error
// target, and whether the later points run (--early-stop ends the sweep
// after a point with no errors).
bool LaterPointsRun(const SweepPlan& plan, const SweepPoint& point, size_t i) {
    const std::string warning = ShortPointWarning(plan, point);
    if (!warning.empty()) std::fprintf(stderr, "chansim: sweep: warning: %s\n", warning.c_str());
    const bool no_errors = point.counts.word_errors == 0 && point.counts.symbol_errors == 0 &&
                           point.counts.bit_errors == 0;
    if (plan.rules.early_stop && no_errors && i + 1 < plan.values.size()) {
        std::fprintf(stderr, "chansim: sweep: --early-stop: point %zu had no errors; the %zu "
                             "later point(s) are not run\n",
                     i + 1, plan.values.size() - i - 1);
        return false;
    }
    return true;
}

// Runs the points of the plan on one pool of the plan's threads, each
// point's store made from `base`, and writes their rows as they come back.
// -1 when the sweep goes on to its table (the points handed back in
// `points`, the last one incomplete after Ctrl-C); otherwise the status the
// sweep ends with, after its line on standard error.
int RunPoints(const SweepPlan& plan, const ParameterStore& base, const LinkSource& source,
              const TableStream& out, std::vector<SweepPoint>& points) {
    // Every point's link first; a point that cannot be prepared ends the
    // sweep after the points before it, as when the points ran in turn.
    std::string prepare_error;
    const std::vector<PoolRun> runs = PointRuns(plan, base, source, prepare_error);
    // The points run on one pool (engine/link_pool.h). Their results come
    // back in point order, and so go the rows, the warnings and the stops,
    // as if the points had run one after the other.
    PointCounters counters(runs.size());
    std::unique_ptr<ProgressDisplay> progress;
    RunStop stop;
    int write_errno = 0;
    LinkPool pool;
    pool.threads = plan.rules.threads;
    pool.cancel = &StopSignalFlag();  // SIGTERM, Ctrl-C
    // The progress line is drawn only on a terminal: elsewhere the runs are
    // not watched at all.
    if (isatty(STDERR_FILENO) != 0)
        pool.progress = [&](size_t i, int64_t blocks, int64_t errors) {
            counters.blocks_done[i].store(blocks, std::memory_order_relaxed);
            counters.word_errors_done[i].store(errors, std::memory_order_relaxed);
        };
    bool ended_early = false;  // a stop, an incomplete point, a table not written, --early-stop
    pool.finished = [&](size_t i, const LinkResult& result) {
        ended_early = true;
        StopProgress(*progress);
        progress.reset();
        // What the point's models wrote, in the order of the points.
        ConsoleWriteModelText(result.output.text);
        if (result.stop) {
            stop = result.stop;
            return false;
        }
        SweepPoint point;
        point.store = runs[i].link->params();
        point.value = plan.values[i];
        point.has_ebn0 = plan.ebn0;
        if (plan.ebn0) point.ebn0_db = plan.ebn0_db[i];
        TakeSweepResult(result, point);
        points.push_back(point);
        if (out.stream && !WritePointRow(plan, point, i, out)) {
            write_errno = errno != 0 ? errno : EIO;
            return false;
        }
        if (!point.complete || !LaterPointsRun(plan, point, i)) return false;
        if (i + 1 < runs.size()) progress = ShowPointProgress(plan, *runs[i + 1].link, i + 1, counters);
        ended_early = false;
        return true;
    };
    if (!runs.empty()) {
        progress = ShowPointProgress(plan, *runs[0].link, 0, counters);
        RunLinkPool(runs, pool);
        if (progress) StopProgress(*progress);
        progress.reset();
    }
    ExitOnStop(stop);
    if (write_errno != 0)
        return Fail(std::string("cannot write the table: ") + std::strerror(write_errno),
                    kTableNotWritten);
    if (!prepare_error.empty() && !ended_early) return Fail(prepare_error);
    return -1;
}

}  // namespace

void AddSweepCommand(CLI::App& app, RunOptions& options) {
    SweepRequest& r = options.sweep;
    CLI::App* sweep = app.add_subcommand(
        "sweep", "run a configuration at several values of one parameter (or of Eb/N0)");
    sweep->footer(
        "Examples:\n"
        "  chansim sweep diplom.ini --ebn0 0:1:8 --stop-errors 100 --plot ber.svg\n"
        "  chansim sweep diplom.ini --param 'A[131]' --values 0,0.1,0.2 --format json\n"
        "  chansim sweep diplom.ini --ebn0 0:2:8 --jobs run1 --shards 8\n"
        "  chansim sweep --collect run1 --plot run1.png\n"
        "\n"
        "The default noise is the sum of 12 uniform numbers: its tail is short, so error\n"
        "rates below about 1e-3 fall under Gaussian theory; --noise normal gives the\n"
        "textbook Gaussian tail.");
    sweep->add_option("CONFIG", r.config, "configuration file");
    sweep->add_option("--param", r.param, "the parameter record to vary, e.g. 'A[151]' or M");
    sweep->add_option("--values", r.values, "start:step:stop or v1,v2,...");
    sweep->add_option("--ebn0", r.ebn0, "Eb/N0 in dB (start:step:stop or list), sets A[151]");
    sweep->add_option("--stop-errors", r.stop_errors,
                      "end a point at this many word errors (symbol errors for a symbol "
                      "source); without --max-blocks a point runs until then or --time-limit")
        ->check(CLI::Range(int64_t{1}, INT64_MAX));
    sweep->add_option("--stop-bit-errors", r.stop_bit_errors,
                      "end a point at this many information-bit errors (with --stop-errors: "
                      "whichever comes first)")
        ->check(CLI::Range(int64_t{1}, INT64_MAX));
    sweep->add_option("--max-blocks", r.max_blocks,
                      "end a point at this many blocks (default M, or no limit with an error "
                      "rule); a point short of its error target is warned of")
        ->check(CLI::Range(int64_t{1}, int64_t{2147483647}));
    sweep->add_flag("--early-stop", r.early_stop,
                    "end the sweep after the first point with no errors");
    sweep->add_option("--time-limit", r.time_limit, "end a point after this many seconds");
    sweep->add_option("--format", r.format,
                      "table format (default: a table to read on a terminal, csv into a pipe "
                      "or a file)")
        ->check(CLI::IsMember({"csv", "json"}));
    sweep->add_option("--plot", r.plot, "draw the curve with gnuplot into FILE.svg or FILE.png");
    sweep->add_option("--jobs", r.jobs, "write shard jobs into this new folder instead of running");
    sweep->add_option("--shards", r.shards,
                      "shards per point for --jobs (1 for a link that does not split)")
        ->check(CLI::Range(1, 100000));
    sweep->add_option("--job-threads", r.job_threads,
                      "threads of each job of --jobs (default 1): run-job.sh's default and "
                      "Slurm's --cpus-per-task; CHANSIM_THREADS overrides it when the jobs run")
        ->check(CLI::Range(1, 1024));  // what --threads of the jobs takes
    sweep->add_option("--job-time", r.job_time,
                      "Slurm's time limit of each job of --jobs: MINUTES, HOURS:MINUTES:SECONDS, "
                      "DAYS-HOURS[:MINUTES[:SECONDS]] (default: the partition's)")
        ->check(CLI::Validator(
            [](std::string& text) {
                if (IsSlurmTime(text)) return std::string();
                // The value shown on the one line of the error, control bytes escaped.
                std::string shown;
                for (unsigned char c : text) {
                    if (c >= 0x20 && c != 0x7f) {
                        shown += static_cast<char>(c);
                    } else {
                        char escape[8];
                        std::snprintf(escape, sizeof escape, "\\x%02x", c);
                        shown += escape;
                    }
                }
                return "'" + shown + "' is not a Slurm time limit (digits: M, M:S, H:M:S, D-H, "
                                     "D-H:M or D-H:M:S)";
            },
            "TIME"));
    sweep->add_option("--collect", r.collect, "merge the finished jobs of a job folder");
    sweep->callback([&r] { r.given = true; });
    sweep->fallthrough();  // --threads, --set, --seed, --noise also after "sweep"
}

namespace {

// The option combinations a sweep refuses before it reads anything; empty
// when there is none.
std::string OptionsProblem(const SweepRequest& r) {
    if (!r.ebn0.empty() && !r.values.empty()) return "give --values or --ebn0, not both";
    if (r.ebn0.empty() && r.values.empty()) return "give --values (with --param) or --ebn0";
    if (!r.values.empty() && r.param.empty()) return "--values needs --param NAME";
    if (!r.ebn0.empty() && !r.param.empty() && r.param != "A[151]")
        return "--ebn0 sets A[151]; it does not go with --param " + r.param;
    if (r.jobs.empty() && r.shards != 1) return "--shards goes with --jobs";
    if (r.jobs.empty() && (r.job_threads != 1 || !r.job_time.empty()))
        return "--job-threads and --job-time go with --jobs";
    if (!r.jobs.empty() && (r.stop_errors > 0 || r.stop_bit_errors > 0 || r.early_stop ||
                            !r.time_limit.empty()))
        return "--stop-errors, --stop-bit-errors, --early-stop and --time-limit do not "
               "apply to --jobs: every shard runs its whole block range";
    return std::string();
}

// What a sweep has made ready before its points run or its jobs are written.
struct SweepSetup {
    SweepPlan plan;
    std::vector<long double> list;  // the values asked (Eb/N0 in dB for --ebn0)
    std::string config_bytes;       // the configuration file as read
    LinkSource source;              // the file, --set and --seed, the noise form
    ParameterStore base;            // the configuration as read
    ParameterStore checked;         // the same after the code-dimension checks
};

// The plan's fields that the options give.
void PlanFromOptions(const SweepRequest& r, const RunOptions& options,
                     const std::string& param_name, SweepPlan& plan) {
    plan.config_path = r.config;
    plan.param = r.ebn0.empty() ? r.param : "A[151]";
    if (r.ebn0.empty()) plan.param_name = param_name;
    plan.ebn0 = !r.ebn0.empty();
    plan.rules.stop_errors = r.stop_errors;
    plan.rules.stop_bit_errors = r.stop_bit_errors;
    plan.rules.early_stop = r.early_stop;
    plan.rules.max_blocks = r.max_blocks;
    plan.command_line = options.command_line;
    plan.set_records = options.sets;
    plan.rules.threads = options.threads;
    plan.noise = options.noise == NoiseForm::kNormal ? "normal" : "sum12";
    plan.extra_records = options.sets;
}

// The configuration read and checked, and what the plan learns of it; 0,
// or the status of the sweep after its line.
int ReadSweepLink(const SweepRequest& r, const RunOptions& options, SweepSetup& s) {
    std::string error;
    if (!ReadFileBytes(r.config, s.config_bytes, error)) return Fail(error);
    s.source.path = r.config;
    s.source.sets = options.sets;  // --set and --seed apply to every point
    s.source.gaussian =
        options.noise == NoiseForm::kNormal ? GaussianForm::kNormal : GaussianForm::kSum12;
    s.source.show_errors = ConsoleShowsErrors();
    ConsoleText screen;
    const RunStop read = ReadLink(s.source, s.base, screen);
    ConsoleWriteText(screen);
    ExitOnStop(read);
    SweepPlan& plan = s.plan;
    plan.configured_M = s.base.M;
    s.checked = s.base;
    const ParameterStore& checked = s.checked;
    if (!CheckSweepCode(s.checked, error)) return Fail(r.config + ": " + error);
    std::string meaning_error;
    plan.meaning_known = DescribeEbN0(checked, plan.meaning, meaning_error);
    plan.symbol_source = CountsSymbolErrors(checked);
    plan.batch_means = IntervalMethodOf(checked) == IntervalMethod::kBatchMeans;
    // Information bits are counted for a message source of 2^k messages.
    if (r.stop_bit_errors > 0 && (plan.symbol_source || (checked.JU & (checked.JU - 1)) != 0))
        return Fail(r.config + ": --stop-bit-errors: this link has no information bits (" +
                    (plan.symbol_source ? "a symbol source V[1] = " + std::to_string(checked.V[1])
                                        : "JU = " + std::to_string(checked.JU) +
                                              " is not a power of two") +
                    "); give --stop-errors");
    if (plan.ebn0 && !plan.meaning_known) return Fail(meaning_error);
    return 0;
}

// The record value of every point (the noise deviation of each Eb/N0); 0,
// or the status of the sweep after its line.
int PlanValues(SweepSetup& s) {
    SweepPlan& plan = s.plan;
    std::string error;
    for (long double v : s.list) {
        if (plan.ebn0) {
            if (!CheckEbN0(plan.meaning, v, error)) return Fail("--ebn0: " + error);
            plan.ebn0_db.push_back(v);
            plan.values.push_back(SweepValueText(NoiseDeviationForEbN0(plan.meaning, v)));
        } else {
            plan.values.push_back(SweepValueText(v));
        }
    }
    return 0;
}

// Everything before the points run or the jobs are written, in the order
// its refusals are met; 0, or the status of the sweep after its line.
int SetUpSweep(const SweepRequest& r, const RunOptions& options, const std::string& param_name,
               SweepSetup& s) {
    SweepPlan& plan = s.plan;
    PlanFromOptions(r, options, param_name, plan);
    std::string error;
    if (!ParseTimeLimit(r.time_limit, plan.rules.time_limit, error)) return Fail(error);
    if (!IsSweepableName(plan.param, error)) return Fail(error);
    if (!ParseSweepList(plan.ebn0 ? r.ebn0 : r.values, s.list, error))
        return Fail((plan.ebn0 ? "--ebn0: " : "--values: ") + error);
    int plot_status = 1;
    if (!r.plot.empty() && r.jobs.empty() && !CheckPlotPath(r.plot, error, PlotRules(r), &plot_status))
        return Fail(error, plot_status);
    if (const int status = ReadSweepLink(r, options, s)) return status;
    return PlanValues(s);
}

// --jobs: the job folder of the plan instead of a run.
int WriteJobs(const SweepRequest& r, const RunOptions& options, const SweepSetup& s) {
    JobFolderRequest job;
    job.dir = r.jobs;
    job.shards = r.shards;
    job.chansim = ProgramPath();
    job.config_bytes = s.config_bytes;
    job.extra_records = options.sets;
    job.threads = r.job_threads;
    job.time = r.job_time;
    std::string error;
    if (r.shards > 1)
        if (const int refused = ShardsRefused(s.plan, s.base, error))
            return Fail(error, refused);
    if (!WriteJobFolder(s.base, s.checked, s.plan, job, error)) return Fail(error);
    std::fprintf(stderr, "chansim: sweep: jobs written to %s: run %s/run-parallel.sh or "
                         "%s/submit-slurm.sh, then chansim sweep --collect %s\n",
                 r.jobs.c_str(), r.jobs.c_str(), r.jobs.c_str(), r.jobs.c_str());
    return 0;
}

// The points run, their table and plot; the status of the sweep.
int RunSweep(const SweepRequest& r, bool text_table, const SweepSetup& s) {
    const SweepPlan& plan = s.plan;
    FILE* table = stdout;
    // The CSV rows go out as their points finish, so that a run-time stop
    // in a later point leaves the earlier rows; JSON is one object at the end.
    const bool stream = r.format == "csv" || text_table;
    std::vector<SweepPoint> points;
    if (plan.ebn0 && plan.noise != "normal")
        std::fprintf(stderr, "chansim: sweep: note: the noise is the sum of 12 uniform numbers, "
                             "whose tail is short: error rates below about 1e-3 fall under "
                             "Gaussian theory; --noise normal gives the textbook tail\n");
    CatchStopSignals();
    const int ended =
        RunPoints(plan, s.base, s.source, TableStream{table, text_table, stream}, points);
    if (ended >= 0) return ended;
    ConsoleFlush();
    const nlohmann::ordered_json configuration = SweepConfiguration(s.checked, plan);
    std::vector<PlaceholderCount> placeholders_reached;  // of every point, in their order
    for (const SweepPoint& p : points) AddPlaceholderCounts(placeholders_reached, p.placeholders);
    if (!points.empty() && !points.back().complete) {
        // SIGTERM, Ctrl-C: the rows so far, the last one marked incomplete.
        std::fprintf(stderr, "chansim: sweep: stopped by %s in point %zu of %zu\n",
                     StopSignalName(), points.size(), plan.values.size());
        Finish(r, stream ? nullptr : table, SweepTable{configuration, plan, points}, 0);
        WritePlaceholderSummary(placeholders_reached);
        return StopSignalStatus();
    }
    const int status = Finish(r, stream ? nullptr : table, SweepTable{configuration, plan, points}, 0);
    WritePlaceholderSummary(placeholders_reached);
    return status;
}

}  // namespace

int RunSweepCommand(const RunOptions& options) {
    SweepRequest r = options.sweep;
    // On a terminal, with no format asked for, the table is one for reading.
    const bool text_table = r.format.empty() && options.format == OutputFormat::kText &&
                            isatty(STDOUT_FILENO) != 0;
    // "chansim --format json sweep ..." asks for the same as "sweep --format json".
    if (r.format.empty())
        r.format = options.format == OutputFormat::kJson ? "json" : "csv";
    ConsoleToStandardError();
    if (!r.collect.empty()) {
        if (!r.config.empty() || !r.values.empty() || !r.ebn0.empty() || !r.jobs.empty())
            return Fail("--collect takes only the job folder (and --format, --plot)");
        return Collect(r);
    }
    if (r.config.empty()) return Fail("no configuration file given");
    // The table is for a program unless it is read on a terminal: errors of the
    // configuration are single English lines then.
    if (!text_table) UseOneLineErrors(r.config);
    // A parameter given by its name is swept as its entry.
    std::string param_name;
    if (const ParameterName* named = FindParameterName(r.param)) {
        param_name = r.param;
        r.param = EntryText(*named);
    }
    const std::string problem = OptionsProblem(r);
    if (!problem.empty()) return Fail(problem);
    SweepSetup setup;
    if (const int status = SetUpSweep(r, options, param_name, setup)) return status;
    if (!r.jobs.empty()) return WriteJobs(r, options, setup);
    return RunSweep(r, text_table, setup);
}
