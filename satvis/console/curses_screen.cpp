#include "console/curses_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include <ncursesw/curses.h>

#include "base/cp866.h"
#include "console/plain_screen.h"

// From the terminal library's capability interface (its header defines
// macros for every capability name, so only this one is declared here).
extern "C" int tputs(const char* sequence, int affected_lines, int (*put)(int));

namespace {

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

short PairFor(CursesScreen& c, int foreground, int background) {
    short& pair = c.pairs[foreground & 15][background & 15];
    if (pair > 0) return pair;
    if (c.next_pair >= COLOR_PAIRS) return 0;
    pair = c.next_pair++;
    init_pair(pair, TerminalColour(foreground, c.colours), TerminalColour(background, c.colours));
    return pair;
}

attr_t AttributeFor(const CursesScreen& c, int background) {
    // Without colours the light backgrounds (the highlight bar) show reversed.
    if (c.colours == 0 && (background == 7 || background >= 9)) return A_REVERSE;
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
// Drawing.

// A run of cells of the program's screen on the terminal, at its place in
// the layout.
void ShowCells(CursesScreen& c, int row, int first, int count) {
    cchar_t glyphs[CONSOLE_COLUMNS];
    for (int k = 0; k < count; ++k) {
        const ScreenCell& cell = c.cells[row - 1][first - 1 + k];
        const short pair = c.colours > 0 ? PairFor(c, cell.foreground, cell.background) : 0;
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp866Glyph(cell.code)), L'\0'};
        setcchar(&glyphs[k], glyph, AttributeFor(c, cell.background), pair, nullptr);
    }
    mvadd_wchnstr(c.top + row - 1, c.left + first - 1, glyphs, count);
}

// The line shown instead of the screen on a terminal that is too small, in
// as many rows as its width needs.
void ShowTooSmall(CursesScreen& c, int columns, int rows) {
    wchar_t text[160];
    std::swprintf(text, sizeof text / sizeof text[0],
                  L"Терминал %d\u00a0\u00d7\u00a0%d; для satvis нужно не меньше %d\u00a0\u00d7\u00a0%d "
                  L"(Esc или Ctrl-C \u2014 выход)",
                  columns, rows, CONSOLE_COLUMNS, CONSOLE_ROWS);
    const int length = static_cast<int>(std::wcslen(text));
    const int width = columns > 0 ? columns : 1;
    const short pair = c.colours > 0 ? PairFor(c, 7, 0) : 0;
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
void FollowResize(CursesScreen& c, const ConsolePen& pen) {
    int columns = 0, rows = 0;
    if (TerminalSize(columns, rows) && (rows != LINES || columns != COLS))
        resize_term(rows, columns);
    if (LINES != c.laid_rows || COLS != c.laid_columns) CursesRelayout(c, pen);
}

}  // namespace

void CursesClearCells(CursesScreen& c) {
    for (auto& row : c.cells)
        for (ScreenCell& cell : row) cell = ScreenCell{' ', 7, 0};
}

bool CursesStart(CursesScreen& c) {
    c.terminal = newterm(nullptr, stdout, stdin);
    if (c.terminal == nullptr) return false;
    set_term(c.terminal);
    c.active = true;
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

void CursesRelayout(CursesScreen& c, const ConsolePen& pen) {
    const int rows = LINES > 0 ? LINES : CONSOLE_ROWS;
    const int columns = COLS > 0 ? COLS : CONSOLE_COLUMNS;
    c.laid_rows = rows;
    c.laid_columns = columns;
    c.too_small = rows < CONSOLE_ROWS || columns < CONSOLE_COLUMNS;
    clear();  // the next refresh repaints every cell of the terminal
    if (c.too_small) {
        curs_set(0);
        ShowTooSmall(c, columns, rows);
        refresh();
        return;
    }
    c.top = (rows - CONSOLE_ROWS) / 2;
    c.left = (columns - CONSOLE_COLUMNS) / 2;
    if (rows > CONSOLE_ROWS || columns > CONSOLE_COLUMNS) {
        // The background pattern round the screen.
        cchar_t pattern;
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp866Glyph(0xB0)), L'\0'};
        setcchar(&pattern, glyph, AttributeFor(c, 8), c.colours > 0 ? PairFor(c, 7, 8) : 0,
                 nullptr);
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < columns; ++k) {
                const bool inside = r >= c.top && r < c.top + CONSOLE_ROWS && k >= c.left &&
                                    k < c.left + CONSOLE_COLUMNS;
                if (!inside) mvadd_wch(r, k, &pattern);
            }
    }
    for (int r = 1; r <= CONSOLE_ROWS; ++r) ShowCells(c, r, 1, CONSOLE_COLUMNS);
    curs_set(pen.cursor_visible ? 1 : 0);
    if (pen.cursor_visible)
        move(c.top + (pen.row > 0 ? pen.row - 1 : 0),
             c.left + (pen.column > 0 ? pen.column - 1 : 0));
    refresh();
}

