// The program of satvis: start-up, the menu loop and the closing screen.
#pragma once

#include <cstdint>

#include "files/records.h"

// Runs the program in the working directory and returns its exit status:
// 0 after "Выход" (or the end of input), 2 when "orbita.dat" cannot be read
// or holds no ellipse. Failures of the report file and the diagnostic stop
// of the zone boundary search end the process from inside (status 2 and 1).
int RunSatvis();

// Rows of the time grid of menu lines 2 to 6: the whole number of steps
// from table_start that reach table_end, plus one, worked out in extended
// precision from the stored values; 0 for a step of 0 and for a count that
// is not a number or not positive.
int64_t TableRowCount(const RunSettings& settings);
