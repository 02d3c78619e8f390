// Fuzz target: chansim's counts-file reader and the merge checks. The input
// is up to four counts files, one after the other with a line "%%" between
// them. Each is read as `chansim merge` reads it; one refused only for its
// checksum is signed again (written back from what was read) and read once
// more, so that the checks behind the checksum see edited numbers too. The
// files accepted are then combined as the merge combines them.
// Each is also read as the partial counts of a range.
// Promises: a refusal is one line; an accepted file's counts are
// non-negative and fit its block range and each other (checked here without
// overflow); an accepted merge has every file of one configuration, covers
// blocks 1..M exactly and its totals are the sums of the files' counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_counts.h"
#include "app/shard_counts.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kMostFiles = 4;
constexpr char kSeparator[] = "\n%%\n";

void CheckRefusal(const std::string& error) {
    FUZZ_CHECK(!error.empty(), 0);
    FUZZ_CHECK(error.find('\n') == std::string::npos, error.find('\n'));
}

// What an accepted file promises, in arithmetic that cannot overflow.
void CheckAccepted(const ShardRecord& r) {
    const RunCounts& c = r.counts;
    const int64_t fields[] = {c.blocks,      c.symbols,  c.symbol_errors, c.erasures,
                              c.word_errors, c.refusals, c.bit_errors,    c.bits};
    for (const int64_t v : fields) FUZZ_CHECK(v >= 0, v);
    FUZZ_CHECK(r.first >= 1 && r.first <= r.last && r.last <= r.M, r.first);
    FUZZ_CHECK(c.blocks == r.last - r.first + 1, c.blocks);
    FUZZ_CHECK(static_cast<__int128>(c.symbols) == static_cast<__int128>(c.blocks) * r.NS, c.symbols);
    FUZZ_CHECK(c.symbol_errors <= c.symbols && c.erasures <= c.symbols, c.symbol_errors);
    FUZZ_CHECK(static_cast<__int128>(c.word_errors) + c.refusals <= c.blocks, c.word_errors);
    FUZZ_CHECK(c.bit_errors <= c.bits, c.bit_errors);
}

// Reads the file as a rerun of its range reads partial counts: refused in
// one line, or counts that fit their range, which fits the run.
void ReadAsPartial(const std::string& name) {
    PartialShardRecord p;
    std::string error;
    if (!ReadPartialShardFile(name, p, error)) {
        CheckRefusal(error);
        return;
    }
    CheckAccepted(p.counted);
    FUZZ_CHECK(p.counted.last <= p.range_last && p.range_last <= p.counted.M, p.range_last);
    FUZZ_CHECK(p.stopped_by == "SIGTERM" || p.stopped_by == "Ctrl-C" ||
                   p.stopped_by == "checkpoint",
               p.stopped_by.size());
}

// Reads one file as the merge does; a file refused for its checksum alone
// is signed again and read once more. True when it is accepted.
bool ReadOne(const std::string& name, ShardRecord& r) {
    std::string error;
    if (ReadShardFile(name, r, error)) return true;
    CheckRefusal(error);
    if (error.find("checksum") == std::string::npos) return false;
    OutputError write_error;
    if (!WriteShardFile(name, r, OutputRules{}, write_error)) return false;
    error.clear();
    r = ShardRecord{};
    if (ReadShardFile(name, r, error)) return true;
    CheckRefusal(error);
    return false;
}

void Merge(const std::vector<ShardRecord>& shards, const std::vector<std::string>& names) {
    RunCounts total;
    std::string error;
    if (!CombineShards(shards, names, total, error)) {
        CheckRefusal(error);
        return;
    }
    __int128 blocks = 0, word_errors = 0, bits = 0;
    for (const ShardRecord& s : shards) {
        FUZZ_CHECK(s.config_hash == shards[0].config_hash && s.M == shards[0].M &&
                       s.NS == shards[0].NS && s.JU == shards[0].JU &&
                       s.seed == shards[0].seed && s.noise == shards[0].noise,
                   s.M);
        blocks += s.counts.blocks;
        word_errors += s.counts.word_errors;
        bits += s.counts.bits;
    }
    FUZZ_CHECK(total.blocks == shards[0].M && blocks == total.blocks, total.blocks);
    FUZZ_CHECK(word_errors == total.word_errors && bits == total.bits, total.word_errors);
    FUZZ_CHECK(total.word_errors + total.refusals <= total.blocks, total.word_errors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<ShardRecord> shards;
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t k = 0; k < kMostFiles && start <= input.size(); ++k) {
        size_t end = input.find(kSeparator, start);
        if (end == std::string::npos || k + 1 == kMostFiles) end = input.size();
        const std::string name = "counts-" + std::to_string(k + 1) + ".json";
        FuzzWriteFile(name.c_str(), data + start, end - start);
        ReadAsPartial(name);
        ShardRecord r;
        if (ReadOne(name, r)) {
            CheckAccepted(r);
            shards.push_back(r);
            names.push_back(name);
        }
        start = end + sizeof kSeparator - 1;
    }
    if (!shards.empty()) Merge(shards, names);
    return 0;
}
