/*
 * Draws the text screen through the console calls and reads the menu choice and the file name from
 * the keyboard. DrawBackground goes first, because it asks for the real screen size that
 * DrawWindow then clips against. DrawWindow may shrink the rectangle it is given, and ClearWindow
 * needs that same adjusted rectangle to cover what was drawn. Colours stay as the last call set
 * them, so ReadFileName echoes in whatever colours were in force before it.
 */
#include "console/screen.h"

#include "console/console.h"
#include "console/keys.h"

ScreenSize g_screen_size = {80, 25};

namespace {

// Code page 866 codes of the drawing characters.
constexpr char PATTERN = '\xB0';       // light shade
constexpr char TOP_LEFT = '\xC9';
constexpr char HORIZONTAL = '\xCD';
constexpr char TOP_RIGHT = '\xBB';
constexpr char VERTICAL = '\xBA';
constexpr char BOTTOM_LEFT = '\xC8';
constexpr char BOTTOM_RIGHT = '\xBC';
constexpr char BLANK = ' ';

// Colours of the PC palette.
constexpr int BLACK = 0;
constexpr int BLUE = 1;
constexpr int LIGHT_GREY = 7;
constexpr int DARK_GREY = 8;
constexpr int YELLOW = 14;

void PutAt(int row, int column, char c) {
    ConsoleSetPosition(row, column);
    ConsoleWrite(&c, 1);
}

// Writes pieces of at most 256 cells and positions each one itself: a count of 300 goes out as 256
// cells at column and 44 at column + 256. A count of zero or less writes nothing.
void PutRun(int row, int column, char c, int count) {
    char run[256];
    while (count > 0) {
        const int n = count < 256 ? count : 256;
        for (int k = 0; k < n; ++k) run[k] = c;
        ConsoleSetPosition(row, column);
        ConsoleWrite(run, n);
        column += n;
        count -= n;
    }
}

constexpr int NAME_ROW = 19;
constexpr int NAME_COLUMN = 43;  // position i is shown at column 43 + i

}  // namespace

void DrawBackground() {
    ConsoleScreenSize(g_screen_size.columns, g_screen_size.rows);
    ConsoleSetTextColor(LIGHT_GREY);
    ConsoleSetBackground(DARK_GREY);
    for (int row = 1; row <= g_screen_size.rows - 1; ++row)
        PutRun(row, 1, PATTERN, g_screen_size.columns);
}

void DrawWindow(WindowRect& rect) {
    ConsoleSetBackground(BLUE);
    ConsoleSetTextColor(LIGHT_GREY);
    // Clipping puts the right frame at columns - 1 and so leaves the last column to the shadow: on
    // 80 columns, left 60 with width 30 becomes width 19, frame at 79, shadow at 80. Rows work the
    // same way, and both must be settled before the edges are computed.
    if (rect.left + rect.width > g_screen_size.columns)
        rect.width = static_cast<int16_t>(g_screen_size.columns - rect.left - 1);
    if (rect.top + rect.height > g_screen_size.rows)
        rect.height = static_cast<int16_t>(g_screen_size.rows - rect.top - 1);
    const int left = rect.left, top = rect.top, right = rect.left + rect.width,
              bottom = rect.top + rect.height;
    PutAt(top, left, TOP_LEFT);
    for (int c = left + 1; c <= right - 1; ++c) {
        PutAt(top, c, HORIZONTAL);
        PutAt(bottom, c, HORIZONTAL);
    }
    PutAt(top, right, TOP_RIGHT);
    for (int r = top + 1; r <= bottom - 1; ++r)
        for (int c = left; c <= right; ++c) PutAt(r, c, (c == left || c == right) ? VERTICAL : BLANK);
    PutAt(bottom, left, BOTTOM_LEFT);
    PutAt(bottom, right, BOTTOM_RIGHT);
    ConsoleSetBackground(BLACK);
    // The shadow starts one row below the top and one column right of the left edge, which makes
    // it look offset from the window.
    for (int r = top + 1; r <= bottom + 1; ++r) PutAt(r, right + 1, BLANK);
    for (int c = left + 1; c <= right + 1; ++c) PutAt(bottom + 1, c, BLANK);
}

void ClearWindow(const WindowRect& rect) {
    ConsoleSetTextColor(LIGHT_GREY);
    ConsoleSetBackground(DARK_GREY);
    // The frame spans width + 1 columns and the shadow adds one more, hence width + 2; the rows
    // extend likewise.
    for (int r = rect.top; r <= rect.top + rect.height + 1; ++r)
        PutRun(r, rect.left, PATTERN, rect.width + 2);
}

int32_t MenuSelect(int n, const char* const* lines, int length, const int* columns,
                   const int* rows) {
    ConsoleShowCursor(false);
    ConsoleSetBackground(BLUE);
    ConsoleSetTextColor(LIGHT_GREY);
    for (int k = 0; k < n; ++k) {
        ConsoleSetPosition(rows[k], columns[k]);
        ConsoleWrite(lines[k], length);
    }
    int current = 1, previous = 1;
    for (;;) {
        ConsoleSetBackground(BLUE);
        ConsoleSetTextColor(LIGHT_GREY);
        ConsoleSetPosition(rows[previous - 1], columns[previous - 1]);
        ConsoleWrite(lines[previous - 1], length);
        ConsoleSetBackground(YELLOW);
        ConsoleSetTextColor(LIGHT_GREY);
        ConsoleSetPosition(rows[current - 1], columns[current - 1]);
        ConsoleWrite(lines[current - 1], length);
        const int32_t key = ReadKey();
        if (key == KEY_END_OF_INPUT) return 0;
        if (key == KEY_CODE_ENTER) return current;
        if (key == SCAN_UP) {
            previous = current;
            if (--current == 0) current = n;
        } else if (key == SCAN_DOWN) {
            previous = current;
            if (++current > n) current = 1;
        }
    }
}

bool ReadFileName(char (&name)[FILE_NAME_SIZE]) {
    for (char& c : name) c = BLANK;
    // Position, from 1, of the cell last typed or blanked. After a backspace it already names the
    // free cell, so the next character does not advance, while a second backspace steps back
    // first: A, B, backspace, backspace, C leaves C in position 1.
    int i = 0;
    bool previous_backspace = false;
    for (;;) {
        const int32_t k = ReadKey();
        if (k == KEY_END_OF_INPUT) return false;
        if (k == KEY_CODE_EXTENDED) {
            ConsoleBell();
            // An extended key arrives as two codes; the second is swallowed here so that it is not
            // stored as a character.
            if (ReadKey() == KEY_END_OF_INPUT) return false;
            continue;
        }
        if (k == KEY_CODE_ENTER) {
            if (name[0] == BLANK) {
                ConsoleBell();
                continue;
            }
            return true;
        }
        if (k == KEY_CODE_BACKSPACE) {
            if (previous_backspace) --i;
            if (i >= 1) {
                PutAt(NAME_ROW, NAME_COLUMN + i, BLANK);
                name[i - 1] = BLANK;
            }
        } else {
            if (!previous_backspace) ++i;
            // Past the end, each further character replaces the twelfth.
            if (i == 13) i = 12;
            PutAt(NAME_ROW, NAME_COLUMN + i, static_cast<char>(k));
            name[i - 1] = static_cast<char>(k);
        }
        previous_backspace = k == KEY_CODE_BACKSPACE;
        if (i == 13) i = 12;
        if (i < 1) i = 1;
    }
}
