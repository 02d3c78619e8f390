// Job folders of a sweep. No name that the user gives (the folder, its
// parents, the configuration, the program's own path) is ever part of a
// generated script's text: the drivers find the folder from their own
// place, the program's path is read from a file of the folder, and the job
// ids and file names that the folder itself makes hold only letters,
// digits, "-" and ".". The job list sweep.json carries a checksum, and
// everything in it is checked before it is used, as a counts file is.
#include "app/sweep_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/link.h"
#include "engine/record_values.h"
#include "base/input_file.h"
#include "base/output_file.h"
#include "engine/counts.h"
#include "app/shard_counts.h"
#include "app/sweep_table.h"
#include "base/model_table.h"

namespace {

using Json = nlohmann::ordered_json;

bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode,
                         std::string& error) {
    OutputRules rules;
    rules.mode = mode;
    OutputError failed;
    if (WriteOutputFile(path, bytes, rules, failed)) return true;
    error = failed.message;
    return false;
}

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

std::string AbsolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

std::string PointName(size_t i) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04zu", i + 1);
    return name;
}

std::string JobId(size_t point, int shard) {
    char name[48];
    std::snprintf(name, sizeof name, "p%04zu-s%04d", point + 1, shard + 1);
    return name;
}

// Every driver finds the folder from its own path ($0), so that the
// folder's name, whatever bytes it holds, is only ever the value of a shell
// variable: it is never part of a script's text, of GNU parallel's command
// template (which expands {}, {= perl =} and the like) or of an #SBATCH
// line. The command substitution ends with "." so that a name that ends in
// line breaks keeps them; a relative $0 gets "./" so that a name starting
// with "-" is not an option of cd, and "#!/bin/sh -" ends the options of
// the shell before the script's path, which the kernel puts after it.
#define CHANSIM_FOLDER_OF_SCRIPT \
    "case $0 in */*) here=${0%/*} ;; *) here=. ;; esac\n" \
    "case $here in '') here=/ ;; /*) ;; *) here=./$here ;; esac\n" \
    "dir=$(CDPATH= cd -- \"$here\" && pwd && echo .)\n" \
    "dir=${dir%?.}\n"

const char kRunJob[] = "#!/bin/sh -\n"
R"SH(# Runs job N of this folder (line N of jobs.txt) unless its counts are there.
# CHANSIM names the program when it lives elsewhere on this host (else the
# file "program" of this folder does); CHANSIM_THREADS is the number of
# threads the job runs on (default @THREADS@; the Slurm script sets it to the
# CPUs of its task).
set -eu
)SH" CHANSIM_FOLDER_OF_SCRIPT R"SH(threads=${CHANSIM_THREADS:-@THREADS@}
case $threads in ''|*[!0-9]*|0*) echo "run-job.sh: CHANSIM_THREADS is not a number of threads from 1" >&2; exit 2;; esac
case "${1:-}" in ''|*[!0-9]*) echo "run-job.sh: give a job number (a line of jobs.txt)" >&2; exit 2;; esac
line=$(sed -n "${1}p" "$dir/jobs.txt")
[ -n "$line" ] || { echo "run-job.sh: no job $1 in $dir/jobs.txt" >&2; exit 2; }
n=$1
set -f
set -- $line
# Only the names this folder makes: the id and the point file are used in paths.
case "$#:${1:-}:${2:-}:${3:-}" in
  *[!A-Za-z0-9.:-]*) echo "run-job.sh: line $n of $dir/jobs.txt is not a job" >&2; exit 2;;
  3:p*-s*:p*.ini:*[0-9]:[0-9]*) ;;
  *) echo "run-job.sh: line $n of $dir/jobs.txt is not a job" >&2; exit 2;;
esac
id=$1 point=$2 range=$3
[ -f "$dir/results/$id.json" ] && exit 0
chansim=${CHANSIM:-}
if [ -z "$chansim" ]; then
  chansim=$(cat -- "$dir/program" && echo .)
  chansim=${chansim%.}
fi
status=0
"$chansim" "$dir/points/$point" --blocks "$range" --counts "$dir/results/$id.json" \
  --threads "$threads"@OPTIONS@ \
  >"$dir/logs/$id.out" 2>"$dir/logs/$id.err" || status=$?
[ "$status" -eq 0 ] || echo "run-job.sh: job $id failed (status $status), see $dir/logs/$id.err" >&2
exit "$status"
)SH";

