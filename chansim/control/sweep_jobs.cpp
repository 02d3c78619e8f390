// Job folders of a sweep. The drivers find the folder from their own place
// ("$0"), except the Slurm script, which Slurm runs from a copy and so
// carries the folder's absolute path; every path in a script is a quoted
// shell word, and the job ids and file names that the folder itself makes
// hold only letters, digits and "-".
#include "control/sweep_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "control/checks.h"
#include "control/run_counts.h"
#include "control/shard_counts.h"
#include "control/sweep_table.h"

namespace {

using Json = nlohmann::ordered_json;

// A word the shell reads back as exactly `text`.
std::string ShellWord(const std::string& text) {
    // Between single quotes the shell takes every character as it stands except the quote itself.
    // A quote therefore closes the word, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Writes to a temporary name in the same folder and renames it, so that path never shows a
// half-written file. The umask still applies to mode. After a failure the temporary file is
// removed and error names path.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode,
                         std::string& error) {
    const std::string temporary = path + ".part-" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    bool ok = fd >= 0;
    size_t sent = 0;
    while (ok && sent < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from what was sent.
        const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as a failure too, so the loop cannot spin without progress.
        ok = n > 0;
        if (ok) sent += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result decides as well.
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        // The message is made before unlink, which may change errno.
        error = "cannot write \"" + path + "\": " + std::strerror(errno);
        unlink(temporary.c_str());
    }
    return ok;
}

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// realpath needs an existing path, so the folder must be made before this is called; if it fails,
// the path is returned as given.
std::string AbsolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

// Names count from 1: index 0 gives p0001. Four digits are a minimum, so index 9999 gives p10000.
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

// WriteJobFolder fills in the marks @CHANSIM@ and @OPTIONS@. A job counts as done when its results
// file exists, so starting the jobs again repeats only those without one. The argument must be all
// digits because it becomes a line address for sed, and set -f keeps the shell from expanding
// wildcards when the line is split. The status is caught with || because set -e would otherwise
// end the script before the message.
const char kRunJob[] = R"SH(#!/bin/sh
# Runs job N of this folder (line N of jobs.txt) unless its counts are there.
# CHANSIM names the program when it lives elsewhere on this host;
# CHANSIM_THREADS gives each job more than one thread.
set -eu
dir=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
case "${1:-}" in ''|*[!0-9]*) echo "run-job.sh: give a job number (a line of jobs.txt)" >&2; exit 2;; esac
line=$(sed -n "${1}p" "$dir/jobs.txt")
[ -n "$line" ] || { echo "run-job.sh: no job $1 in $dir/jobs.txt" >&2; exit 2; }
set -f
set -- $line
id=$1 point=$2 range=$3
[ -f "$dir/results/$id.json" ] && exit 0
chansim=${CHANSIM:-@CHANSIM@}
status=0
"$chansim" "$dir/points/$point" --blocks "$range" --counts "$dir/results/$id.json" \
  --threads "${CHANSIM_THREADS:-1}"@OPTIONS@ \
  >"$dir/logs/$id.out" 2>"$dir/logs/$id.err" || status=$?
[ "$status" -eq 0 ] || echo "run-job.sh: job $id failed (status $status), see $dir/logs/$id.err" >&2
exit "$status"
)SH";

// Hands every line number of jobs.txt to run-job.sh, which ends at once for a finished job. With
// -q, parallel quotes the command, so a folder path with spaces stays one word.
const char kRunParallel[] = R"SH(#!/bin/sh
# Runs every job of this folder that has not finished, with GNU parallel.
# Options are passed to parallel, e.g. -j 8, or --sshlogin HOST (the folder
# and the program must then be at the same paths on every host).
set -eu
dir=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
jobs=$(wc -l < "$dir/jobs.txt")
seq 1 "$jobs" | parallel --will-cite -q "$@" "$dir/run-job.sh" {}
)SH";

// The array counts from 1, as the lines of jobs.txt do, so the task number is the job number.
// Slurm's own output is dropped because run-job.sh keeps the program's output and errors in logs.
const char kSlurmArray[] = R"SH(#!/bin/sh
#SBATCH --job-name=chansim-sweep
#SBATCH --array=1-@JOBS@
#SBATCH --ntasks=1
#SBATCH --output=/dev/null
# One array task per line of jobs.txt; a task whose counts exist ends at once.
exec @RUNJOB@ "$SLURM_ARRAY_TASK_ID"
)SH";

// The search goes on after the inserted text, so a replacement that contains the mark itself is
// not replaced again and the loop ends.
std::string Replace(std::string text, const std::string& mark, const std::string& by) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

