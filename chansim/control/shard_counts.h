// Counts files of block ranges ("shards"): what one range of a run counted
// and what identifies the run it belongs to, so that the ranges of one run,
// made on any number of machines, can be merged into the whole run's
// result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/parameters.h"
#include "control/run_counts.h"

struct ShardRecord {
    std::string config;               // the configuration file, as an absolute path
    std::vector<std::string> sets;    // the NAME=VALUE records read after it
    std::string noise;                // "sum12" or "normal"
    std::string config_hash;          // of the parameter store after the checks
    int32_t M = 0, NS = 0, JU = 0, seed = 0;
    int64_t first = 0, last = 0;      // the blocks counted
    RunCounts counts;
    long double seconds = 0.0L;
};

// FNV-1a (64 bits, in hexadecimal) of NS, JU, M, IX, V[1..20] and the
// six-byte forms of A[1..250], with the Gaussian form: two runs with the
// same hash draw and count the same.
std::string ConfigurationHash(const ParameterStore& P, const std::string& noise);

// Writes the record as JSON to a temporary name beside path, then renames
// it to path. False with a reason when that fails (nothing is left at path
// then, and no temporary file).
bool WriteShardFile(const std::string& path, const ShardRecord& r, std::string& error);

// Reads and checks one file: well-formed JSON of this kind, its checksum
// (a copy edited or cut short is refused), counts that fit the range and
// each other. False with a reason when it is not such a file.
bool ReadShardFile(const std::string& path, ShardRecord& r, std::string& error);

// Checks that the shards belong to one run and cover its blocks 1..M once
// each; then adds their counts. False with a reason otherwise.
bool CombineShards(const std::vector<ShardRecord>& shards, const std::vector<std::string>& names,
                   RunCounts& total, std::string& error);