// The folder reaches the jobs in the environment (--env carries it to other
// hosts too, and the threads a job runs on): parallel's command template is
// a fixed text.
const char kRunParallel[] = "#!/bin/sh -\n"
R"SH(# Runs every job of this folder that has not finished, with GNU parallel.
# Options are passed to parallel, e.g. -j 8, or --sshlogin HOST (the folder
# and the program must then be at the same paths on every host).
set -eu
)SH" CHANSIM_FOLDER_OF_SCRIPT R"SH(jobs=$(wc -l < "$dir/jobs.txt")
CHANSIM_JOB_DIR=$dir
export CHANSIM_JOB_DIR
seq 1 "$jobs" | parallel --will-cite --env CHANSIM_JOB_DIR --env CHANSIM_THREADS -q "$@" \
  sh -c 'exec "$CHANSIM_JOB_DIR/run-job.sh" "$1"' run-job.sh {}
)SH";

// Slurm runs a copy of the script, so $0 does not lead back to the folder:
// its absolute path is written as octal escapes of its bytes, which printf
// turns back into the bytes and which no shell, Slurm or parallel reads as
// anything but digits.
const char kSlurmArray[] = R"SH(#!/bin/sh
#SBATCH --job-name=chansim-sweep
#SBATCH --array=1-@JOBS@
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=@THREADS@
@TIME@#SBATCH --open-mode=append
# One array task per line of jobs.txt; a task whose counts exist ends at once.
# Each job runs on the CPUs of its task: sbatch --cpus-per-task N (or
# submit-slurm.sh with CHANSIM_THREADS=N) gives it N threads; sbatch --time
# or SBATCH_TIMELIMIT sets its time limit. Slurm's own log of a task
# (slurm-JOB_TASK.out) goes into the folder it is submitted from:
# submit-slurm.sh submits from logs/ of this folder.
set -eu
dir=$(printf '@DIR@' && echo .)
dir=${dir%.}
CHANSIM_THREADS=${SLURM_CPUS_PER_TASK:-@THREADS@}
export CHANSIM_THREADS
exec "$dir/run-job.sh" "$SLURM_ARRAY_TASK_ID"
)SH";

// Submits the Slurm script from the folder's logs/, so that Slurm writes
// each task's log there; further options go to sbatch.
const char kSubmitSlurm[] = "#!/bin/sh -\n"
R"SH(# Submits slurm-array.sbatch of this folder from its logs/ folder, so that
# Slurm's log of each task is logs/slurm-JOB_TASK.out. Options go to sbatch
# (e.g. --time=2:00:00, --partition=P); CHANSIM_THREADS=N asks N CPUs per
# task (--cpus-per-task), which is the threads each job runs on.
set -eu
)SH" CHANSIM_FOLDER_OF_SCRIPT R"SH(case ${CHANSIM_THREADS:-1} in ''|*[!0-9]*|0*) echo "submit-slurm.sh: CHANSIM_THREADS is not a number of threads from 1" >&2; exit 2;; esac
cd -- "$dir/logs"
if [ -n "${CHANSIM_THREADS:-}" ]; then
  exec sbatch --cpus-per-task="$CHANSIM_THREADS" "$@" ../slurm-array.sbatch
fi
exec sbatch "$@" ../slurm-array.sbatch
)SH";

#undef CHANSIM_FOLDER_OF_SCRIPT

// Every byte as a three-digit octal escape of printf's format.
std::string OctalEscapes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char e[5];
        std::snprintf(e, sizeof e, "\\%03o", static_cast<unsigned>(c));
        out += e;
    }
    return out;
}

std::string Replace(std::string text, const std::string& mark, const std::string& by) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

constexpr const char kJobListFormat[] = "chansim sweep jobs 2";
// The job list before it carried a checksum.
constexpr const char kOldJobListFormat[] = "chansim sweep jobs 1";

// FNV-1a, 64 bits, over the text: the counts files' checksum, which
// catches a list edited or cut short (not a forged one: everything in the
// list is checked again when it is read).
std::string Fnv1a64(const std::string& text) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::string JobListText(const Json& doc) {
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Of the list without its "checksum" member, as written.
std::string JobListChecksum(Json doc) {
    doc.erase("checksum");
    return Fnv1a64(JobListText(doc));
}

struct JobEntry {
    std::string id;
    int64_t from = 0, to = 0;
    int32_t M = 0;
    std::string config_hash;
};

// A job list whose every field has been checked.
struct JobList {
    SweepPlan plan;
    Json configuration;
    std::vector<SweepPoint> points;
    std::vector<std::string> point_files;       // inside the folder, one per point
    std::vector<std::vector<JobEntry>> jobs;    // the jobs of each point, shard by shard
};

// The member `key` of `j` as an integer within [low, high] of the range; false with
// "NAME ... " reasons otherwise (a number with a fraction, a text, a value
// out of range; nlohmann keeps the big ones as unsigned or float).
struct WholeRange {
    int64_t low = 0;
    int64_t high = 0;
};
bool IntegerIn(const Json& j, const char* key, WholeRange range, int64_t& value,
               std::string& error) {
    const int64_t low = range.low;
    const int64_t high = range.high;
    const auto it = j.find(key);
    bool ok = it != j.end();
    if (ok && it->is_number_unsigned()) {
        ok = it->get<uint64_t>() <= static_cast<uint64_t>(high);
        if (ok) value = static_cast<int64_t>(it->get<uint64_t>());
    } else if (ok && it->is_number_integer()) {
        value = it->get<int64_t>();
    } else {
        ok = false;
    }
    if (ok) ok = value >= low && value <= high;
    if (!ok)
        error = std::string(key) + " " + (it == j.end() ? std::string("is missing") : it->dump()) +
                " is not a whole number from " + std::to_string(low) + " to " +
                std::to_string(high);
    return ok;
}

bool TextOf(const Json& j, const char* key, std::string& value, std::string& error) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
        error = std::string(key) + " is not a text";
        return false;
    }
    value = it->get<std::string>();
    return true;
}

