// Counts files of block ranges ("shards"): what one range of a run counted
// and what identifies the run it belongs to, so that the ranges of one run,
// made on any number of machines, can be merged into the whole run's
// result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "base/parameters.h"
#include "engine/counts.h"
#include "engine/run_record.h"

struct ShardRecord {
    std::string config;               // the configuration file, as an absolute path
    std::vector<std::string> sets;    // the NAME=VALUE records read after it
    std::string noise;                // "sum12" or "normal"
    std::string config_hash;          // of the parameter store after the checks
    int32_t M = 0, NS = 0, JU = 0, seed = 0;
    int64_t first = 0, last = 0;      // the blocks counted
    RunCounts counts;
    long double seconds = 0.0L;
    // What was run, as the run record says it: informative only (no part of
    // the identity of the run); files written before it was kept have none.
    struct RunInfo {
        std::string version;
        std::string command_line;
        std::vector<std::string> set_records;  // the --set records and IX=N of --seed
        long double sigma = 0.0L;               // A[151]
        bool ebn0_known = false;
        long double sigma_ebn0_db = 0.0L;       // when known
        std::vector<RunRecord::Named> named;    // entries given by name, with their values
        std::string interval;                   // "wilson95" or "batch-means95"
    };
    bool has_run_info = false;
    RunInfo run_info;
    // Whether counts.batches was written (files written before batches were
    // kept have none: their merges fall back to Wilson's interval).
    bool has_batches = false;
};

// The run's description for a counts file, from its run record.
ShardRecord::RunInfo RunInfoOf(const RunRecord& record);

// FNV-1a (64 bits, in hexadecimal) of NS, JU, M, IX, V[1..20] and the
// six-byte forms of A[1..250], with the Gaussian form: two runs with the
// same hash draw and count the same.
std::string ConfigurationHash(const ParameterStore& P, const std::string& noise);

// What identifies the run a counts file must belong to, taken from the
// configuration as read (not from the file).
struct RunIdentity {
    std::string config_hash;
    std::string noise;
    int32_t M = 0, NS = 0, JU = 0, seed = 0;
};
RunIdentity IdentityOf(const ParameterStore& P, const std::string& noise);

// Writes the record as JSON through the output rules (a temporary beside
// the target, renamed over it; a device or FIFO written in place; an input
// of the run refused). False with the reason and its status.
bool WriteShardFile(const std::string& path, const ShardRecord& r, const OutputRules& rules,
                    OutputError& error);

// Reads and checks one file: well-formed JSON of this kind with each field
// once, every number a whole number within its type (refused before the
// checksum is computed), its checksum (a copy edited or cut short is
// refused), and counts that a run can produce (ShardCountsPlausible).
// False with a reason when it is not such a file; a partial counts file is
// refused with its range, the blocks it holds and how to finish it.
bool ReadShardFile(const std::string& path, ShardRecord& r, std::string& error);

// A counts file of a range stopped before its end (by SIGTERM or Ctrl-C),
// or the checkpoint of a range still running: the counts of blocks
// first..last of the range first..range_last. Its kind is not a complete
// file's, so that merge, --collect and any other reader of complete files
// refuse it; a rerun of the same range continues from it.
struct PartialShardRecord {
    ShardRecord counted;     // first: the range's first block; last: the last block counted
    int64_t range_last = 0;  // the range's last block
    std::string stopped_by;  // "SIGTERM", "Ctrl-C" or "checkpoint"
};

// Where the partial counts of --counts FILE are kept: FILE.partial, beside
// it, so that FILE itself only ever holds a complete range.
std::string PartialCountsPath(const std::string& counts_path);

// Writes a partial record as WriteShardFile writes a complete one.
bool WritePartialShardFile(const std::string& path, const PartialShardRecord& r,
                           const OutputRules& rules, OutputError& error);

// Reads and checks a partial counts file as ReadShardFile checks a complete
// one, and its range: first <= last <= range_last <= M. A complete counts
// file is refused here, as a partial one is by ReadShardFile.
bool ReadPartialShardFile(const std::string& path, PartialShardRecord& r, std::string& error);

// The counts of a record against its own M, NS, JU and range, with
// overflow-safe arithmetic: every count 0 or more; 1 <= first <= last <= M;
// blocks = last - first + 1; symbols = blocks * NS; symbol errors and
// erasures each at most the symbols; word errors + refusals at most the
// blocks; bits 0 or log2(JU) for every block; bit errors at most the bits;
// seconds finite and 0 or more. Batches, when the file has them: the grid
// of `last`, each cell the blocks of its batch within the range, its
// events bounded by its trials, and the cells adding up to the counts.
bool ShardCountsPlausible(const ShardRecord& r, std::string& error);

// Whether a record read by ReadShardFile belongs to the run: the same
// configuration hash and noise, M, NS, JU and seed as the configuration
// has. The error is a phrase that follows the file's name.
bool ShardOfRun(const ShardRecord& r, const RunIdentity& run, std::string& error);

// The whole check of one counts file against the run it must belong to:
// ReadShardFile, then ShardOfRun.
bool ReadShardOfRun(const std::string& path, const RunIdentity& run, ShardRecord& r,
                    std::string& error);

// Checks that the shards belong to one run and cover its blocks 1..M once
// each (M as the files record it; ShardOfRun ties that to the
// configuration); then adds their counts, refusing a sum that overflows.
// False with a reason otherwise.
bool CombineShards(const std::vector<ShardRecord>& shards, const std::vector<std::string>& names,
                   RunCounts& total, std::string& error);
