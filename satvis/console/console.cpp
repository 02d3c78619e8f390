#include "console/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <ncursesw/curses.h>

#include "console/keys.h"
#include "base/cp866.h"
#include "base/termination.h"

// From the terminal library's capability interface (its header defines
// macros for every capability name, so only this one is declared here).
extern "C" int tputs(const char* sequence, int affected_lines, int (*put)(int));

namespace {

constexpr int DEFAULT_COLUMNS = 80;
constexpr int DEFAULT_ROWS = 25;

// One cell of the program's screen: the code page 866 character and its
// colours.
struct ScreenCell {
    unsigned char code;
    unsigned char foreground, background;
};

// Where the screen goes:
//   Curses - the terminal library's full screen (standard output is a terminal);
//   Direct - the terminal's normal screen, through its capability strings,
//            after the full screen was left for the closing screen;
//   Plain  - a stream of characters with line breaks between rows.
enum class Output { Curses, Direct, Plain };
// Where keys come from:
//   Curses        - the terminal library (both ends are the terminal);
//   TerminalBytes - a terminal read byte by byte (output is not a terminal);
//   Bytes         - standard input that is not a terminal.
enum class Input { Curses, TerminalBytes, Bytes };

struct ConsoleState {
    bool started;
    Output output;
    Input input;
    bool utf8_plain;  // the plain form goes to a terminal: show it as UTF-8
    SCREEN* screen;
    bool curses_active;
    int colours;      // 0, 8 or 16 usable colours
    short pairs[16][16];
    short next_pair;
    int row, column;  // current position, from 1
    int foreground, background;
    bool cursor_visible;
    int plain_row;    // row of the last character written in the plain form
    bool plain_any;   // something was written in the plain form
    bool direct_corner_unsafe;  // writing the last cell would scroll the terminal
    bool stdin_mode_changed;
    struct termios stdin_saved;
    KeyDecoderState decoder;
    int pending[8];   // codes decoded but not yet returned
    int pending_count;
    bool end_of_input;
    unsigned char buffer[4096];
    int buffer_start, buffer_end;
    // The full screen on a terminal: the program draws on a screen of 80 x
    // 25 cells, kept here as well, shown centred on a larger terminal with
    // the background pattern round it. On a smaller one nothing of it is
    // shown, only the line that says so, until the terminal is large
    // enough; then, and after every change of size, it is drawn anew whole.
    ScreenCell cells[DEFAULT_ROWS][DEFAULT_COLUMNS];
    int laid_rows, laid_columns;  // the terminal size the layout is for
    int top, left;                // terminal row and column of the screen's cell (1, 1), from 0
    bool too_small;
};

ConsoleState g_console;

// ---------------------------------------------------------------------------
// Colours. The PC palette: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5
// magenta, 6 brown, 7 light grey, 8 dark grey, 9-15 the bright forms of 1-7
// (14 yellow, 15 white). The terminal's 8 colours are in another order.
constexpr short kTerminalColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Terminal colour for PC colour index: the bright half where the terminal
// has 16 colours, else the nearest of its 8 (the same hue; dark grey is
// nearest to black, which keeps the background pattern visible).
short TerminalColour(int index, int colours) {
    const short base = kTerminalColour[index & 7];
    if (index >= 8 && colours >= 16) return static_cast<short>(base + 8);
    return base;
}

short PairFor(int foreground, int background) {
    ConsoleState& c = g_console;
    short& pair = c.pairs[foreground & 15][background & 15];
    if (pair > 0) return pair;
    if (c.next_pair >= COLOR_PAIRS) return 0;
    pair = c.next_pair++;
    init_pair(pair, TerminalColour(foreground, c.colours), TerminalColour(background, c.colours));
    return pair;
}

attr_t AttributeFor(int background) {
    // Without colours the light backgrounds (the highlight bar) show reversed.
    if (g_console.colours == 0 && (background == 7 || background >= 9)) return A_REVERSE;
    return A_NORMAL;
}

bool Usable(const char* capability) {
    return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

// Capability strings go through standard output's own buffer, in order
// with the texts.
int PutByte(int byte) { return std::fputc(byte, stdout); }

void Put(const char* sequence) {
    if (sequence != nullptr) tputs(sequence, 1, PutByte);
}

void PutCapability(const char* name) {
    const char* s = tigetstr(name);
    if (Usable(s)) Put(s);
}

// ---------------------------------------------------------------------------
// Terminal restoration: every way out, and a termination signal once the
// normal path sees it.

void RestoreStdinMode() {
    if (g_console.stdin_mode_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_console.stdin_saved);
        g_console.stdin_mode_changed = false;
    }
}

void ResetDirectAttributes() {
    PutCapability("op");
    PutCapability("sgr0");
    PutCapability("cnorm");
    std::fflush(stdout);
}

void LeaveCurses() {
    ConsoleState& c = g_console;
    if (!c.curses_active) return;
    c.curses_active = false;
    curs_set(1);
    endwin();
    std::fflush(stdout);
}

void RestoreTerminal() {
    ConsoleState& c = g_console;
    if (!c.started) return;
    if (c.curses_active) {
        LeaveCurses();
    } else if (c.output == Output::Direct) {
        ResetDirectAttributes();
    } else {
        if (c.plain_any) std::fputc('\n', stdout);  // what follows starts on a line of its own
        c.plain_any = false;
        std::fflush(stdout);
    }
    RestoreStdinMode();
    c.output = Output::Plain;
    c.input = c.input == Input::Curses ? Input::TerminalBytes : c.input;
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

bool StartCurses() {
    ConsoleState& c = g_console;
    c.screen = newterm(nullptr, stdout, stdin);
    if (c.screen == nullptr) return false;
    set_term(c.screen);
    c.curses_active = true;
    cbreak();  // keys one by one; Ctrl-C still interrupts
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    typeahead(-1);  // draw everything even while keys are waiting
    set_escdelay(100);
    scrollok(stdscr, FALSE);
    c.colours = 0;
    if (has_colors() && start_color() == OK) c.colours = COLORS >= 16 ? 16 : 8;
    return true;
}

// ---------------------------------------------------------------------------
// Drawing.

// A run of cells of the program's screen on the terminal, at its place in
// the layout.
void ShowCells(int row, int first, int count) {
    ConsoleState& c = g_console;
    cchar_t glyphs[DEFAULT_COLUMNS];
    for (int k = 0; k < count; ++k) {
        const ScreenCell& cell = c.cells[row - 1][first - 1 + k];
        const short pair = c.colours > 0 ? PairFor(cell.foreground, cell.background) : 0;
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp866Glyph(cell.code)), L'\0'};
        setcchar(&glyphs[k], glyph, AttributeFor(cell.background), pair, nullptr);
    }
    mvadd_wchnstr(c.top + row - 1, c.left + first - 1, glyphs, count);
}

