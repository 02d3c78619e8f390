// What every back-end of the console reads when it draws: the position of
// the next character and the colours it is written in.
#pragma once

// Screen size of the program: the full screen is always 80 x 25.
constexpr int CONSOLE_COLUMNS = 80;
constexpr int CONSOLE_ROWS = 25;

struct ConsolePen {
    int row, column;  // current position, from 1
    int foreground, background;  // PC colour indices 0-15
    bool cursor_visible;
};
