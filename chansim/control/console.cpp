/*
 * Turns UTF-8 text into single code page 866 bytes on buffered stdout, which ConsoleFlush pushes
 * out and ConsoleWaitKey flushes before it blocks, so that a prompt is visible.
 */
#include "control/console.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

// Provisional console: plain code page 866 bytes, buffered on stdout.

namespace {

void PutCp866(const char* s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        unsigned cp = *p;
        int len = 1;
        // Bytes D0 90 give (0x10 << 6) | 0x10 = 0x410, written as 0x80. Longer sequences come out
        // as one '?' per byte.
        if (cp >= 0xC0 && cp < 0xE0 && p[1]) { cp = ((cp & 0x1F) << 6) | (p[1] & 0x3F); len = 2; }
        unsigned char b = '?';
        if (cp < 0x80) b = static_cast<unsigned char>(cp);
        else if (cp >= 0x410 && cp <= 0x43F) b = static_cast<unsigned char>(0x80 + (cp - 0x410));
        else if (cp >= 0x440 && cp <= 0x44F) b = static_cast<unsigned char>(0xE0 + (cp - 0x440));
        else if (cp == 0x401) b = 0xF0;
        else if (cp == 0x451) b = 0xF1;
        std::fputc(b, stdout);
        p += len;
    }
}

}  // namespace

void ConsoleClear() {}
// The row is ignored: column 5 returns to the line start and writes four spaces over it.
void ConsoleGoto(int column, int) {
    std::fputc('\r', stdout);
    for (int i = 1; i < column; ++i) std::fputc(' ', stdout);
}
void ConsoleWrite(const char* utf8) { PutCp866(utf8); }
void ConsoleWriteInt(int64_t value) { std::printf("%lld", static_cast<long long>(value)); }
void ConsoleLineBreak() { std::fputc('\n', stdout); }
void ConsoleFlush() { std::fflush(stdout); }
void ConsoleWaitKey() {
    ConsoleFlush();
    unsigned char c;
    (void)!read(STDIN_FILENO, &c, 1);
}