void WriteCurses(const char* text, int count) {
    ConsoleState& c = g_console;
    if (c.row < 1 || c.row > DEFAULT_ROWS) return;
    int first = -1;
    int n = 0;
    for (int k = 0; k < count; ++k) {
        const int column = c.column + k;
        if (column < 1 || column > DEFAULT_COLUMNS) continue;
        if (first < 0) first = column;
        ScreenCell& cell = c.cells[c.row - 1][column - 1];
        cell.code = static_cast<unsigned char>(text[k]);
        cell.foreground = static_cast<unsigned char>(c.foreground);
        cell.background = static_cast<unsigned char>(c.background);
        ++n;
    }
    if (n > 0 && !c.too_small) ShowCells(c.row, first, n);
}

// The line shown instead of the screen on a terminal that is too small, in
// as many rows as its width needs.
void ShowTooSmall(int columns, int rows) {
    wchar_t text[160];
    std::swprintf(text, sizeof text / sizeof text[0],
                  L"Терминал %d\u00a0\u00d7\u00a0%d; для satvis нужно не меньше %d\u00a0\u00d7\u00a0%d "
                  L"(Esc или Ctrl-C \u2014 выход)",
                  columns, rows, DEFAULT_COLUMNS, DEFAULT_ROWS);
    const int length = static_cast<int>(std::wcslen(text));
    const int width = columns > 0 ? columns : 1;
    const short pair = g_console.colours > 0 ? PairFor(7, 0) : 0;
    attr_set(A_NORMAL, pair, nullptr);
    // Broken between words where a row is too narrow for the whole line.
    int k = 0;
    for (int row = 0; k < length && row < rows; ++row) {
        int n = length - k < width ? length - k : width;
        if (k + n < length) {
            int space = n;
            while (space > 0 && text[k + space] != L' ') --space;
            if (space > 0) n = space;
        }
        mvaddnwstr(row, 0, text + k, n);
        k += n;
        while (k < length && text[k] == L' ') ++k;
    }
    attr_set(A_NORMAL, 0, nullptr);
}