bool FlagOf(const Json& j, const char* key, bool& value, std::string& error) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_boolean()) {
        error = std::string(key) + " is not true or false";
        return false;
    }
    value = it->get<bool>();
    return true;
}

bool PositiveOf(const Json& j, const char* key, long double high, long double& value,
                std::string& error) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number() || !(it->get<double>() > 0.0) ||
        !(it->get<double>() <= high)) {
        error = std::string(key) + " " + (it == j.end() ? std::string("is missing") : it->dump()) +
                " is not a number above 0 and at most " + SweepValueText(high);
        return false;
    }
    value = it->get<double>();
    return true;
}

bool IsHash(const std::string& text) {
    if (text.size() != 16) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A field found wrong: the reason after where it is.
bool Damaged(const std::string& where, std::string& error) {
    error = "is damaged: " + where + ": " + error;
    return false;
}

// The document of sweep.json: a job list of this format, exactly as this
// program writes it, with its checksum.
bool ReadListDocument(const std::string& text, Json& doc, std::string& error) {
    doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("format") ||
        !doc["format"].is_string()) {
        error = "is not a job description of this program";
        return false;
    }
    const std::string format = doc["format"].get<std::string>();
    if (format == kOldJobListFormat) {
        error = "was written by an older chansim, without a checksum; write the jobs again "
                "with chansim sweep --jobs and rerun them";
        return false;
    }
    if (format != kJobListFormat) {
        error = "is not a job description of this program";
        return false;
    }
    if (JobListText(doc) != text || !doc.contains("checksum") || !doc["checksum"].is_string()) {
        error = "is damaged: it is not as chansim writes it";
        return false;
    }
    if (doc["checksum"].get<std::string>() != JobListChecksum(doc)) {
        error = "is damaged: its checksum does not match (the file was changed)";
        return false;
    }
    if (!doc.contains("configuration") || !doc["configuration"].is_object()) {
        error = "no configuration";
        return Damaged("configuration", error);
    }
    if (!doc.contains("plan") || !doc["plan"].is_object()) {
        error = "no plan";
        return Damaged("plan", error);
    }
    return true;
}

// What the table shows of the configuration: within what a run takes.
bool ReadListConfiguration(const Json& c, SweepPlan& plan, std::string& error) {
    int64_t n = 0;
    if (!TextOf(c, "config", plan.config_path, error) || !IntegerIn(c, "NS", {1, 20}, n, error) ||
        !IntegerIn(c, "JU", {1, 1024}, n, error) ||
        !IntegerIn(c, "M", {INT32_MIN, INT32_MAX}, n, error) ||
        !IntegerIn(c, "seed", {INT32_MIN, INT32_MAX}, n, error))
        return Damaged("configuration", error);
    plan.configured_M = c["M"].get<int64_t>();  // checked above: the rows report it
    for (int v : {1, 2, 3, 4, 6, 7, 8, 9, 10}) {
        const std::string name = "V[" + std::to_string(v) + "]";
        if (!IntegerIn(c, name.c_str(), {INT32_MIN, INT32_MAX}, n, error))
            return Damaged("configuration", error);
    }
    return true;
}

