// The progress bar of a calculation: a label, a percentage and 20 cells
// that fill as the current time moves from the start to the end of the
// calculation's range.
#pragma once

#include <cstdint>

struct ProgressState {
    int32_t started;  // 1 when the empty bar and the label have been drawn
    int32_t filled;   // cells drawn full so far, 0 to 20
    int32_t percent;  // the percentage shown by the last call (once started)
};

constexpr int PROGRESS_CELLS = 20;

// The share of the range covered, rounded to float; a range of length 0
// counts as complete, and for the display the share is kept within 0..1 (a
// value that is not a number shows as 0).
float ProgressFraction(const float& current, const float& start, const float& end);
// Full cells and whole percent for a fraction, both truncated from the
// products in extended precision.
int ProgressCells(const float& fraction);
int ProgressPercent(const float& fraction);

// Draws what changed: the bar's first cell at (row, column), the label and
// the percentage on the row above. Only grows the bar. The percentage is
// written on every call; the screen is brought up to date only when the
// percentage or the bar has changed, so that a table of a million rows
// does not redraw the terminal (or flush standard output) on every row.
struct ProgressPlace {
    int column, row;  // the bar's first cell
};
void ShowProgress(const float& current, const float& start, const float& end,
                  const ProgressPlace& place, ProgressState& state);