// Whether the document is a job list of this program: an object whose
// "format" is the text this program writes (any other JSON, or a format
// that is not text, is not).
bool IsJobList(const Json& doc) {
    if (!doc.is_object()) return false;
    const auto format = doc.find("format");
    return format != doc.end() && format->is_string() &&
           format->get<std::string>() == "chansim sweep jobs 1";
}

// An integer of the job list: a JSON integer that fits T. A fraction or a
// value beyond T would otherwise be cut to T unnoticed (and converting a
// double beyond T is undefined); the caller reports the list as damaged.
template <typename T>
T WholeNumber(const Json& j) {
    // Tested first because is_number_integer is also true for unsigned values.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
    } else if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        // The lower bound is tested only for signed types. For size_t, which the point index uses,
        // a negative number goes to the throw.
        if (v >= 0 ? static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                   : std::is_signed_v<T> && v >= static_cast<int64_t>(std::numeric_limits<T>::min()))
            return static_cast<T>(v);
    }
    throw std::out_of_range("not an integer of its type");
}

// The counts file of one job, checked as a counts file and then against
// the job: its configuration and its block range.
bool ReadShard(const std::string& path, const Json& job, ShardRecord& shard, std::string& error) {
    // The path is put in front only when the reader's message does not name it already.
    if (!ReadShardFile(path, shard, error)) {
        if (error.find(path) == std::string::npos) error = "\"" + path + "\": " + error;
        return false;
    }
    // A counts file with the right name may still come from other settings. The hash was stored
    // when the folder was made, from the same store that gave the job its range.
    if (shard.config_hash != job.at("config_hash").get<std::string>()) {
        error = "\"" + path + "\" comes from another configuration than its job";
        return false;
    }
    const int64_t from = WholeNumber<int64_t>(job.at("from"));
    const int64_t to = WholeNumber<int64_t>(job.at("to"));
    if (shard.first != from || shard.last != to) {
        error = "\"" + path + "\" covers blocks " + std::to_string(shard.first) + ".." +
                std::to_string(shard.last) + ", not the job's " + std::to_string(from) + ".." +
                std::to_string(to);
        return false;
    }
    return true;
}

}  // namespace