// The plan: a parameter a sweep can vary, its Eb/N0 meaning, the noise,
// the block limit and the shards of each point.
bool ReadListPlan(const Json& p, SweepPlan& plan, int64_t& shards, std::string& error) {
    std::string reason;
    if (!TextOf(p, "param", plan.param, error)) return Damaged("plan", error);
    if (!IsSweepableName(plan.param, reason)) {
        error = reason;
        return Damaged("plan", error);
    }
    if (!FlagOf(p, "ebn0", plan.ebn0, error) ||
        !FlagOf(p, "meaning_known", plan.meaning_known, error) ||
        !FlagOf(p, "antipodal_uncoded", plan.meaning.antipodal_uncoded, error) ||
        !FlagOf(p, "symbol_source", plan.symbol_source, error) ||
        !TextOf(p, "noise", plan.noise, error))
        return Damaged("plan", error);
    if (plan.noise != "sum12" && plan.noise != "normal") {
        error = "noise \"" + plan.noise + "\" is not sum12 or normal";
        return Damaged("plan", error);
    }
    if (plan.ebn0 && (plan.param != "A[151]" || !plan.meaning_known)) {
        error = "an Eb/N0 sweep varies A[151] of a link whose Eb/N0 is known";
        return Damaged("plan", error);
    }
    if (plan.meaning_known) {
        // A code rate is log2(JU)/NS of at most 16 words, or 1.
        if (!PositiveOf(p, "code_rate", 4.0L, plan.meaning.code_rate, error) ||
            !PositiveOf(p, "symbol_energy", 1e300L, plan.meaning.symbol_energy, error))
            return Damaged("plan", error);
    }
    if (!IntegerIn(p, "max_blocks", {0, INT32_MAX}, plan.rules.max_blocks, error) ||
        !IntegerIn(p, "shards", {1, 100000}, shards, error))
        return Damaged("plan", error);
    return true;
}

// The arrays of points and jobs of a list, and the shards of each point.
struct ListArrays {
    const Json& points;
    const Json& jobs;
    int64_t shards = 0;
};

// A job's place in the list: its point, its shard, and the point's shards.
struct JobPlace {
    size_t point = 0;
    int64_t shard = 0;
    int64_t shards = 0;
};

// The value of a point (for an Eb/N0 sweep the noise deviation of its
// Eb/N0, as the sweep made it), added to the plan.
bool ReadPointValue(const Json& point, SweepPlan& plan, SweepPoint& sp, std::string& error) {
    std::string reason;
    if (!TextOf(point, "value", sp.value, error)) return false;
    ParameterStore scratch{};
    if (!StoreSweepValue(scratch, plan.param, sp.value, reason)) {
        error = reason;
        return false;
    }
    sp.has_ebn0 = plan.ebn0;
    if (plan.ebn0) {
        const auto it = point.find("ebn0_db");
        if (it == point.end() || !it->is_number()) {
            error = "ebn0_db is not a number";
            return false;
        }
        sp.ebn0_db = it->get<double>();
        if (!CheckEbN0(plan.meaning, sp.ebn0_db, reason)) {
            error = reason;
            return false;
        }
        // The value is the deviation of that Eb/N0, as the sweep made it:
        // its 15 digits from the Eb/N0, code rate and signal energy it had
        // in extended precision, which the list keeps as doubles. That
        // moves the deviation by at most ln(10)/20 |Eb/N0| 2^-53 of itself
        // (Eb/N0) and 2^-54 twice (the rate and the energy, under the
        // root), enough to change its last digit now and then, so the text
        // is held to the deviation as a number: within half a unit of its
        // 15th digit and that share.
        const long double sigma = NoiseDeviationForEbN0(plan.meaning, sp.ebn0_db);
        const std::string made = SweepValueText(sigma);
        char* end = nullptr;
        const long double written = std::strtold(sp.value.c_str(), &end);
        const long double larger = std::fmax(std::fabs(written), sigma);
        const long double half_unit = 0.5L * std::pow(10.0L, std::floor(std::log10(larger)) - 14.0L);
        const long double share = sigma * (0.12L * std::fabs(sp.ebn0_db) * 0x1p-53L + 0x1p-52L);
        if (end == sp.value.c_str() || *end != '\0' ||
            !(std::fabs(written - sigma) <= half_unit + share)) {
            error = "value " + sp.value + " is not the noise deviation " + made +
                    " of its Eb/N0";
            return false;
        }
        plan.ebn0_db.push_back(sp.ebn0_db);
    }
    plan.values.push_back(sp.value);
    return true;
}

// The point file and the job names of point i, as the folder names them.
bool ReadPointFiles(const Json& point, size_t i, int64_t shards, std::string& point_file,
                    std::string& error) {
    point_file = "points/" + PointName(i) + ".ini";
    std::string config;
    if (!TextOf(point, "config", config, error)) return false;
    if (config != point_file) {
        error = "its configuration \"" + config + "\" is not " + point_file;
        return false;
    }
    Json expected_ids = Json::array();
    for (int64_t s = 0; s < shards; ++s) expected_ids.push_back(JobId(i, static_cast<int>(s)));
    if (!point.contains("jobs") || point["jobs"] != expected_ids) {
        error = "its jobs are not " + expected_ids.dump();
        return false;
    }
    return true;
}