// Lays the program's screen out anew for the terminal's present size and
// draws it whole.
void Relayout() {
    ConsoleState& c = g_console;
    const int rows = LINES > 0 ? LINES : DEFAULT_ROWS;
    const int columns = COLS > 0 ? COLS : DEFAULT_COLUMNS;
    c.laid_rows = rows;
    c.laid_columns = columns;
    c.too_small = rows < DEFAULT_ROWS || columns < DEFAULT_COLUMNS;
    clear();  // the next refresh repaints every cell of the terminal
    if (c.too_small) {
        curs_set(0);
        ShowTooSmall(columns, rows);
        refresh();
        return;
    }
    c.top = (rows - DEFAULT_ROWS) / 2;
    c.left = (columns - DEFAULT_COLUMNS) / 2;
    if (rows > DEFAULT_ROWS || columns > DEFAULT_COLUMNS) {
        // The background pattern round the screen.
        cchar_t pattern;
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp866Glyph(0xB0)), L'\0'};
        setcchar(&pattern, glyph, AttributeFor(8), c.colours > 0 ? PairFor(7, 8) : 0, nullptr);
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < columns; ++k) {
                const bool inside = r >= c.top && r < c.top + DEFAULT_ROWS && k >= c.left &&
                                    k < c.left + DEFAULT_COLUMNS;
                if (!inside) mvadd_wch(r, k, &pattern);
            }
    }
    for (int r = 1; r <= DEFAULT_ROWS; ++r) ShowCells(r, 1, DEFAULT_COLUMNS);
    curs_set(c.cursor_visible ? 1 : 0);
    if (c.cursor_visible) move(c.top + (c.row > 0 ? c.row - 1 : 0), c.left + (c.column > 0 ? c.column - 1 : 0));
    refresh();
}

