// Opening an input file without the two ways it could hang the program: a
// FIFO without a writer blocks in open(), and a device such as /dev/zero
// never ends. The file is opened without blocking and accepted only when it
// is a regular file.
#pragma once

constexpr int kInputReasonSize = 160;

// Opens path for reading (blocking reads from then on). Returns the
// descriptor, or -1 with a one-line reason in `reason`: the system's text
// when it cannot be opened, "not a regular file" for a directory, a device,
// a FIFO or a socket. `missing` is set when it cannot be opened at all
// (rather than being of the wrong kind).
int OpenInputFile(const char* path, char (&reason)[kInputReasonSize], bool& missing);
