// Fuzz target: chansim's command line. The input is an argument vector (its
// arguments ended by 0 bytes, after the program's name), parsed as the
// program parses it; for arguments it accepts, the checks that come before
// a run follow: the value list and the parameter of a sweep, and the --set
// and --seed records read after a small configuration, with their stops
// caught. Nothing is run.
// Promises: the parsing ends with going on (-1), 0 (help, version) or 2 (a
// bad argument), never by ending the process; what it accepts is one of the
// commands, with a block range only together with its counts file, a thread
// count of 0 (every core) or 1..1024, the seed as the last record; the
// checks end with a documented status, and a refused value list gets a reason.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "argument_vector.h"
#include "chansim_stops.h"
#include "engine/checks.h"
#include "app/command_line.h"
#include "engine/config.h"
#include "app/merge_command.h"
#include "base/parameters.h"
#include "engine/sweep_values.h"
#include "fuzz_support.h"

namespace {

// A complete configuration for the records of --set to be read after.
constexpr char kConfiguration[] =
    "@NS=4; @JU=16; @V[2]=1; @M=20; @IX=12345; @V[1]=4;\r\n"
    "@A[1]=0.0625; @A[2]=0.0625; @A[3]=0.0625; @A[4]=0.0625; @A[5]=0.0625; @A[6]=0.0625;\r\n"
    "@A[7]=0.0625; @A[8]=0.0625; @A[9]=0.0625; @A[10]=0.0625; @A[11]=0.0625; @A[12]=0.0625;\r\n"
    "@A[13]=0.0625; @A[14]=0.0625; @A[15]=0.0625; @A[16]=0.0625;\r\n"
    "@V[3]=1; @A[131]=0; @V[4]=1; @V[6]=1; @V[7]=1; @A[171]=1; @A[172]=0; @A[151]=0.5;\r\n"
    "@V[8]=1; @A[191]=0; @V[9]=1; @V[10]=0;\r\n";
constexpr char kConfigurationName[] = "cli.ini";

// The one call into the program's parsing.
int Parse(ArgumentVector& arguments, RunOptions& options) {
    return ParseCommandLineStatus(arguments.argc(), arguments.argv(), options);
}

void CheckAccepted(const RunOptions& options) {
    FUZZ_CHECK(options.any_argument, 0);
    FUZZ_CHECK(options.command.empty() || options.command == "check" ||
                   options.command == "sweep" || options.command == "merge",
               options.command.size());
    FUZZ_CHECK(options.blocks.empty() == options.counts_path.empty(), options.blocks.size());
    if (!options.blocks.empty()) FUZZ_CHECK(CheckBlockRange(options.blocks).empty(), 0);
    FUZZ_CHECK(options.threads == 0 || (options.threads >= 1 && options.threads <= 1024),
               options.threads);
    if (options.seed != kNoSeed) {
        FUZZ_CHECK(options.seed >= -2147483648LL && options.seed <= 2147483647LL, options.seed);
        FUZZ_CHECK(!options.sets.empty() && options.sets.back() == "IX=" + std::to_string(options.seed),
                   options.sets.size());
    }
    for (const std::string& record : options.sets)
        FUZZ_CHECK(record.find('=') != std::string::npos, record.size());
    if (options.command == "merge") FUZZ_CHECK(!options.merge_files.empty(), 0);
    const SweepRequest& r = options.sweep;
    if (options.command == "sweep") {
        FUZZ_CHECK(r.given, 0);
        FUZZ_CHECK(r.format.empty() || r.format == "csv" || r.format == "json", r.format.size());
        FUZZ_CHECK(r.shards >= 1 && r.shards <= 100000, r.shards);
        FUZZ_CHECK(r.stop_errors >= 0 && r.max_blocks >= 0 && r.max_blocks <= 2147483647,
                   r.max_blocks);
    }
}

size_t LineBreaks(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The checks of the sweep's values and parameter.
void CheckSweep(const SweepRequest& r) {
    std::string error;
    std::vector<long double> values;
    for (const std::string* list : {&r.values, &r.ebn0}) {
        if (list->empty()) continue;
        values.clear();
        if (ParseSweepList(*list, values, error)) {
            FUZZ_CHECK(!values.empty() && values.size() <= kMaxSweepPoints, values.size());
        } else {
            // The reason quotes the list as given, and the item in it: it
            // adds no line break of its own.
            FUZZ_CHECK(!error.empty() && LineBreaks(error) <= 2 * LineBreaks(*list), error.size());
        }
        error.clear();
    }
    if (!r.param.empty()) (void)IsSweepableName(r.param, error);
}

// The records of --set and --seed, read after the configuration and checked.
void CheckRecords(const RunOptions& options) {
    if (options.sets.empty()) return;
    static bool written = false;
    if (!written) {
        FuzzWriteFile(kConfigurationName, reinterpret_cast<const uint8_t*>(kConfiguration),
                      sizeof kConfiguration - 1);
        written = true;
    }
    const int first_free = FuzzLowestFreeDescriptor();
    const int status = chansim_fuzz::RunCaught([&options] {
        ParameterStore P;
        ConfigInput input;
        input.path = kConfigurationName;
        input.extra = &options.sets;
        input.show_reading = false;
        ConsoleText screen;
        if (RunStop stop = ReadConfiguration(P, input)) return stop;
        return CheckParameters(P, screen);
    });
    FuzzCloseFrom(first_free);
    FUZZ_CHECK(status == -1 || chansim_fuzz::Documented(status), status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp();
    ArgumentVector arguments("chansim", data, size);
    RunOptions options;
    const int status = Parse(arguments, options);
    FUZZ_CHECK(status == -1 || status == 0 || status == 2, status);
    if (status != -1) return 0;
    if (arguments.argc() > 1) CheckAccepted(options);
    CheckSweep(options.sweep);
    CheckRecords(options);
    return 0;
}
