// Command-line parsing with CLI11.
#include "app/command_line.h"
#include "app/sweep_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/check_command.h"
#include "engine/link.h"
#include "app/merge_command.h"
#include "app/plot_command.h"
#include "app/record_names.h"
#include "engine/run_record.h"

#ifndef CHANSIM_VERSION
#define CHANSIM_VERSION "unknown"
#endif

namespace {

const char kExamples[] =
    "Examples:\n"
    "  chansim                          run diplom.ini of this folder, print the report\n"
    "  chansim link.ini --quiet         only the three result lines\n"
    "  chansim link.ini --set 'A[151]=0.7' --set M=100000 --seed 12345\n"
    "  chansim link.ini --format json   one JSON record: counts, rates, intervals, time\n"
    "  chansim link.ini --noise normal  true Gaussian numbers instead of the 12-uniform sum\n"
    "  chansim check link.ini           list the records, what the run would reach\n"
    "  chansim link.ini --blocks 1:500000 --counts part1.json\n"
    "                                   count one range of the run's blocks into a file\n"
    "  chansim merge part*.json         the whole run's report from the ranges' counts\n"
    "\n"
    "Exit status: 0 normal end; 1 configuration, selector or code error; 2 bad command\n"
    "line; 100, 103, 200, 205, 207 run-time stops; 130 stopped by Ctrl-C; 143\n"
    "stopped by SIGTERM (a --blocks range keeps its counts so far for a rerun).\n";

const char kSweepAlso[] =
    "Options of chansim itself, also after \"sweep\", for every point (--quiet,\n"
    "--blocks and --counts do not apply to a sweep and are refused):\n"
    "  --threads N                 worker threads (default: every core the process may use)\n"
    "  --set NAME=VALUE            a record applied after the file (repeatable); an unknown\n"
    "                              name is refused\n"
    "  --seed N                    seed of the random generator, 1..2147483646 (--set IX=N)\n"
    "  --noise sum12|normal        how every Gaussian number is drawn (default: sum12)\n"
    "  --format json               before \"sweep\": the same as sweep --format json\n"
    "\n"
    "Exit status: 0 every point ran; 1 a configuration, selector or code error, or a\n"
    "refused sweep option; 2 bad command line; 3 --collect with jobs still missing; 4\n"
    "the table was written but the plot could not be drawn; 101 the table could not be\n"
    "written; 100, 103, 200, 205, 207 run-time stops of a point; 130 stopped by Ctrl-C.";

const char kCheckAlso[] =
    "Options of chansim itself, also after \"check\":\n"
    "  --set NAME=VALUE            a record listed after the file's (repeatable)\n"
    "  --seed N                    the record IX=N after them\n"
    "The other options of chansim (--threads, --quiet, --format, --noise, --blocks,\n"
    "--counts, --checkpoint-every) are taken and change nothing in the listing.\n"
    "\n"
    "Exit status: 0 the run would start; 1 it would not, or the file cannot be read\n"
    "(the listing names the status the run would end with); 2 bad command line; 101\n"
    "the listing cannot be written.";

// "NAME=VALUE" with a name and a value a record may carry.
std::string CheckAssignment(const std::string& text) {
    if (text.find('=') == std::string::npos)
        return "takes NAME=VALUE, for example M=1000; got '" + text + "'";
    return std::string();
}

// A number of seconds: 0 or more, at most a year, in decimal.
std::string CheckSeconds(const std::string& text) {
    const std::string wanted = "takes a number of seconds from 0 to 31536000, for example 300; got '" +
                               text + "'";
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find('.') != text.rfind('.') || text == ".")
        return wanted;
    const long double v = std::strtold(text.c_str(), nullptr);
    if (!(v >= 0.0L && v <= 31536000.0L)) return wanted;
    return std::string();
}

// A validator that takes one of the words and names them on a mismatch.
CLI::Validator OneOf(const std::string& names, std::vector<std::string> words) {
    return CLI::Validator(
        [names, words](std::string& v) {
            for (const std::string& w : words)
                if (v == w) return std::string();
            return "'" + v + "' is not one of " + names;
        },
        names);
}

}  // namespace