// The fields of one job: its name in its place, its point, M, block range
// and configuration hash, each of its kind.
bool ReadJobEntry(const Json& job, const JobPlace& at, JobEntry& e, std::string& error) {
    const std::string id = JobId(at.point, static_cast<int>(at.shard));
    int64_t point = 0, M = 0;
    if (!job.is_object() || !TextOf(job, "id", e.id, error)) return false;
    if (e.id != id) {
        error = "the job in its place is \"" + e.id + "\"";
        return false;
    }
    const int64_t i = static_cast<int64_t>(at.point);
    if (!IntegerIn(job, "point", {i, i}, point, error) ||
        !IntegerIn(job, "M", {std::max<int64_t>(at.shards, 1), INT32_MAX}, M, error) ||
        !IntegerIn(job, "from", {1, INT32_MAX}, e.from, error) ||
        !IntegerIn(job, "to", {1, INT32_MAX}, e.to, error) ||
        !TextOf(job, "config_hash", e.config_hash, error))
        return false;
    e.M = static_cast<int32_t>(M);
    if (!IsHash(e.config_hash)) {
        error = "config_hash \"" + e.config_hash + "\" is not 16 hexadecimal digits";
        return false;
    }
    return true;
}

// A job against its point: M as the plan's block limit, the same M and
// configuration as the point's other jobs, the block range of its shard.
bool JobFitsPoint(const JobEntry& e, const JobPlace& at, const std::vector<JobEntry>& entries,
                  const SweepPlan& plan, std::string& error) {
    const int64_t M = e.M;
    if (plan.rules.max_blocks > 0 && M != plan.rules.max_blocks) {
        error = "M " + std::to_string(M) + " is not the sweep's max_blocks " +
                std::to_string(plan.rules.max_blocks);
        return false;
    }
    if (!entries.empty() &&
        (e.M != entries.front().M || e.config_hash != entries.front().config_hash)) {
        error = "its M or configuration differs from the point's other jobs";
        return false;
    }
    // The shard's range as the folder cuts it (M <= 2^31 and at most
    // 100000 shards: the products fit easily).
    const int64_t from = M * at.shard / at.shards + 1;
    const int64_t to = M * (at.shard + 1) / at.shards;
    if (e.from != from || e.to != to) {
        error = "blocks " + std::to_string(e.from) + ".." + std::to_string(e.to) +
                " are not its shard " + std::to_string(from) + ".." + std::to_string(to) +
                " of " + std::to_string(M);
        return false;
    }
    return true;
}

// Point i of the list with its jobs, added to the list.
bool ReadListPoint(const ListArrays& arrays, size_t i, JobList& list, std::string& error) {
    const std::string where = "point " + std::to_string(i + 1);
    const Json& point = arrays.points[i];
    if (!point.is_object()) {
        error = "not an object";
        return Damaged(where, error);
    }
    SweepPoint sp;
    if (!ReadPointValue(point, list.plan, sp, error)) return Damaged(where, error);
    std::string point_file;
    if (!ReadPointFiles(point, i, arrays.shards, point_file, error)) return Damaged(where, error);
    sp.stopped_by = StopReason::kBlocks;
    std::vector<JobEntry> entries;
    for (int64_t s = 0; s < arrays.shards; ++s) {
        const JobPlace at{i, s, arrays.shards};
        const Json& job = arrays.jobs[i * static_cast<size_t>(arrays.shards) + static_cast<size_t>(s)];
        const std::string job_where = "job " + JobId(i, static_cast<int>(s));
        JobEntry e;
        if (!ReadJobEntry(job, at, e, error) || !JobFitsPoint(e, at, entries, list.plan, error))
            return Damaged(job_where, error);
        entries.push_back(e);
    }
    list.points.push_back(sp);
    list.point_files.push_back(point_file);
    list.jobs.push_back(entries);
    return true;
}

// Reads the text of sweep.json into a list whose every field is checked:
// the list exactly as this program writes it (so duplicated members,
// fractions and edits without a new checksum are refused), its checksum,
// values a sweep can have, and the points and jobs that the plan makes,
// each once, in order, with the block ranges of its shards. false with a
// reason that follows the file's name.
bool ReadJobList(const std::string& text, JobList& list, std::string& error) {
    Json doc;
    if (!ReadListDocument(text, doc, error)) return false;
    const Json& c = doc["configuration"];
    const Json& p = doc["plan"];
    int64_t shards = 0;
    if (!ReadListConfiguration(c, list.plan, error) || !ReadListPlan(p, list.plan, shards, error))
        return false;
    list.configuration = c;
    if (!doc.contains("points") || !doc["points"].is_array() || doc["points"].empty() ||
        doc["points"].size() > static_cast<size_t>(kMaxSweepPoints)) {
        error = "not a list of 1 to " + std::to_string(kMaxSweepPoints) + " points";
        return Damaged("points", error);
    }
    const Json& points = doc["points"];
    if (!doc.contains("jobs") || !doc["jobs"].is_array() ||
        doc["jobs"].size() != points.size() * static_cast<size_t>(shards)) {
        error = "not " + std::to_string(points.size()) + " points of " + std::to_string(shards) +
                " shards each";
        return Damaged("jobs", error);
    }
    const ListArrays arrays{points, doc["jobs"], shards};
    for (size_t i = 0; i < points.size(); ++i)
        if (!ReadListPoint(arrays, i, list, error)) return false;
    return true;
}

