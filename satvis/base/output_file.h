// An output file of satvis (a table, a pass list, a track, a picture, the
// menu's report), written under a temporary name in its own folder and
// renamed to its name only when complete, so that no partial file ever
// stands under the name asked for. What the name already is decides:
//   - nothing, or a regular file: the temporary, renamed over it at the end;
//   - "-": standard output, written directly;
//   - a device, a pipe or a socket: written in place (nothing to rename);
//   - a directory (or a name ending in "/"): refused (EISDIR); so is an
//     empty name (ENOENT);
//   - a symbolic link: followed (a dangling one to the file it would name),
//     and the file it names replaced in the same way; the link stays;
//   - one of the run's own input files (the same device and inode, through
//     any link or other name): refused, so that an output never destroys
//     what the run reads.
// While the temporary exists, a termination signal removes it (see
// files/termination.h).
#pragma once

#include <string>
#include <vector>

struct OutputFile {
    int fd;                 // -1 when not open
    bool standard_output;   // "-"
    bool direct;            // written in place: standard output, a device, a pipe
    std::string path;       // the name asked for (the link's target for a link)
    std::string temporary;  // the name written until committed
    int error_number;       // errno of the last failure, 0 if none
    std::string input;      // refused as this input of the run ("" otherwise)
};

// Creates the temporary file (mode as a new file of the user's would have).
// inputs are the paths of the files the run reads. False with error_number
// set when it cannot be created, or with input set (and error_number 0)
// when the name is one of the inputs.
bool OutputOpen(OutputFile& file, const std::string& path, const std::vector<std::string>& inputs);
// Closes the temporary file and renames it to its name. False with
// error_number set (and the temporary removed) when that fails. After a
// termination signal nothing is renamed: the temporary is removed and the
// process ends by the signal.
bool OutputCommit(OutputFile& file);
// Closes and removes the temporary file; the name asked for is untouched.
void OutputDiscard(OutputFile& file);
// The reason of a failed OutputOpen or OutputCommit, for a message: the
// system's text, or that the name is an input of the run.
std::string OutputFailureReason(const OutputFile& file);