static void AddSetAndSeed(CLI::App& app, RunOptions& options) {
    app.add_option("--set", options.sets,
                   "NAME=VALUE record applied after the file, checked like a record; a name "
                   "the reader does not know is refused (repeatable)")
        ->check(CheckAssignment)
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("--seed", options.seed,
           "seed of the random generator, 1..2147483646, the same as --set IX=N")
        ->check(CLI::Range(int64_t{1}, int64_t{2147483646}));
}

static void AddNoise(CLI::App& app, RunOptions& options) {
    app.add_option_function<std::string>(
           "--noise",
           [&options](const std::string& v) {
               options.noise = v == "normal" ? NoiseForm::kNormal : NoiseForm::kSum12;
           },
           "sum12 (the sum of 12 uniform numbers, default) or normal (Box-Muller Gaussian "
           "numbers from the same generator)")
        ->check(OneOf("sum12 or normal", {"sum12", "normal"}));
}

void AddReportOptions(CLI::App& app, RunOptions& options) {
    app.add_flag("--quiet,-q", options.quiet,
                 "print only the result (no reading line, no placeholder lines)");
    app.add_option_function<std::string>(
           "--format",
           [&options](const std::string& v) {
               options.format = v == "json" ? OutputFormat::kJson
                                            : (v == "csv" ? OutputFormat::kCsv : OutputFormat::kText);
           },
           "text (the report, default), json or csv (one record of counts, rates and intervals)")
        ->check(OneOf("text, json or csv", {"text", "json", "csv"}));
}

void AddRunOptions(CLI::App& app, RunOptions& options) {
    AddSetAndSeed(app, options);
    AddReportOptions(app, options);
    AddNoise(app, options);
}

void ParseCommandLine(int argc, char** argv, RunOptions& options) {
    const int status = ParseCommandLineStatus(argc, argv, options);
    if (status >= 0) std::exit(status);
}

namespace {

// The program's options, its subcommands and their help texts.
void AddProgramOptions(CLI::App& app, RunOptions& options) {
    app.set_version_flag("--version", std::string("chansim ") + CHANSIM_VERSION);
    app.add_option("CONFIG", options.config_path,
                   "configuration file (default: diplom.ini in the working directory)");
    app.add_option("--threads", options.threads,
                   "worker threads (default: every core the process may use; 1: one thread)")
        ->check(CLI::Range(1, 1024));
    AddRunOptions(app, options);
    CLI::Option* blocks =
        app.add_option("--blocks", options.blocks,
                       "run only blocks FROM:TO of the configured M and write their counts to "
                       "--counts (configurations whose blocks split only)")
            ->check(CheckBlockRange);
    CLI::Option* counts = app.add_option("--counts", options.counts_path,
                                         "the JSON file for the counts of --blocks");
    blocks->needs(counts);
    counts->needs(blocks);
    app.add_option_function<std::string>(
           "--checkpoint-every",
           [&options](const std::string& v) { options.checkpoint_every = std::strtold(v.c_str(), nullptr); },
           "seconds between checkpoints of a --blocks range into FILE.json.partial, which a "
           "rerun of the same range continues (default 300; 0: none; SIGTERM and Ctrl-C "
           "always keep the counts so far there)")
        ->check(CheckSeconds)
        ->type_name("SECONDS")
        ->needs(blocks);
    AddCheckCommand(app, options);
    AddMergeCommand(app, options);
    AddSweepCommand(app, options);
    // One subcommand at most: a second one ("merge a.json sweep ...") would
    // leave the first one's checks behind.
    app.require_subcommand(0, 1);
    AddPlotCommand(app, options);
    // The examples and the statuses are the program's; a subcommand made
    // before them keeps its own footer only.
    app.footer(kExamples);
    // The options of the whole program that a subcommand reads too.
    CLI::App* sweep = app.get_subcommand("sweep");
    sweep->footer(sweep->get_footer() + "\n\n" + kSweepAlso);
    CLI::App* check = app.get_subcommand("check");
    check->footer(kCheckAlso);
}

// The parse: -1 when the program goes on, or the status it ends with after
// the help, the version or the parser's error line.
int ParseArguments(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::fputs(e.what(), stdout);
        std::fputc('\n', stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "chansim: %s\n", e.what());
        return 2;
    }
    return -1;
}