// A stop as the words of its stop line: "file not open: No such file or
// directory (status 103)".
std::string StopText(const RunStop& stop) {
    std::string words = stop.cause.empty() ? PlainStopReason(stop.status) : stop.cause;
    if (!stop.detail.empty()) words += ": " + stop.detail;
    return words + " (status " + std::to_string(stop.status) + ")";
}

// The store of a point as its jobs have it: the point file read and
// checked as a run does, its M that of the jobs, its hash theirs.
bool ReadPointStore(const std::string& path, const std::string& noise, const JobEntry& job,
                    ParameterStore& P, std::string& error) {
    char reason[kInputReasonSize];
    bool missing = false;
    const int fd = OpenInputFile(path.c_str(), reason, missing);
    if (fd < 0) {
        error = "\"" + path + "\": " + (missing ? std::string("missing") : std::string(reason));
        return false;
    }
    close(fd);
    // The records first, so that a point file edited into one the reader
    // refuses gives this one line rather than the reader's report and stop.
    const FileRecords records = CheckFileRecords(path);
    if (!records.opened) {
        error = "\"" + path + "\": " + records.error;
        return false;
    }
    if (records.ends_inside) {
        error = "\"" + path + "\" ends inside a record";
        return false;
    }
    if (!records.refused.empty()) {
        error = "\"" + path + "\": the record " + records.refused +
                " is not one a run reads; it is not the point file chansim wrote";
        return false;
    }
    P = ParameterStore{};
    LinkSource source;
    source.path = path;
    source.warn_near_names = false;
    ConsoleText screen;  // the error line below says what the reading would show
    const RunStop stop = ReadLink(source, P, screen);
    if (stop) {
        error = "\"" + path + "\" cannot be read: " + StopText(stop);
        return false;
    }
    if (!AcceptCodeDimensions(P)) {
        error = "\"" + path + "\": NS = " + std::to_string(P.NS) +
                ", JU = " + std::to_string(P.JU) +
                " make no code of type V[2] = " + std::to_string(P.V[selector::kCode]);
        return false;
    }
    if (P.M != job.M || ConfigurationHash(P, noise) != job.config_hash) {
        error = "\"" + path + "\" is not the configuration of its jobs in sweep.json";
        return false;
    }
    return true;
}

// A job of a point: the job, the point's store as its point file gives it,
// the noise form of the sweep.
struct PointJob {
    const JobEntry& job;
    const ParameterStore& P;
    const std::string& noise;
};

// The counts file of one job, checked as a counts file and then against
// the job: its configuration (the point's store P and noise form) and its
// block range.
bool ReadShard(const std::string& path, const PointJob& point, ShardRecord& shard,
               std::string& error) {
    const JobEntry& job = point.job;
    const ParameterStore& P = point.P;
    const std::string& noise = point.noise;
    if (!ReadShardFile(path, shard, error)) {
        if (error.find(path) == std::string::npos) error = "\"" + path + "\": " + error;
        return false;
    }
    if (shard.config_hash != job.config_hash || shard.M != job.M || shard.NS != P.NS ||
        shard.JU != P.JU || shard.seed != P.IX || shard.noise != noise) {
        error = "\"" + path + "\" comes from another configuration than its job";
        return false;
    }
    if (shard.first != job.from || shard.last != job.to) {
        error = "\"" + path + "\" covers blocks " + std::to_string(shard.first) + ".." +
                std::to_string(shard.last) + ", not the job's " + std::to_string(job.from) +
                ".." + std::to_string(job.to);
        return false;
    }
    return true;
}

}  // namespace