// The terminal's size as the system knows it now; false when it cannot be
// asked.
bool TerminalSize(int& columns, int& rows) {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

// After a change of the terminal's size (the terminal library has taken it
// in, or the system reports another size than the one laid out): the
// screen drawn anew for it.
void FollowResize() {
    ConsoleState& c = g_console;
    int columns = 0, rows = 0;
    if (TerminalSize(columns, rows) && (rows != LINES || columns != COLS))
        resize_term(rows, columns);
    if (LINES != c.laid_rows || COLS != c.laid_columns) Relayout();
}

void WriteGlyphs(const char* text, int count, bool glyphs) {
    char utf8[1200];
    for (int k = 0; k < count; k += 256) {
        const int n = count - k < 256 ? count - k : 256;
        const std::size_t length = Cp866ToUtf8(text + k, static_cast<std::size_t>(n), utf8,
                                                sizeof utf8, glyphs);
        std::fwrite(utf8, 1, length, stdout);
    }
}

void PutDirectColours();

void WriteDirect(const char* text, int count) {
    ConsoleState& c = g_console;
    int columns = 0, rows = 0;
    ConsoleScreenSize(columns, rows);
    if (c.row < 1 || c.row > rows) return;
    int first = c.column;
    int k = 0;
    while (k < count && first + k < 1) ++k;
    int last = count;
    if (c.column + last - 1 > columns) last = columns - c.column + 1;
    if (c.row == rows && c.direct_corner_unsafe && c.column + last - 1 == columns) --last;
    if (k >= last) return;
    const char* cup = tigetstr("cup");
    if (Usable(cup)) Put(tiparm(cup, c.row - 1, first + k - 1));
    PutDirectColours();
    WriteGlyphs(text + k, last - k, true);
}

void PutDirectColours() {
    ConsoleState& c = g_console;
    if (c.colours > 0) {
        const char* setaf = tigetstr("setaf");
        const char* setab = tigetstr("setab");
        if (Usable(setaf) && Usable(setab)) {
            Put(tiparm(setaf, TerminalColour(c.foreground, c.colours)));
            Put(tiparm(setab, TerminalColour(c.background, c.colours)));
        } else {
            const char* setf = tigetstr("setf");
            const char* setb = tigetstr("setb");
            // The old capabilities number the colours blue-green-red.
            const short bgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};
                        if (Usable(setf)) Put(tiparm(setf, bgr[TerminalColour(c.foreground, 8)]));
            if (Usable(setb)) Put(tiparm(setb, bgr[TerminalColour(c.background, 8)]));
        }
    }
}

void WritePlain(const char* text, int count) {
    ConsoleState& c = g_console;
    if (c.row < 1 || c.row > DEFAULT_ROWS) return;
    int k = 0;
    while (k < count && c.column + k < 1) ++k;
    int last = count;
    if (c.column + last - 1 > DEFAULT_COLUMNS) last = DEFAULT_COLUMNS - c.column + 1;
    if (k >= last) return;
    if (c.plain_any && c.row != c.plain_row) std::fputc('\n', stdout);
    c.plain_any = true;
    c.plain_row = c.row;
    if (c.utf8_plain)
        WriteGlyphs(text + k, last - k, true);
    else
        std::fwrite(text + k, 1, static_cast<std::size_t>(last - k), stdout);
}

// ---------------------------------------------------------------------------
// Keys.

// Next byte of standard input, or -1 at its end (or when it fails).
int NextInputByte() {
    ConsoleState& c = g_console;
    if (c.buffer_start < c.buffer_end) return c.buffer[c.buffer_start++];
    if (c.end_of_input) return -1;
    for (;;) {
        StopIfTerminated();
        const ssize_t n = ::read(STDIN_FILENO, c.buffer, sizeof c.buffer);
        if (n > 0) {
            c.buffer_start = 1;
            c.buffer_end = static_cast<int>(n);
            return c.buffer[0];
        }
        if (n < 0 && errno == EINTR) continue;  // a termination signal ends it above
        c.end_of_input = true;
        return -1;
    }
}

// A byte that follows within a short time (the rest of an escape sequence
// or of a UTF-8 character typed on a terminal), else -1.
int FollowingByte() {
    ConsoleState& c = g_console;
    if (c.buffer_start < c.buffer_end) return c.buffer[c.buffer_start++];
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) return -1;
    return NextInputByte();
}

void Push(const KeyCodes& k) {
    ConsoleState& c = g_console;
    for (int j = 0; j < k.count && c.pending_count < 8; ++j) c.pending[c.pending_count++] = k.code[j];
}

