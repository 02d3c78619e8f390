// The terminal back-end of the console, drawn with the terminal library
// (ncursesw): the full screen of 80 x 25 cells in the 16 colours of the PC
// text screen (the nearest of 8 where the terminal has no more), code page
// 866 shown as Unicode and control codes as the PC screen's glyphs; on a
// larger terminal it stands in the middle with the background pattern round
// it, on a smaller one only a line that gives the sizes is shown until it
// fits; after any change of size it is drawn anew whole. After the full
// screen is left for the closing screen, the texts go to the terminal's
// normal screen directly through its capability strings (the direct form).
// The terminal library's key reading is here too, since it follows the
// changes of size.
#pragma once

#include "console/console_pen.h"
#include "console/key_input.h"
#include "console/keys.h"

struct screen;  // the terminal library's SCREEN

// One cell of the program's screen: the code page 866 character and its
// colours.
struct ScreenCell {
    unsigned char code;
    unsigned char foreground, background;
};

struct CursesScreen {
    screen* terminal;
    bool active;      // the full screen is up
    int colours;      // 0, 8 or 16 usable colours
    short pairs[16][16];
    short next_pair;
    bool direct_corner_unsafe;  // writing the last cell would scroll the terminal
    // The program's screen, kept here as well, and its layout on the
    // terminal.
    ScreenCell cells[CONSOLE_ROWS][CONSOLE_COLUMNS];
    int laid_rows, laid_columns;  // the terminal size the layout is for
    int top, left;                // terminal row and column of the screen's cell (1, 1), from 0
    bool too_small;
};

// Fills the program's screen with blanks, light grey on black.
void CursesClearCells(CursesScreen& curses);

// Takes the terminal into the full screen; false when the terminal library
// cannot drive it.
bool CursesStart(CursesScreen& curses);
// Lays the program's screen out anew for the terminal's present size and
// draws it whole.
void CursesRelayout(CursesScreen& curses, const ConsolePen& pen);
// Leaves the full screen (idempotent).
void CursesLeave(CursesScreen& curses);

void CursesWrite(CursesScreen& curses, const ConsolePen& pen, const char* cp866, int count);
void CursesShowCursor(const CursesScreen& curses, bool on);
// Follows a change of size and shows what was drawn, the cursor at the pen.
void CursesFlush(CursesScreen& curses, const ConsolePen& pen);
void CursesBell();

// One key from the terminal library, queued in keys (end_of_input set at
// the end of the input, or by Esc while the terminal is too small).
void CursesReadKey(CursesScreen& curses, const ConsolePen& pen, KeyInput& keys,
                   TerminationCheck stop);

// The direct form, after CursesLeave.
void DirectStart(CursesScreen& curses);
void DirectWrite(const CursesScreen& curses, const ConsolePen& pen, const char* cp866, int count);
// The pen's colours by the terminal's capability strings.
void DirectColours(const CursesScreen& curses, const ConsolePen& pen);
void DirectShowCursor(bool on);
// Default colours, attributes and cursor back.
void DirectReset();
// The terminal's own size (80 x 25 when it cannot be asked).
void DirectScreenSize(int& columns, int& rows);