// Works in three stages: build the points and jobs in memory, make the folder, write the files.
// Each point's parameters come from base, while checked only goes into the description in
// sweep.json. A failure in the last stage goes through remove_written, so a later call can use the
// same folder name.
bool WriteJobFolder(const ParameterStore& base, const ParameterStore& checked,
                    const SweepPlan& plan, const JobFolderRequest& request, std::string& error) {
    const std::string& dir = request.dir;
    if (dir.find('\n') != std::string::npos) {
        error = "job folder name holds a line break";
        return false;
    }
    // Every point is prepared and every file made in memory first, so that
    // a point that cannot be a job stops before the folder exists.
    struct OutputFile {
        std::string name;  // inside the folder
        std::string bytes;
        mode_t mode;
    };
    std::vector<OutputFile> files;
    Json jobs = Json::array();
    std::string jobs_text;
    Json points = Json::array();
    for (size_t i = 0; i < plan.values.size(); ++i) {
        ParameterStore P;
        if (!PreparePoint(base, plan, static_cast<int>(i), P, error)) return false;
        std::string reason;
        // With one shard the question does not arise, since its job runs all blocks from 1 to M.
        if (request.shards > 1 && !CanSplitRun(P, reason)) {
            error = "point " + plan.param + " = " + plan.values[i] +
                    " cannot be cut into shards: " + reason;
            return false;
        }
        // More shards than blocks would give empty ranges: 2 blocks in 3 shards would make the
        // first range 1:0.
        if (request.shards > P.M) {
            error = "--shards " + std::to_string(request.shards) + " is more than the " +
                    std::to_string(P.M) + " blocks of a point";
            return false;
        }
        // The original bytes, then the point's records: a later record wins.
        const std::string point_file = PointName(i) + ".ini";
        // The line break comes first so that the added records start on their own line even if the
        // configuration does not end with one.
        std::string config = request.config_bytes + "\r\n";
        for (const std::string& record : request.extra_records) config += "@" + record + ";\r\n";
        // The swept value and M come after the extra records, so they win over a record there that
        // sets the same name.
        config += "@" + plan.param + "=" + plan.values[i] + ";\r\n@M=" + std::to_string(P.M) +
                  ";\r\n";
        files.push_back({"points/" + point_file, config, 0644});
        Json point;
        point["value"] = plan.values[i];
        if (plan.ebn0) point["ebn0_db"] = plan.ebn0_db[i];
        point["config"] = "points/" + point_file;
        Json shard_ids = Json::array();
        // Taken from the prepared point, so it covers the swept value and M; ReadShard later
        // compares it with the hash in the counts file.
        const std::string hash = ConfigurationHash(P, plan.noise);
        for (int s = 0; s < request.shards; ++s) {
            // Each range starts right after the end of the one before, because both ends come from
            // the same rounded-down quotient. For 10 blocks in 3 shards the ranges are 1:3, 4:6
            // and 7:10. The product is formed in 64 bits, since M times the shard number can
            // exceed 32.
            const int64_t from = static_cast<int64_t>(P.M) * s / request.shards + 1;
            const int64_t to = static_cast<int64_t>(P.M) * (s + 1) / request.shards;
            Json job;
            job["id"] = JobId(i, s);
            // An index from 0 into the list of points, unlike the number in the id, which counts
            // from 1.
            job["point"] = static_cast<int64_t>(i);
            job["from"] = from;
            job["to"] = to;
            job["M"] = P.M;
            job["config_hash"] = hash;
            jobs.push_back(job);
            shard_ids.push_back(JobId(i, s));
            // One line per job, such as "p0001-s0001 p0001.ini 1:3", in the order of the jobs
            // array. run-job.sh reads the three words as id, point file and range.
            jobs_text += JobId(i, s) + " " + point_file + " " + std::to_string(from) + ":" +
                         std::to_string(to) + "\n";
        }
        point["jobs"] = shard_ids;
        points.push_back(point);
    }
    files.push_back({"jobs.txt", jobs_text, 0644});
    // The noise form is part of the configuration hash but is not among the records added to the
    // point's file, so a run with normal noise gets it as an option.
    files.push_back({"run-job.sh",
                     Replace(Replace(kRunJob, "@CHANSIM@", ShellWord(request.chansim)),
                             "@OPTIONS@", plan.noise == "normal" ? " --noise normal" : ""),
                     0755});
    files.push_back({"run-parallel.sh", kRunParallel, 0755});

    // mkdir fails if the name exists in any form, so success means that this call made the folder;
    // remove_written relies on that.
    if (mkdir(dir.c_str(), 0755) != 0) {
        error = errno == EEXIST ? "job folder \"" + dir + "\" exists already; give a new folder"
                                : "cannot make the job folder \"" + dir + "\": " +
                                      std::strerror(errno);
        return false;
    }
    // Only now does the folder exist for realpath, which is why the Slurm script is made after the
    // others.
    const std::string absolute = AbsolutePath(dir);
    files.push_back({"slurm-array.sbatch",
                     Replace(Replace(kSlurmArray, "@JOBS@", std::to_string(jobs.size())),
                             "@RUNJOB@", ShellWord(absolute + "/run-job.sh")),
                     0755});
    Json doc;
    doc["format"] = "chansim sweep jobs 1";
    doc["configuration"] = SweepConfiguration(checked, plan);
    Json p;
    // CollectJobFolder reads these fields back by name, all but shards, so a renamed key must
    // change in both places.
    p["param"] = plan.param;
    p["ebn0"] = plan.ebn0;
    p["meaning_known"] = plan.meaning_known;
    p["code_rate"] = plan.meaning.code_rate;
    p["symbol_energy"] = plan.meaning.symbol_energy;
    p["antipodal_uncoded"] = plan.meaning.antipodal_uncoded;
    p["symbol_source"] = plan.symbol_source;
    p["noise"] = plan.noise;
    p["max_blocks"] = plan.rules.max_blocks;
    p["shards"] = request.shards;
    doc["plan"] = p;
    doc["points"] = points;
    doc["jobs"] = jobs;
    // Last, so that a folder without it is plainly not finished.
    files.push_back(
        {"sweep.json",
         doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", 0644});

    // The folder is new and ours: on a failure what was written is removed.
    const char* const subfolders[] = {"points", "results", "logs"};
    std::vector<std::string> written;
    // Deletes only files recorded as written. The file that failed is not among them, because
    // WriteFileAtomically removes its own temporary. rmdir takes only empty folders, and its
    // failure for a subfolder not yet made does no harm.
    auto remove_written = [&] {
        for (const std::string& f : written) unlink((dir + "/" + f).c_str());
        for (const char* sub : subfolders) rmdir((dir + "/" + sub).c_str());
        rmdir(dir.c_str());
    };
    // Made before the files, since the point files go into points; run-job.sh later needs logs and
    // results to be there.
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

// Rebuilds the plan and one entry per point from sweep.json, then adds the counts of the jobs that
// have finished. A job without a results file is no error: its id goes to missing, its point is
// marked incomplete and the call still returns true. Points and values are appended, so out should
// come in empty.
bool CollectJobFolder(const std::string& dir, CollectedSweep& out, std::string& error) {
    std::string text;
    if (!ReadText(dir + "/sweep.json", text)) {
        error = "\"" + dir + "\" is not a job folder (no sweep.json)";
        return false;
    }
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // is refused by IsJobList.
    const Json doc = Json::parse(text, nullptr, false);
    if (!IsJobList(doc)) {
        error = "\"" + dir + "/sweep.json\" is not a job description of this program";
        return false;
    }
    // A missing key, a wrong type and a number out of range all end in the one handler below. A
    // counts file refused by ReadShard returns directly and keeps its own message.
    try {
        const Json& p = doc.at("plan");
        SweepPlan& plan = out.plan;
        plan.config_path = doc.at("configuration").at("config").get<std::string>();
        plan.param = p.at("param").get<std::string>();
        plan.ebn0 = p.at("ebn0").get<bool>();
        plan.meaning_known = p.at("meaning_known").get<bool>();
        plan.meaning.code_rate = p.at("code_rate").get<long double>();
        plan.meaning.symbol_energy = p.at("symbol_energy").get<long double>();
        plan.meaning.antipodal_uncoded = p.at("antipodal_uncoded").get<bool>();
        plan.symbol_source = p.at("symbol_source").get<bool>();
        plan.noise = p.at("noise").get<std::string>();
        plan.rules.max_blocks = WholeNumber<int64_t>(p.at("max_blocks"));
        out.configuration = doc.at("configuration");
        const Json& points = doc.at("points");
        const Json& jobs = doc.at("jobs");
        for (const Json& point : points) {
            SweepPoint sp;
            sp.value = point.at("value").get<std::string>();
            plan.values.push_back(sp.value);
            sp.has_ebn0 = plan.ebn0;
            if (plan.ebn0) {
                // The writer stores this field only when the plan has ebn0 set, so it is asked for
                // only then.
                sp.ebn0_db = point.at("ebn0_db").get<long double>();
                plan.ebn0_db.push_back(sp.ebn0_db);
            }
            sp.stopped_by = StopReason::kBlocks;
            out.points.push_back(sp);
        }
        // The point's store for its row: the configuration as the job read it.
        for (size_t i = 0; i < out.points.size(); ++i) {
            ParameterStore& P = out.points[i].store;
            // Starts from a fresh store, so anything not read here keeps its default, V[5] among
            // them. M follows from the jobs below.
            P = ParameterStore{};
            P.NS = WholeNumber<int32_t>(out.configuration.at("NS"));
            P.JU = WholeNumber<int32_t>(out.configuration.at("JU"));
            P.IX = WholeNumber<int32_t>(out.configuration.at("seed"));
            for (int v : {1, 2, 3, 4, 6, 7, 8, 9, 10})
                P.V[v] = WholeNumber<int32_t>(out.configuration.at("V[" + std::to_string(v) + "]"));
        }
        for (const Json& job : jobs) {
            const std::string id = job.at("id").get<std::string>();
            const size_t point = WholeNumber<size_t>(job.at("point"));
            // The index comes from the file, so it is checked before use; the throw reports the
            // list as damaged.
            if (point >= out.points.size()) throw std::out_of_range("point");
            SweepPoint& sp = out.points[point];
            // The jobs of a point all carry the same M, so it does not matter which one sets it
            // last, and it is set even if no job has finished.
            sp.store.M = WholeNumber<int32_t>(job.at("M"));
            const std::string path = dir + "/results/" + id + ".json";
            if (access(path.c_str(), F_OK) != 0) {
                out.missing.push_back(id);
                sp.complete = false;
                continue;
            }
            ShardRecord shard;
            // A counts file that is there but does not match its job ends the whole collection; it
            // is not passed over as missing.
            if (!ReadShard(path, job, shard, error)) return false;
            // Each file covers exactly its job's range, and the ranges of a point do not overlap
            // as WriteJobFolder cuts them, so a plain sum is enough.
            AddCounts(sp.counts, shard.counts);
            // The sum over the jobs, which is more than the elapsed time when jobs ran side by
            // side.
            sp.seconds += shard.seconds;
        }
    } catch (const std::exception&) {
        error = "\"" + dir + "/sweep.json\" is damaged";
        return false;
    }
    return true;
}
