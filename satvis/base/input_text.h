// What the readers of the run's text inputs (element set files in every
// form, the sites file) do before they read a record: the file is read
// whole, only from a regular file (a FIFO would hold the program in its
// opening, a device such as /dev/zero would never end) and only up to a
// size (a larger file is refused before it is read); cut into lines, a
// byte order mark before the first line is no part of it. The messages name the file
// and what it was to be ("iss.tle: cannot open the element set file: No
// such file or directory").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The largest element set file read: a catalogue of every satellite in
// orbit, in its most verbose form, is a few tens of megabytes.
constexpr std::size_t ELEMENT_FILE_BYTES_AT_MOST = std::size_t{256} << 20;
// The largest sites file read (it holds at most 1000 sites).
constexpr std::size_t SITES_FILE_BYTES_AT_MOST = std::size_t{16} << 20;

struct InputFile {
    std::string path;
    const char* what;      // "element set file", "sites file"
    std::size_t at_most;   // bytes; a larger file is refused
    std::size_t prefix = 0;  // > 0: read only the first prefix bytes
};

// The file's bytes (its first prefix bytes when asked). False, with error set to the one-line message, when the file is not
// a regular file, cannot be opened or read, or is larger than at_most.
bool ReadInputText(const InputFile& file, std::string& text, std::string& error);

// The text cut into lines at each line feed (a last line without one
// counts; nothing after a final line feed does), each without the carriage
// return, blanks and tabs at its end, the first without a byte order mark.
std::vector<std::string> InputLines(const std::string& text);

// The text with every byte that is not printable ASCII written as \xNN, so
// that a quoted field of a damaged record keeps a message on one line.
std::string PrintableText(const std::string& text);

// The text without the white space (isspace) at its two ends.
std::string TrimmedText(const std::string& text);