// One key from a terminal read byte by byte: UTF-8 characters, the usual
// escape sequences of the cursor and editing keys, Backspace's 127.
void ReadTerminalBytes() {
    ConsoleState& c = g_console;
    const int b = NextInputByte();
    if (b < 0) return;
    if (b == 0x1B) {
        const int second = FollowingByte();
        if (second == '[' || second == 'O') {
            int third = FollowingByte();
            int scan = -1;
            switch (third) {
                case 'A': scan = SCAN_UP; break;
                case 'B': scan = SCAN_DOWN; break;
                case 'C': scan = 77; break;
                case 'D': scan = 75; break;
                case 'H': scan = 71; break;
                case 'F': scan = 79; break;
                default: break;
            }
            if (scan < 0 && third >= '1' && third <= '6' && FollowingByte() == '~') {
                const int editing[7] = {-1, 71, 82, 83, 79, 73, 81};
                scan = editing[third - '0'];
            }
            if (scan >= 0) Push(KeyCodes{{KEY_CODE_EXTENDED, scan}, 2});
            return;  // an unknown sequence is dropped
        }
        Push(KeyCodes{{0x1B, 0}, 1});
        if (second >= 0) Push(DecodeTerminalKey(false, static_cast<unsigned long>(second), c.decoder));
        return;
    }
    unsigned long u = static_cast<unsigned long>(b);
    int more = 0;
    if ((b & 0xE0) == 0xC0) u = b & 0x1F, more = 1;
    else if ((b & 0xF0) == 0xE0) u = b & 0x0F, more = 2;
    else if ((b & 0xF8) == 0xF0) u = b & 0x07, more = 3;
    else if (b >= 0x80) return;  // not the start of a character
    for (int k = 0; k < more; ++k) {
        const int next = FollowingByte();
        if (next < 0 || (next & 0xC0) != 0x80) return;
        u = (u << 6) | static_cast<unsigned long>(next & 0x3F);
    }
    Push(DecodeTerminalKey(false, u, c.decoder));
}

