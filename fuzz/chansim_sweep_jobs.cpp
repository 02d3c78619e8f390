// Fuzz target: the job list of a chansim sweep folder. The input is the
// folder's sweep.json; its results/ holds two finished jobs, p0001-s0001
// (blocks 1..6 of 10) and p0002-s0001 (blocks 1..10 of 10), both of the
// configuration hash kHash below, so that a job list naming them reaches
// the reading and checking of their counts. The folder is collected as
// `chansim sweep --collect` collects it, and when that succeeds the table is
// made in both formats, with the stops of the arithmetic caught as the
// program would end on them.
// Promises: a refusal is one line that names the folder; a collected folder
// has a point for each value and an Eb/N0 for each Eb/N0 point, and the
// table either is made or ends with a documented status.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chansim_stops.h"
#include "engine/run_counts.h"
#include "app/shard_counts.h"
#include "app/sweep_jobs.h"
#include "app/sweep_table.h"
#include "fuzz_support.h"

namespace {

constexpr char kFolder[] = "jobs";
constexpr char kHash[] = "0123456789abcdef";

// One finished job's counts: blocks first..last of a run of 10, NS 4, JU 16.
void WriteResult(const char* id, int64_t first, int64_t last) {
    ShardRecord r;
    r.config = "/nonexistent/point.ini";
    r.noise = "sum12";
    r.config_hash = kHash;
    r.M = 10;
    r.NS = 4;
    r.JU = 16;
    r.seed = 1;
    r.first = first;
    r.last = last;
    r.counts.blocks = last - first + 1;
    r.counts.symbols = r.counts.blocks * r.NS;
    r.counts.symbol_errors = 3;
    r.counts.erasures = 1;
    r.counts.word_errors = 1;
    r.counts.refusals = 1;
    r.counts.bit_errors = 2;
    r.counts.bits = r.counts.blocks * 4;
    r.seconds = 0.5L;
    std::string error;
    OutputError write_error;
    if (!WriteShardFile(std::string(kFolder) + "/results/" + id + ".json", r, OutputRules{},
                        write_error)) {
        error = write_error.message;
        std::fprintf(stderr, "fuzz: %s\n", error.c_str());
        std::abort();
    }
}

void MakeFolder() {
    static bool made = false;
    if (made) return;
    made = true;
    mkdir(kFolder, 0755);
    mkdir((std::string(kFolder) + "/results").c_str(), 0755);
    WriteResult("p0001-s0001", 1, 6);
    WriteResult("p0002-s0001", 1, 10);
}

// The collection and its table, as `chansim sweep --collect` makes them.
bool CollectAndTabulate(CollectedSweep& collected, std::string& error, int& status) {
    if (!CollectJobFolder(kFolder, collected, error)) return false;
    status = chansim_fuzz::RunCaught([&collected] {
        try {
            (void)SweepCsvText(collected.plan, collected.points);
            (void)SweepJsonText(collected.configuration, collected.plan, collected.points);
        } catch (const EngineStop& e) {
            return e.stop;
        }
        return RunStop{};
    });
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp();
    MakeFolder();
    FuzzWriteFile("jobs/sweep.json", data, size);
    CollectedSweep collected;
    std::string error;
    int status = -1;
    if (!CollectAndTabulate(collected, error, status)) {
        FUZZ_CHECK(error.find(kFolder) != std::string::npos, error.size());
        FUZZ_CHECK(error.find('\n') == std::string::npos, error.find('\n'));
        return 0;
    }
    FUZZ_CHECK(collected.points.size() == collected.plan.values.size(), collected.points.size());
    if (collected.plan.ebn0)
        FUZZ_CHECK(collected.plan.ebn0_db.size() == collected.points.size(),
                   collected.plan.ebn0_db.size());
    FUZZ_CHECK(status == -1 || chansim_fuzz::Documented(status), status);
    return 0;
}