void CursesLeave(CursesScreen& c) {
    if (!c.active) return;
    c.active = false;
    curs_set(1);
    endwin();
    std::fflush(stdout);
}

void CursesWrite(CursesScreen& c, const ConsolePen& pen, const char* text, int count) {
    if (pen.row < 1 || pen.row > CONSOLE_ROWS) return;
    int first = -1;
    int n = 0;
    for (int k = 0; k < count; ++k) {
        const int column = pen.column + k;
        if (column < 1 || column > CONSOLE_COLUMNS) continue;
        if (first < 0) first = column;
        ScreenCell& cell = c.cells[pen.row - 1][column - 1];
        cell.code = static_cast<unsigned char>(text[k]);
        cell.foreground = static_cast<unsigned char>(pen.foreground);
        cell.background = static_cast<unsigned char>(pen.background);
        ++n;
    }
    if (n > 0 && !c.too_small) ShowCells(c, pen.row, first, n);
}

void CursesShowCursor(const CursesScreen& c, bool on) { curs_set(on && !c.too_small ? 1 : 0); }

void CursesFlush(CursesScreen& c, const ConsolePen& pen) {
    FollowResize(c, pen);
    if (pen.cursor_visible && !c.too_small)
        move(c.top + (pen.row - 1 >= 0 ? pen.row - 1 : 0),
             c.left + (pen.column - 1 >= 0 ? pen.column - 1 : 0));
    refresh();
}

void CursesBell() {
    refresh();
    beep();
}

void CursesReadKey(CursesScreen& c, const ConsolePen& pen, KeyInput& keys, TerminationCheck stop) {
    for (;;) {
        wint_t key = 0;
        errno = 0;
        const int status = get_wch(&key);
        stop();
        if (status == ERR) {
            if (errno == EINTR) {
                FollowResize(c, pen);
                continue;
            }
            keys.end_of_input = true;
            return;
        }
        if (status == KEY_CODE_YES && key == KEY_RESIZE) {
            FollowResize(c, pen);
            continue;
        }
        if (c.too_small) {
            // Only a larger terminal (above) or Esc goes on from here;
            // Esc leaves as the end of the input does. Ctrl-C ends the
            // program through its signal.
            if (status != KEY_CODE_YES && key == 0x1B) {
                keys.end_of_input = true;
                return;
            }
            continue;
        }
        KeyInputPush(keys, DecodeTerminalKey(status == KEY_CODE_YES,
                                             static_cast<unsigned long>(key), keys.decoder));
        return;
    }
}

// ---------------------------------------------------------------------------
// The direct form.

void DirectStart(CursesScreen& c) {
    c.direct_corner_unsafe = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
}

void DirectScreenSize(int& columns, int& rows) {
    columns = CONSOLE_COLUMNS;
    rows = CONSOLE_ROWS;
    if (LINES > 0 && COLS > 0) {
        columns = COLS;
        rows = LINES;
    }
}

void DirectWrite(const CursesScreen& c, const ConsolePen& pen, const char* text, int count) {
    int columns = 0, rows = 0;
    DirectScreenSize(columns, rows);
    if (pen.row < 1 || pen.row > rows) return;
    int first = pen.column;
    int k = 0;
    while (k < count && first + k < 1) ++k;
    int last = count;
    if (pen.column + last - 1 > columns) last = columns - pen.column + 1;
    if (pen.row == rows && c.direct_corner_unsafe && pen.column + last - 1 == columns) --last;
    if (k >= last) return;
    const char* cup = tigetstr("cup");
    if (Usable(cup)) Put(tiparm(cup, pen.row - 1, first + k - 1));
    DirectColours(c, pen);
    PutCp866AsUtf8(text + k, last - k, true);
}

void DirectColours(const CursesScreen& c, const ConsolePen& pen) {
    if (c.colours > 0) {
        const char* setaf = tigetstr("setaf");
        const char* setab = tigetstr("setab");
        if (Usable(setaf) && Usable(setab)) {
            Put(tiparm(setaf, TerminalColour(pen.foreground, c.colours)));
            Put(tiparm(setab, TerminalColour(pen.background, c.colours)));
        } else {
            const char* setf = tigetstr("setf");
            const char* setb = tigetstr("setb");
            // The old capabilities number the colours blue-green-red.
            const short bgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            if (Usable(setf)) Put(tiparm(setf, bgr[TerminalColour(pen.foreground, 8)]));
            if (Usable(setb)) Put(tiparm(setb, bgr[TerminalColour(pen.background, 8)]));
        }
    }
}

void DirectShowCursor(bool on) { PutCapability(on ? "cnorm" : "civis"); }

void DirectReset() {
    PutCapability("op");
    PutCapability("sgr0");
    PutCapability("cnorm");
    std::fflush(stdout);
}
