// Every file chansim writes (counts files, plots, the files of a job folder)
// goes through here, so that an output never destroys what its name points
// at:
// - a name that does not exist yet, or a regular file, is written under a
//   temporary name beside it and renamed over it at the end, so that no
//   reader sees a partial file under the name;
// - a symbolic link is followed, and its target is replaced that way (the
//   link stays a link);
// - a device or a FIFO is written in place: opened for writing, never
//   replaced by a file. A FIFO waits for its reader (and, once open, for
//   room in the pipe) in steps, so that the run's stop flag (SIGTERM,
//   Ctrl-C) ends the wait instead of leaving the finished run hanging;
// - a directory, a socket, a name that cannot be resolved (a link loop)
//   and one of the run's own input files (compared by device and inode, so
//   a second name or a link to an input is caught too) are refused.
// A failed write or rename leaves no temporary file behind.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

// Status of an output refused before anything is written.
constexpr int kOutputRefused = 2;
// Status of an output whose writing failed (the run's "report not written").
constexpr int kOutputNotWritten = 101;

struct OutputRules {
    std::vector<std::string> inputs;  // files the run reads: never replaced
    mode_t mode = 0666;               // of a new file, before the umask
    // Raised by the run's signal handler: a FIFO that has no reader, or
    // whose reader takes nothing, is given up about a second after it is
    // up (OutputError.stopped). nullptr: a FIFO is waited for as long as
    // it takes.
    const std::atomic<bool>* stop = nullptr;
};

struct OutputError {
    int status = 0;        // kOutputRefused or kOutputNotWritten
    std::string message;   // one line naming the file and the reason
    std::string reason;    // the system's reason alone, for a failed write
    bool stopped = false;  // the stop flag ended a FIFO's wait (status 101 here)
};

// How one output is written, decided from what its name is now.
struct OutputPlan {
    std::string path;       // the name given
    std::string target;     // the name with every symbolic link followed
    std::string temporary;  // written first (for a device or FIFO: a scratch
                            // file elsewhere, used only by CommitOutput)
    bool in_place = false;  // a device or FIFO: written into, not replaced
    bool fifo = false;      // a FIFO: opened and written without blocking
};

// Looks at `path` and decides how it is written; false with the refusal
// (status kOutputRefused) for a directory, a socket, an empty name, a name
// that cannot be resolved or one of rules.inputs.
bool PlanOutput(const std::string& path, const OutputRules& rules, OutputPlan& plan,
                OutputError& error);

// Writes `bytes` as planned. False with the reason; nothing is then left
// under the temporary name, and a replaced file keeps its old contents.
bool WriteOutput(const OutputPlan& plan, const std::string& bytes, const OutputRules& rules,
                 OutputError& error);

// For a file another program wrote to plan.temporary (gnuplot's plot):
// renames it over the target, or copies it into a device or FIFO. The
// temporary is gone afterwards, whether this succeeds or not.
bool CommitOutput(const OutputPlan& plan, const OutputRules& rules, OutputError& error);

// Tries, before a long run, whether the plan's temporary can be made (the
// folder exists and takes a new file); the trial file is removed. A device
// or FIFO is not opened (a FIFO would wait for its reader). False with the
// reason (status kOutputNotWritten).
bool ProbeOutput(const OutputPlan& plan, OutputError& error);

// Removes the temporary of a plan that will not be committed.
void DiscardOutput(const OutputPlan& plan);

// PlanOutput, then WriteOutput: the whole text into `path`.
bool WriteOutputFile(const std::string& path, const std::string& bytes, const OutputRules& rules,
                     OutputError& error);
