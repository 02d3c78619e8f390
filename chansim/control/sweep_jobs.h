// Job folders: a sweep written as one shard job per (point, shard) with
// drivers for GNU parallel and Slurm, and the finished jobs collected.
//
// DIR/sweep.json        what the sweep is: plan, configuration, jobs
// DIR/points/pNNNN.ini  the configuration of point NNNN (the original bytes,
//                       then --set records, the point's value and its M as
//                       later records, which win)
// DIR/jobs.txt          one job a line: "ID POINT-FILE FROM:TO"
// DIR/run-job.sh N      runs job line N unless its counts exist
// DIR/run-parallel.sh   every job not yet done, through GNU parallel
// DIR/slurm-array.sbatch  one array task per job line
// DIR/results/ID.json   the counts of a finished job
// DIR/logs/ID.out, .err what a job printed
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "control/parameters.h"
#include "control/sweep.h"

struct JobFolderRequest {
    std::string dir;
    int shards = 1;
    std::string chansim;  // the program the jobs run (absolute path)
    std::string config_bytes;
    std::vector<std::string> extra_records;  // "NAME=VALUE" from --set and --seed
};

// Makes the folder (which must not exist yet) and writes it. false with a
// one-line reason; every point is prepared before the folder is made, and
// a failed write removes what was written. sweep.json comes last.
bool WriteJobFolder(const ParameterStore& base, const ParameterStore& checked,
                    const SweepPlan& plan, const JobFolderRequest& request, std::string& error);

struct CollectedSweep {
    SweepPlan plan;
    nlohmann::ordered_json configuration;
    std::vector<SweepPoint> points;
    std::vector<std::string> missing;  // job ids without counts
};
// Reads the folder and merges every finished job into its point. false with
// a one-line reason for a folder that is not a job folder or a counts file
// that is damaged, foreign to its job or overlapping.
bool CollectJobFolder(const std::string& dir, CollectedSweep& collected, std::string& error);