namespace {

// A file of a job folder, made in memory before the folder exists.
struct OutputFile {
    std::string name;  // inside the folder
    std::string bytes;
    mode_t mode;
};

// What a job folder is made from.
struct FolderPlan {
    const ParameterStore& base;     // the configuration as read
    const ParameterStore& checked;  // the same after the code-dimension checks
    const SweepPlan& plan;
    const JobFolderRequest& request;
};

// The folder's files as they are made, with the job list's points and jobs.
struct FolderFiles {
    std::vector<OutputFile> files;
    Json jobs = Json::array();
    std::string jobs_text;  // jobs.txt: a line per job
    Json points = Json::array();
};

// The jobs of point i (its store P): their entries in the list and their
// lines of jobs.txt; the point's list of job names.
Json AddPointJobs(const FolderPlan& f, size_t i, const ParameterStore& P,
                  const std::string& point_file, FolderFiles& out) {
    const int shards = f.request.shards;
    Json shard_ids = Json::array();
    const std::string hash = ConfigurationHash(P, f.plan.noise);
    for (int s = 0; s < shards; ++s) {
        const int64_t from = static_cast<int64_t>(P.M) * s / shards + 1;
        const int64_t to = static_cast<int64_t>(P.M) * (s + 1) / shards;
        Json job;
        job["id"] = JobId(i, s);
        job["point"] = static_cast<int64_t>(i);
        job["from"] = from;
        job["to"] = to;
        job["M"] = P.M;
        job["config_hash"] = hash;
        out.jobs.push_back(job);
        shard_ids.push_back(JobId(i, s));
        out.jobs_text += JobId(i, s) + " " + point_file + " " + std::to_string(from) + ":" +
                         std::to_string(to) + "\n";
    }
    return shard_ids;
}

// Point i: its point file (the original bytes, then the point's records:
// a later record wins), its entry in the list and its jobs. False when the
// point cannot be a job.
bool AddPoint(const FolderPlan& f, size_t i, FolderFiles& out, std::string& error) {
    const SweepPlan& plan = f.plan;
    const JobFolderRequest& request = f.request;
    ParameterStore P;
    if (!PreparePoint(f.base, plan, static_cast<int>(i), P, error)) return false;
    if (request.shards > P.M) {
        error = "--shards " + std::to_string(request.shards) + " is more than the " +
                std::to_string(P.M) + " blocks of a point";
        return false;
    }
    const std::string point_file = PointName(i) + ".ini";
    std::string config = request.config_bytes + "\r\n";
    // A record given by an entry's name goes into the file in its array form:
    // the file knows no names.
    for (const std::string& record : request.extra_records)
        config += "@" + ArrayFormOfAssignment(record) + ";\r\n";
    config += "@" + plan.param + "=" + plan.values[i] + ";\r\n@M=" + std::to_string(P.M) +
              ";\r\n";
    out.files.push_back({"points/" + point_file, config, 0644});
    Json point;
    point["value"] = plan.values[i];
    if (plan.ebn0) point["ebn0_db"] = plan.ebn0_db[i];
    point["config"] = "points/" + point_file;
    point["jobs"] = AddPointJobs(f, i, P, point_file, out);
    out.points.push_back(point);
    return true;
}

// The Slurm array script of the folder at `absolute`: only numbers and
// checked fixed forms go into its text.
std::string SlurmArrayScript(const JobFolderRequest& request, size_t jobs,
                             const std::string& absolute) {
    return Replace(Replace(Replace(Replace(kSlurmArray, "@JOBS@", std::to_string(jobs)),
                                   "@THREADS@", std::to_string(request.threads)),
                           "@TIME@",
                           request.time.empty() ? std::string()
                                                : "#SBATCH --time=" + request.time + "\n"),
                   "@DIR@", OctalEscapes(absolute));
}

// The text of sweep.json: the configuration, the plan, the points and jobs,
// and the checksum of them all.
std::string JobListDocumentText(const FolderPlan& f, const FolderFiles& made) {
    const SweepPlan& plan = f.plan;
    Json doc;
    doc["format"] = kJobListFormat;
    doc["configuration"] = SweepConfiguration(f.checked, plan);
    Json p;
    p["param"] = plan.param;
    p["ebn0"] = plan.ebn0;
    p["meaning_known"] = plan.meaning_known;
    p["code_rate"] = plan.meaning.code_rate;
    p["symbol_energy"] = plan.meaning.symbol_energy;
    p["antipodal_uncoded"] = plan.meaning.antipodal_uncoded;
    p["symbol_source"] = plan.symbol_source;
    p["noise"] = plan.noise;
    p["max_blocks"] = plan.rules.max_blocks;
    p["shards"] = f.request.shards;
    doc["plan"] = p;
    doc["points"] = made.points;
    doc["jobs"] = made.jobs;
    doc["checksum"] = JobListChecksum(doc);
    return JobListText(doc);
}

// The subfolders and files into the new folder `dir`; on a failure what
// was written is removed (the folder is new and ours).
bool WriteFolderFiles(const std::string& dir, const std::vector<OutputFile>& files,
                      std::string& error) {
    const char* const subfolders[] = {"points", "results", "logs"};
    std::vector<std::string> written;
    auto remove_written = [&] {
        for (const std::string& f : written) unlink((dir + "/" + f).c_str());
        for (const char* sub : subfolders) rmdir((dir + "/" + sub).c_str());
        rmdir(dir.c_str());
    };
    for (const char* sub : subfolders) {
        if (mkdir((dir + "/" + sub).c_str(), 0755) != 0) {
            error = "cannot make \"" + dir + "/" + sub + "\": " + std::strerror(errno);
            remove_written();
            return false;
        }
    }
    for (const OutputFile& f : files) {
        if (!WriteFileAtomically(dir + "/" + f.name, f.bytes, f.mode, error)) {
            remove_written();
            return false;
        }
        written.push_back(f.name);
    }
    return true;
}

}  // namespace

