// The record of one run for machine-readable output: the configuration's
// key values, the integer counts, the rates with their 95 % intervals
// (Wilson's, or batch means where the link carries state across blocks),
// the time taken. JSON is built with nlohmann-json; the CSV
// header and row are made from the same ordered object, so both list the
// same fields in the same order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/parameters.h"
#include "engine/interval_method.h"
#include "engine/counts.h"

struct RunRecord {
    std::string config;  // the configuration file as given
    std::string noise;   // "sum12" (the twelve-uniform sum) or "normal"
    int32_t NS = 0, JU = 0, M = 0;  // after the code-dimension checks
    int32_t seed = 0;               // IX before the run
    int32_t V[21] = {};             // the selectors, V[1..20]
    // A model of the link carries state across blocks: the intervals are
    // batch means of the counts' batches (when they hold them), not Wilson's.
    bool carries_state = false;
    RunCounts counts;
    // Channel-symbol error, word error and refusal rates. A plain run takes
    // the values the text report prints (7 decimals); a sweep point the
    // ratios of the counts.
    long double symbol_error_rate = 0.0L;
    long double word_error_rate = 0.0L;
    long double refusal_rate = 0.0L;
    bool rates_printed = false;  // rates are the printed ones
    long double seconds = 0.0L;
    bool complete = true;  // false when the run was stopped before its last block
    struct Reached {
        std::string name;
        int64_t calls;
    };
    std::vector<Reached> placeholders;  // reserved models the run reached
    // What was run, so that a saved record says how it was made.
    std::string command_line;              // the arguments, quoted as a shell would read them
    std::vector<std::string> set_records;  // the --set records (and IX=N of --seed), in order
    long double sigma = 0.0L;              // A[151], the deviation of the Gaussian noise
    bool ebn0_known = false;               // Eb/N0 has a meaning for this link
    long double sigma_ebn0_db = 0.0L;      // the Eb/N0 (dB) that sigma gives, when known
    // The entries given by name on the command line (--set noise_deviation=0.3),
    // each with the value the run uses, in the order first given.
    struct Named {
        std::string name;
        long double value;
    };
    std::vector<Named> named;
};

// The arguments of the program as one line: each word as it stands when it
// holds only letters, digits and "_-+=.,:/@%", otherwise in single quotes
// (brackets too, which a shell would take for a pattern)
// (a quote written '\'').
std::string CommandLineText(int argc, char** argv);

// The configuration part, taken before the run (the seed is the IX the run
// starts from).
void RecordConfiguration(RunRecord& r, const ParameterStore& P, const std::string& config,
                         const std::string& noise);
// The entries that the extra records ("NAME=VALUE", --set) give by an
// entry's name, with the values the store holds for them after reading.
void RecordNamedValues(RunRecord& r, const ParameterStore& P,
                       const std::vector<std::string>& extra_records);
// The results of a plain run: counts, the printed values of B[1], B[3],
// B[4] (after ResultsFromCounts) and the time.
void RecordPlainResults(RunRecord& r, const ParameterStore& P, const RunCounts& counts,
                        long double seconds, bool complete);
// The results as ratios of the counts (a sweep point): events / trials, 0
// with no trials.
void RecordCountedResults(RunRecord& r, const RunCounts& counts, long double seconds,
                          bool complete);

// The program's version as the records carry it: the project's version,
// with the git description of the sources when the build had one.
const char* ChansimVersion();

// The method the record's intervals are given with.
IntervalMethod RecordIntervalMethod(const RunRecord& r);

// The record as an ordered JSON object. Field names: config, noise, NS, JU,
// M, seed, V[1]..V[10] (the selectors a model reads), blocks, symbols,
// symbol_errors, erasures, word_errors, refusals, symbol_error_rate,
// word_error_rate, refusal_rate, symbol_error_rate_ci, word_error_rate_ci,
// refusal_rate_ci ([low, high]), bit_errors, bits, bit_error_rate,
// bit_error_rate_ci (information bits; null rate where not defined),
// interval (the method: "wilson95" or "batch-means95"), seconds, blocks_per_second, complete, placeholders, then what
// was run: version, command_line, set_records (array), sigma,
// sigma_ebn0_db (null where Eb/N0 has no meaning), and, only when an entry
// was given by name, named ({"noise_deviation": 0.3}).
nlohmann::ordered_json RunRecordJson(const RunRecord& r);

// CSV of flat objects like the one above: an interval (an array of two
// numbers or nulls) becomes _low and _high columns, another array its
// JSON text, objects become "name:value;..." text, null an empty cell,
// strings are quoted where they need it. Lines end with LF.
std::string CsvHeader(const nlohmann::ordered_json& row);
std::string CsvRow(const nlohmann::ordered_json& row);

// Text of a long double as JSON writes the number (shortest form that reads
// back as the same binary64 value).
std::string NumberText(long double x);
