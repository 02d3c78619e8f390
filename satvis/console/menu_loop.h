// The program of satvis: start-up, the menu loop and the closing screen.
#pragma once

#include <cstdint>

#include "base/records.h"

// Runs the program in the working directory and returns its exit status:
// 0 after "Выход" (or the end of input), 2 when the orbit file (normally
// "orbita.dat") cannot be read, holds no ellipse or a baseline beyond the
// Earth. Failures of the report file (the orbit file given as its name
// among them) and the diagnostic stop of the zone boundary search end the
// process from inside (status 2 and 1); a termination signal ends it by the
// signal, with the report's temporary file removed.
int RunSatvis(const char* orbit_file);

// TableRowCount, the rows of the time grid, is in table_run.h.
#include "console/table_run.h"
