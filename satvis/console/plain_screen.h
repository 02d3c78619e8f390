// The plain back-end of the console: the screen's texts as a stream of
// characters with a line break wherever the writing moves to another row,
// and nothing else (standard output is a pipe or a file, or the terminal
// after it was given back). Code page 866 bytes, or UTF-8 when the stream
// is a terminal.
#pragma once

#include "console/console_pen.h"

struct PlainScreen {
    bool utf8;  // the stream is a terminal: show the texts as UTF-8
    int row;    // row of the last character written
    bool any;   // something was written
};

// Writes count code page 866 characters at the pen's position; characters
// outside the 80 x 25 screen are dropped.
void PlainWrite(PlainScreen& plain, const ConsolePen& pen, const char* cp866, int count);

// Ends the stream: a line break after what was written (so that what
// follows starts on a line of its own), and standard output flushed.
void PlainEnd(PlainScreen& plain);

// Standard output as it is, with no position: the texts in the stream's
// form.
void PlainPut(const PlainScreen& plain, const char* cp866, int count);

// count code page 866 characters on standard output as UTF-8, the control
// codes as the PC screen's glyphs when glyphs is set.
void PutCp866AsUtf8(const char* cp866, int count, bool glyphs);