bool WriteJobFolder(const ParameterStore& base, const ParameterStore& checked,
                    const SweepPlan& plan, const JobFolderRequest& request, std::string& error) {
    const std::string& dir = request.dir;
    const FolderPlan f{base, checked, plan, request};
    // Every point is prepared and every file made in memory first, so that
    // a point that cannot be a job stops before the folder exists.
    FolderFiles made;
    for (size_t i = 0; i < plan.values.size(); ++i)
        if (!AddPoint(f, i, made, error)) return false;
    std::vector<OutputFile>& files = made.files;
    files.push_back({"jobs.txt", made.jobs_text, 0644});
    files.push_back({"program", request.chansim, 0644});
    // Only numbers and checked fixed forms go into the scripts' texts.
    const std::string threads = std::to_string(request.threads);
    if (request.threads < 1 || (!request.time.empty() && !IsSlurmTime(request.time))) {
        error = "the threads or the time limit of the jobs is not a number or a Slurm time";
        return false;
    }
    files.push_back({"run-job.sh",
                     Replace(Replace(kRunJob, "@OPTIONS@",
                                     plan.noise == "normal" ? " --noise normal" : ""),
                             "@THREADS@", threads),
                     0755});
    files.push_back({"run-parallel.sh", kRunParallel, 0755});
    files.push_back({"submit-slurm.sh", kSubmitSlurm, 0755});
    if (mkdir(dir.c_str(), 0755) != 0) {
        error = errno == EEXIST ? "job folder \"" + dir + "\" exists already; give a new folder"
                                : "cannot make the job folder \"" + dir + "\": " +
                                      std::strerror(errno);
        return false;
    }
    files.push_back(
        {"slurm-array.sbatch", SlurmArrayScript(request, made.jobs.size(), AbsolutePath(dir)), 0755});
    // Last, so that a folder without it is plainly not finished.
    files.push_back({"sweep.json", JobListDocumentText(f, made), 0644});
    return WriteFolderFiles(dir, files, error);
}

bool IsSlurmTime(const std::string& text) {
    // At most four fields of 1 to 9 digits: [DAYS-]A[:B[:C]], where a day
    // count takes hours after it (so at most DAYS-H:M:S).
    if (text.empty() || text.size() > 40) return false;
    size_t at = 0;
    const size_t dash = text.find('-');
    if (dash != std::string::npos) at = dash + 1;
    auto digits = [](const std::string& part) {
        return !part.empty() && part.size() <= 9 &&
               part.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash != std::string::npos && !digits(text.substr(0, dash))) return false;
    int fields = 0;
    for (size_t from = at;; ++fields) {
        const size_t colon = text.find(':', from);
        if (!digits(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from)))
            return false;
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    return fields <= 2;
}

bool CollectJobFolder(const std::string& dir, CollectedSweep& out, std::string& error) {
    const std::string list_path = dir + "/sweep.json";
    std::string text;
    if (!ReadText(list_path, text)) {
        error = "\"" + dir + "\" is not a job folder (no sweep.json)";
        return false;
    }
    JobList list;
    if (!ReadJobList(text, list, error)) {
        error = "\"" + list_path + "\" " + error;
        return false;
    }
    out.plan = list.plan;
    out.configuration = list.configuration;
    out.points = list.points;
    out.missing.clear();
    for (size_t i = 0; i < out.points.size(); ++i) {
        SweepPoint& sp = out.points[i];
        const std::vector<JobEntry>& jobs = list.jobs[i];
        // The point's configuration as its jobs read it: the folder's own
        // point file, read and checked as a run reads it, must be the one
        // the job list names (as merge checks a configuration file).
        const std::string config = dir + "/" + list.point_files[i];
        if (!ReadPointStore(config, out.plan.noise, jobs.front(), sp.store, error)) return false;
        std::vector<ShardRecord> shards;
        std::vector<std::string> names;
        for (const JobEntry& job : jobs) {
            const std::string path = dir + "/results/" + job.id + ".json";
            struct stat info;
            if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
                out.missing.push_back(job.id);
                sp.complete = false;
                continue;
            }
            ShardRecord shard;
            if (!ReadShard(path, PointJob{job, sp.store, out.plan.noise}, shard, error)) return false;
            sp.seconds += shard.seconds;
            shards.push_back(shard);
            names.push_back(path);
        }
        if (sp.complete) {
            // The same check of a whole run as merge makes.
            RunCounts total;
            if (!CombineShards(shards, names, total, error)) {
                error = "point " + std::to_string(i + 1) + ": " + error;
                return false;
            }
            sp.counts = total;
        } else {
            for (const ShardRecord& shard : shards) AddCounts(sp.counts, shard.counts);
        }
    }
    return true;
}

bool CheckJobListText(const std::string& text, std::string& error) {
    JobList list;
    return ReadJobList(text, list, error);
}
