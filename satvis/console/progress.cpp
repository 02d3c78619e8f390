/*
 * Draws a text-mode progress bar and works out its numbers. ShowProgress turns the current time
 * into a fraction, then into cells and percent, and compares them with the caller's ProgressState
 * to draw just the new cells. The state must start zeroed and be kept between the calls of one
 * calculation.
 */
#include "console/progress.h"

#include <cmath>
#include <cstdlib>

#include "console/console.h"
#include "base/cp866.h"

namespace {

constexpr char EMPTY_CELL = '\xB0';
constexpr char FULL_CELL = '\xDB';

const char* Label() {
    static char label[16] = {};
    // Converted on the first call and kept; later calls find a first byte that is not zero.
    if (label[0] == '\0' && Utf8ToCp866("Выполненно ", label, sizeof label) < 0) std::abort();
    return label;
}

}  // namespace

float ProgressFraction(const float& current, const float& start, const float& end) {
    if (end == start) return 1.0f;
    float f = static_cast<float>((static_cast<long double>(current) - start) /
                                 (static_cast<long double>(end) - start));
    if (!(f >= 0.0f)) f = 0.0f;  // below 0, or not a number
    if (f > 1.0f) f = 1.0f;
    return f;
}

// The conversion to int drops the fraction towards zero, which is what
// trunc followed by the conversion gives, for every product that fits.
int ProgressCells(const float& fraction) {
    return static_cast<int>(static_cast<long double>(fraction) * 20.0L);
}

int ProgressPercent(const float& fraction) {
    return static_cast<int>(static_cast<long double>(fraction) * 100.0L);
}

void ShowProgress(const float& current, const float& start, const float& end,
                  const ProgressPlace& place, ProgressState& state) {
    const int column = place.column;
    const int row = place.row;
    ConsoleShowCursor(false);
    ConsoleSetTextColor(7);
    ConsoleSetBackground(1);
    if (!state.started) {
        char cells[PROGRESS_CELLS];
        for (char& c : cells) c = EMPTY_CELL;
        ConsoleSetPosition(row, column);
        ConsoleWrite(cells, PROGRESS_CELLS);
        ConsoleSetPosition(row - 1, column + 2);
        ConsoleWrite(Label(), 11);
    }
    const float f = ProgressFraction(current, start, end);
    const int cells = ProgressCells(f);
    const int percent = ProgressPercent(f);
    char text[6] = {' ', ' ', ' ', ' ', ' ', '%'};
    int value = percent;
    // Digits are set from the right, so 34 gives two blanks, 34, a blank and the percent sign; 0
    // still gets its one digit.
    for (int k = 3; k >= 0; --k) {
        text[k] = static_cast<char>('0' + value % 10);
        value /= 10;
        if (value == 0) break;
    }
    // The label ends at column + 12 with a blank, which the percentage's first character
    // overwrites.
    ConsoleSetPosition(row - 1, column + 12);
    ConsoleWrite(text, 6);
    // Worked out before the state is updated below, or no change would be seen.
    const bool changed = !state.started || percent != state.percent || cells > state.filled;
    if (!(cells == state.filled && state.started)) {
        for (int k = state.filled + 1; k <= cells; ++k) {
            ConsoleSetPosition(row, column + k - 1);
            ConsoleWrite(&FULL_CELL, 1);
        }
        if (cells > state.filled) state.filled = cells;
        state.started = 1;
    }
    state.percent = percent;
    if (changed) ConsoleFlush();
}
