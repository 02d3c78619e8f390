// The console's one screen and keyboard: which back-end draws (the curses
// full screen, its direct form for the closing screen, or the plain
// stream) and where keys come from, chosen once at the start from what
// standard output and standard input are, and the pen they share.
#include "console/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "base/termination.h"
#include "console/console_pen.h"
#include "console/curses_screen.h"
#include "console/key_input.h"
#include "console/plain_screen.h"

namespace {

// Where the screen goes:
//   Curses - the terminal library's full screen (standard output is a terminal);
//   Direct - the terminal's normal screen, through its capability strings,
//            after the full screen was left for the closing screen;
//   Plain  - a stream of characters with line breaks between rows.
enum class Output { Curses, Direct, Plain };

struct ConsoleState {
    bool started;
    Output output;
    ConsolePen pen;
    CursesScreen curses;
    PlainScreen plain;
    KeyInput keys;
};

// The program has one screen and one keyboard: their state is the
// process's, as the terminal itself is.
ConsoleState g_console;

// Terminal restoration: every way out, and a termination signal once the
// normal path sees it.
void RestoreTerminal() {
    ConsoleState& c = g_console;
    if (!c.started) return;
    if (c.curses.active) {
        CursesLeave(c.curses);
    } else if (c.output == Output::Direct) {
        DirectReset();
    } else {
        PlainEnd(c.plain);
    }
    KeyInputRestoreMode(c.keys);
    c.output = Output::Plain;
    if (c.keys.source == KeySource::Curses) c.keys.source = KeySource::TerminalBytes;
}

// A termination signal seen on the normal path: the terminal back, then
// the end by the signal (the handler itself only records it).
void StopIfTerminated() {
    if (TerminationSignal() == 0) return;
    RestoreTerminal();
    EndByTermination();
}

bool Utf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

void ConsoleStart() {
    ConsoleState& c = g_console;
    if (c.started) return;
    c = ConsoleState{};
    c.started = true;
    c.pen = ConsolePen{1, 1, 7, 0, true};
    c.curses.next_pair = 1;

    // Only the character classification follows the user's locale: numbers
    // are read and written the same everywhere.
    std::setlocale(LC_CTYPE, "");
    if (!Utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");

    WatchTerminationSignals();
    const bool out_terminal = isatty(STDOUT_FILENO) != 0;
    const bool in_terminal = isatty(STDIN_FILENO) != 0;
    c.output = Output::Plain;
    c.plain.utf8 = out_terminal;
    if (out_terminal && CursesStart(c.curses)) c.output = Output::Curses;
    CursesClearCells(c.curses);
    if (c.output == Output::Curses) CursesRelayout(c.curses, c.pen);
    KeyInputStart(c.keys, in_terminal, c.output == Output::Curses);
}

void ConsoleRestore() { RestoreTerminal(); }

void ConsoleEndFullScreen() {
    ConsoleState& c = g_console;
    if (c.output != Output::Curses) return;
    CursesLeave(c.curses);
    c.output = Output::Direct;
    DirectStart(c.curses);
}

void ConsoleSetPosition(int row, int column) {
    g_console.pen.row = row;
    g_console.pen.column = column;
}

void ConsoleSetTextColor(int index) { g_console.pen.foreground = index & 15; }

void ConsoleSetBackground(int index) { g_console.pen.background = index & 15; }

void ConsoleWrite(const char* cp866, int count) {
    ConsoleState& c = g_console;
    if (count <= 0) return;
    switch (c.output) {
        case Output::Curses: CursesWrite(c.curses, c.pen, cp866, count); break;
        case Output::Direct: DirectWrite(c.curses, c.pen, cp866, count); break;
        case Output::Plain: PlainWrite(c.plain, c.pen, cp866, count); break;
    }
    c.pen.column += count;
}

void ConsoleShowCursor(bool on) {
    ConsoleState& c = g_console;
    c.pen.cursor_visible = on;
    if (c.output == Output::Curses) CursesShowCursor(c.curses, on);
    else if (c.output == Output::Direct) DirectShowCursor(on);
}

void ConsoleScreenSize(int& width, int& height) {
    width = CONSOLE_COLUMNS;
    height = CONSOLE_ROWS;
    // The full screen is always 80 x 25, placed on the terminal by the
    // layout; the plain form has no size of its own.
    if (g_console.output == Output::Direct) DirectScreenSize(width, height);
}

void ConsoleFlush() {
    ConsoleState& c = g_console;
    if (c.output == Output::Curses)
        CursesFlush(c.curses, c.pen);
    else
        std::fflush(stdout);
}

int32_t ReadKey() {
    ConsoleState& c = g_console;
    int code = 0;
    while (!KeyInputPop(c.keys, code)) {
        StopIfTerminated();
        if (c.keys.end_of_input) return KEY_END_OF_INPUT;
        ConsoleFlush();
        if (c.keys.source == KeySource::Curses)
            CursesReadKey(c.curses, c.pen, c.keys, StopIfTerminated);
        else
            KeyInputReadBytes(c.keys, StopIfTerminated);
    }
    return code;
}

void ConsoleBell() {
    ConsoleState& c = g_console;
    if (c.output == Output::Curses) {
        CursesBell();
    } else {
        std::fputc('\a', stdout);
        std::fflush(stdout);
    }
}

void ConsoleStandardOutput(const char* cp866, int count, bool line_end) {
    ConsoleState& c = g_console;
    if (c.output == Output::Curses) {
        ConsoleWrite(cp866, count);
        if (line_end) {
            ++c.pen.row;
            c.pen.column = 1;
        }
        return;
    }
    if (c.output == Output::Direct) {
        DirectColours(c.curses, c.pen);
        PutCp866AsUtf8(cp866, count, true);
    } else {
        PlainPut(c.plain, cp866, count);
    }
    if (line_end) {
        std::fputc('\n', stdout);
        ++c.pen.row;
        c.pen.column = 1;
        c.plain.any = false;  // the line break is written already
        c.plain.row = c.pen.row;
    } else {
        c.pen.column += count;
    }
}

void ConsolePrintLine(const char* cp866) {
    const int count = static_cast<int>(std::strlen(cp866));
    if (isatty(STDOUT_FILENO))
        PutCp866AsUtf8(cp866, count, false);
    else
        std::fwrite(cp866, 1, static_cast<std::size_t>(count), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ConsoleRestartInput() { KeyInputRestart(g_console.keys); }
