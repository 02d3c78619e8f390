// The screen elements of satvis: the shaded background, framed windows with
// a drop shadow, the highlight-bar menu and the one-line editor of the
// output file name.
#pragma once

#include <cstdint>

// A window covers columns left .. left + width and rows top .. top + height,
// frame included; its shadow lies one column to the right and one row below.
struct WindowRect {
    int16_t left, top, width, height;
};

// The screen's text columns and rows, asked by DrawBackground and used by
// DrawWindow and the closing screen.
struct ScreenSize {
    int columns, rows;
};
extern ScreenSize g_screen_size;

// Background pattern on every row but the last.
void DrawBackground();
// A framed window with its shadow; a window that would run past the right
// or bottom edge is made narrower or lower, and rect says so afterwards.
void DrawWindow(WindowRect& rect);
// The background pattern again over a window and its shadow.
void ClearWindow(const WindowRect& rect);

// n lines (code page 866, each length characters), line k drawn at
// (rows[k], columns[k]); the arrow keys (or H and P) move the highlight,
// Enter picks. Returns 1 .. n, or 0 when the input has ended.
int32_t MenuSelect(int n, const char* const* lines, int length, const int* columns,
                   const int* rows);

// Name editor at row 19, columns 44 to 55 (the prompt already on the
// screen). Returns true with the 12 characters of the name (blank-padded),
// or false when the input ended first.
constexpr int FILE_NAME_SIZE = 12;
bool ReadFileName(char (&name)[FILE_NAME_SIZE]);