// After a bare "--" the parser still enters a subcommand whose name
// follows the configuration file, but reports no subcommand and runs none
// of the checks of its options: "chansim -- a.ini merge b.json" would run
// a.ini and drop the rest. Such a line is refused.
std::string CommandAfterDashes(const CLI::App& app, const RunOptions& options) {
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->get_name() != options.command && (sub->parsed() || sub->count_all() > 0))
            return "\"" + sub->get_name() +
                   "\" after \"--\" and a configuration file is not a command; put the command "
                   "first";
    return std::string();
}

// A merge rebuilds the run the counts files record: their configuration,
// seed and noise; no option may pretend to change them.
std::string MergeOptionRefused(const CLI::App& app) {
    const CLI::App* merge = app.get_subcommand("merge");
    for (const char* name : {"CONFIG", "--threads", "--set", "--seed", "--noise", "--blocks",
                             "--counts", "--checkpoint-every"})
        if (app.count(name) > 0 ||
            (name[0] == '-' && merge->get_option_no_throw(name) != nullptr &&
             merge->count(name) > 0))
            return std::string("merge: ") + name +
                   " does not apply: the counts files fix the configuration, the seed and the "
                   "noise (--config names the file)";
    return std::string();
}

// A sweep writes a table of whole points; options of the single run that
// it would not use are refused rather than taken silently.
std::string SweepOptionRefused(const CLI::App& app) {
    struct Unused {
        const char* name;
        const char* why;
    };
    const Unused unused[] = {
        {"CONFIG", "the configuration file goes after \"sweep\""},
        {"--quiet", "a sweep writes a table, not the report"},
        {"--blocks", "a sweep runs whole points; --jobs DIR --shards K cuts them into ranges"},
        {"--counts", "a sweep runs whole points; --jobs DIR --shards K cuts them into ranges"},
    };
    for (const Unused& u : unused)
        if (app.count(u.name) > 0)
            return std::string("sweep: ") +
                   (u.name[0] == '-' ? u.name : "a configuration file before \"sweep\"") +
                   " does not apply: " + u.why;
    return std::string();
}

// Every --set record is NAME=VALUE, also where the parser let one through
// without its check.
std::string SetRecordFormRefused(const RunOptions& options) {
    for (const std::string& text : options.sets) {
        const std::string problem = CheckAssignment(text);
        if (!problem.empty()) return "--set: " + problem;
    }
    return std::string();
}

// A --set name the reader would ignore is a typo (check lists it instead);
// a name of a model that the selectors in force do not run would silently
// change what the running model reads in that entry: refused, once the
// file and every --set record are read.
std::string SetRecordNameRefused(const RunOptions& options) {
    if (options.command != "check")
        for (const std::string& text : options.sets) {
            const std::string problem = CommandLineNameProblem(text);
            if (!problem.empty()) return "--set: " + problem;
        }
    if (options.command.empty() || options.command == "sweep") {
        LinkSource source;
        source.path = options.command == "sweep" ? options.sweep.config : options.config_path;
        source.sets = options.sets;
        return UnselectedNameProblem(
            source, options.command == "sweep" ? options.sweep.param : std::string());
    }
    return std::string();
}

}  // namespace

int ParseCommandLineStatus(int argc, char** argv, RunOptions& options) {
    if (argc <= 1) return -1;  // the plain run: nothing to parse
    options.any_argument = true;
    options.command_line = CommandLineText(argc, argv);
    // Named, not taken from argv[0], so that every Usage line says
    // "chansim SUBCOMMAND" wherever the program was started from.
    CLI::App app{"chansim: Monte-Carlo simulation of a coded digital radio link", "chansim"};
    AddProgramOptions(app, options);
    const int parsed = ParseArguments(app, argc, argv);
    if (parsed >= 0) return parsed;
    for (const CLI::App* sub : app.get_subcommands()) options.command = sub->get_name();
    std::string problem = CommandAfterDashes(app, options);
    if (problem.empty()) problem = SetRecordFormRefused(options);
    if (problem.empty() && options.command == "merge") problem = MergeOptionRefused(app);
    if (problem.empty() && options.command == "sweep") problem = SweepOptionRefused(app);
    if (problem.empty()) problem = SetRecordNameRefused(options);
    if (!problem.empty()) {
        std::fprintf(stderr, "chansim: %s\n", problem.c_str());
        return 2;
    }
    // The seed is one more record, after the --set records.
    if (options.seed != kNoSeed) options.sets.push_back("IX=" + std::to_string(options.seed));
    return -1;
}