void ReadCursesKey() {
    ConsoleState& c = g_console;
    for (;;) {
        wint_t key = 0;
        errno = 0;
        const int status = get_wch(&key);
        StopIfTerminated();
        if (status == ERR) {
            if (errno == EINTR) {
                FollowResize();
                continue;
            }
            c.end_of_input = true;
            return;
        }
        if (status == KEY_CODE_YES && key == KEY_RESIZE) {
            FollowResize();
            continue;
        }
        if (c.too_small) {
            // Only a larger terminal (above) or Esc goes on from here;
            // Esc leaves as the end of the input does. Ctrl-C ends the
            // program through its signal.
            if (status != KEY_CODE_YES && key == 0x1B) {
                c.end_of_input = true;
                return;
            }
            continue;
        }
        Push(DecodeTerminalKey(status == KEY_CODE_YES, static_cast<unsigned long>(key), c.decoder));
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

void ConsoleStart() {
    ConsoleState& c = g_console;
    if (c.started) return;
    std::memset(&c, 0, sizeof c);
    c.started = true;
    c.foreground = 7;
    c.background = 0;
    c.row = 1;
    c.column = 1;
    c.next_pair = 1;
    c.cursor_visible = true;

    // Only the character classification follows the user's locale: numbers
    // are read and written the same everywhere.
    std::setlocale(LC_CTYPE, "");
    if (!Utf8Locale()) std::setlocale(LC_CTYPE, "C.UTF-8");

    WatchTerminationSignals();
    const bool out_terminal = isatty(STDOUT_FILENO) != 0;
    const bool in_terminal = isatty(STDIN_FILENO) != 0;
    c.output = Output::Plain;
    c.utf8_plain = out_terminal;
    if (out_terminal && StartCurses()) c.output = Output::Curses;
    for (auto& row : c.cells)
        for (ScreenCell& cell : row) cell = ScreenCell{' ', 7, 0};
    if (c.output == Output::Curses) Relayout();

    if (in_terminal && c.output == Output::Curses) {
        c.input = Input::Curses;
    } else if (in_terminal) {
        c.input = Input::TerminalBytes;
        if (tcgetattr(STDIN_FILENO, &c.stdin_saved) == 0) {
            struct termios raw = c.stdin_saved;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            c.stdin_mode_changed = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        }
    } else {
        c.input = Input::Bytes;
    }
}

void ConsoleRestore() { RestoreTerminal(); }

void ConsoleEndFullScreen() {
    ConsoleState& c = g_console;
    if (c.output != Output::Curses) return;
    LeaveCurses();
    c.output = Output::Direct;
    c.direct_corner_unsafe = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
}

void ConsoleSetPosition(int row, int column) {
    g_console.row = row;
    g_console.column = column;
}

void ConsoleSetTextColor(int index) { g_console.foreground = index & 15; }

void ConsoleSetBackground(int index) { g_console.background = index & 15; }

void ConsoleWrite(const char* cp866, int count) {
    ConsoleState& c = g_console;
    if (count <= 0) return;
    switch (c.output) {
        case Output::Curses: WriteCurses(cp866, count); break;
        case Output::Direct: WriteDirect(cp866, count); break;
        case Output::Plain: WritePlain(cp866, count); break;
    }
    c.column += count;
}

void ConsoleShowCursor(bool on) {
    ConsoleState& c = g_console;
    c.cursor_visible = on;
    if (c.output == Output::Curses) curs_set(on && !c.too_small ? 1 : 0);
    else if (c.output == Output::Direct) PutCapability(on ? "cnorm" : "civis");
}

void ConsoleScreenSize(int& width, int& height) {
    width = DEFAULT_COLUMNS;
    height = DEFAULT_ROWS;
    // The full screen is always 80 x 25, placed on the terminal by the
    // layout; the plain form has no size of its own.
    if (g_console.output != Output::Direct) return;
    if (LINES > 0 && COLS > 0) {
        width = COLS;
        height = LINES;
    }
}

void ConsoleFlush() {
    ConsoleState& c = g_console;
    if (c.output == Output::Curses) {
        FollowResize();
        if (c.cursor_visible && !c.too_small)
            move(c.top + (c.row - 1 >= 0 ? c.row - 1 : 0), c.left + (c.column - 1 >= 0 ? c.column - 1 : 0));
        refresh();
    } else {
        std::fflush(stdout);
    }
}

int32_t ReadKey() {
    ConsoleState& c = g_console;
    while (c.pending_count == 0) {
        StopIfTerminated();
        if (c.end_of_input) return KEY_END_OF_INPUT;
        ConsoleFlush();
        switch (c.input) {
            case Input::Curses: ReadCursesKey(); break;
            case Input::TerminalBytes: ReadTerminalBytes(); break;
            case Input::Bytes: {
                const int b = NextInputByte();
                if (b >= 0) Push(DecodeInputByte(static_cast<unsigned char>(b), c.decoder));
                break;
            }
        }
    }
    const int code = c.pending[0];
    --c.pending_count;
    std::memmove(c.pending, c.pending + 1, sizeof(int) * static_cast<std::size_t>(c.pending_count));
    return code;
}

void ConsoleBell() {
    ConsoleState& c = g_console;
    if (c.output == Output::Curses) {
        refresh();
        beep();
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
            ++c.row;
            c.column = 1;
        }
        return;
    }
    if (c.output == Output::Direct) {
        PutDirectColours();
        WriteGlyphs(cp866, count, true);
    } else if (c.utf8_plain) {
        WriteGlyphs(cp866, count, true);
    } else {
        std::fwrite(cp866, 1, static_cast<std::size_t>(count), stdout);
    }
    if (line_end) {
        std::fputc('\n', stdout);
        ++c.row;
        c.column = 1;
        c.plain_any = false;  // the line break is written already
        c.plain_row = c.row;
    } else {
        c.column += count;
    }
}

void ConsolePrintLine(const char* cp866) {
    const int count = static_cast<int>(std::strlen(cp866));
    if (isatty(STDOUT_FILENO))
        WriteGlyphs(cp866, count, false);
    else
        std::fwrite(cp866, 1, static_cast<std::size_t>(count), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ConsoleRestartInput() {
    ConsoleState& c = g_console;
    c.end_of_input = false;
    c.buffer_start = 0;
    c.buffer_end = 0;
    c.pending_count = 0;
    c.decoder = KeyDecoderState{};
}
