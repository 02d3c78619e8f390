// Job folders: a sweep written as one shard job per (point, shard) with
// drivers for GNU parallel and Slurm, and the finished jobs collected.
//
// DIR/sweep.json        what the sweep is: plan, configuration, jobs, and a
//                       checksum of the rest
// DIR/points/pNNNN.ini  the configuration of point NNNN (the original bytes,
//                       then --set records, the point's value and its M as
//                       later records, which win)
// DIR/jobs.txt          one job a line: "ID POINT-FILE FROM:TO"
// DIR/program           the path of the program the jobs run
// DIR/run-job.sh N      runs job line N unless its counts exist
// DIR/run-parallel.sh   every job not yet done, through GNU parallel
// DIR/slurm-array.sbatch  one array task per job line
// DIR/submit-slurm.sh   submits it from DIR/logs, so that Slurm's own log of
//                       each task lands there
// DIR/results/ID.json   the counts of a finished job
// DIR/logs/ID.out, .err what a job printed
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/parameters.h"
#include "app/sweep.h"

struct JobFolderRequest {
    std::string dir;
    int shards = 1;
    int threads = 1;       // threads of each job: run-job.sh's default, Slurm's CPUs per task
    std::string time;      // Slurm's time limit of a job (IsSlurmTime), "" for the default
    std::string chansim;  // the program the jobs run (absolute path)
    std::string config_bytes;
    std::vector<std::string> extra_records;  // "NAME=VALUE" from --set and --seed
};

// Makes the folder (which must not exist yet) and writes it. false with a
// one-line reason; every point is prepared before the folder is made, and
// a failed write removes what was written. sweep.json comes last.
bool WriteJobFolder(const ParameterStore& base, const ParameterStore& checked,
                    const SweepPlan& plan, const JobFolderRequest& request, std::string& error);

// Whether the text is a time limit in one of Slurm's forms, all digits:
// MINUTES, MINUTES:SECONDS, HOURS:MINUTES:SECONDS, DAYS-HOURS,
// DAYS-HOURS:MINUTES or DAYS-HOURS:MINUTES:SECONDS.
bool IsSlurmTime(const std::string& text);

struct CollectedSweep {
    SweepPlan plan;
    nlohmann::ordered_json configuration;
    std::vector<SweepPoint> points;
    std::vector<std::string> missing;  // job ids without counts
};
// Reads the folder and merges every finished job into its point. false with
// a one-line reason for a folder that is not a job folder, a job list that
// is damaged, forged into values no sweep has, or from an older version, a
// point file that is not its jobs' configuration, or a counts file that is
// damaged, foreign to its job or overlapping; the shards of a finished
// point are checked as merge checks its files.
bool CollectJobFolder(const std::string& dir, CollectedSweep& collected, std::string& error);

// The checks of the job list alone, on the text of a sweep.json (nothing
// else of the folder is read): false with the reason.
bool CheckJobListText(const std::string& text, std::string& error);
