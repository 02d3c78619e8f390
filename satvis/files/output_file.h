// A new output file of the command line, written under a temporary name in
// its own folder and renamed to its name only when complete, so that no
// partial file ever stands under the name asked for. "-" is standard
// output, written directly; so is a name that is a device, a pipe or a
// socket (nothing to rename there). A symbolic link to a file is followed:
// the file it names is replaced, the link stays.
#pragma once

#include <string>

struct OutputFile {
    int fd;                 // -1 when not open
    bool standard_output;   // "-"
    bool direct;            // written in place: standard output, a device, a pipe
    std::string path;       // the name asked for
    std::string temporary;  // the name written until committed
    int error_number;       // errno of the last failure, 0 if none
};

// Creates the temporary file (mode as a new file of the user's would have).
// False with error_number set when it cannot be created.
bool OutputOpen(OutputFile& file, const std::string& path);
// Closes the temporary file and renames it to its name. False with
// error_number set (and the temporary removed) when that fails.
bool OutputCommit(OutputFile& file);
// Closes and removes the temporary file; the name asked for is untouched.
void OutputDiscard(OutputFile& file);
