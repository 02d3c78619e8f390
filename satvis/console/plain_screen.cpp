/*
 * Puts code page 866 text on standard output, as raw bytes or converted to UTF-8. PlainWrite clips
 * a text to the screen and keeps the last row in PlainScreen to know when to break the line;
 * PlainPut picks the encoding, and PlainEnd closes the stream.
 */
#include "console/plain_screen.h"

#include <cstdio>

#include "base/cp866.h"

void PutCp866AsUtf8(const char* text, int count, bool glyphs) {
    char utf8[1200];
    // Pieces of at most 256 characters keep each conversion within the fixed buffer: 600 go out as
    // 256, 256 and 88.
    for (int k = 0; k < count; k += 256) {
        const int n = count - k < 256 ? count - k : 256;
        const std::size_t length = Cp866ToUtf8(text + k, static_cast<std::size_t>(n), utf8,
                                                sizeof utf8, glyphs);
        std::fwrite(utf8, 1, length, stdout);
    }
}

void PlainWrite(PlainScreen& plain, const ConsolePen& pen, const char* text, int count) {
    if (pen.row < 1 || pen.row > CONSOLE_ROWS) return;
    int k = 0;
    while (k < count && pen.column + k < 1) ++k;
    int last = count;
    // Ten characters from column 75 are cut to six, for columns 75 to 80.
    if (pen.column + last - 1 > CONSOLE_COLUMNS) last = CONSOLE_COLUMNS - pen.column + 1;
    if (k >= last) return;
    if (plain.any && pen.row != plain.row) std::fputc('\n', stdout);
    plain.any = true;
    plain.row = pen.row;
    PlainPut(plain, text + k, last - k);
}

void PlainPut(const PlainScreen& plain, const char* text, int count) {
    if (plain.utf8)
        PutCp866AsUtf8(text, count, true);
    else
        std::fwrite(text, 1, static_cast<std::size_t>(count), stdout);
}

void PlainEnd(PlainScreen& plain) {
    if (plain.any) std::fputc('\n', stdout);  // what follows starts on a line of its own
    plain.any = false;
    std::fflush(stdout);
}
