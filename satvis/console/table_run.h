// The six calculations of the menu, from the records to the rows of the
// table: shared by the menu (report file, progress bar on the screen) and
// the command line (report, CSV or JSON, a progress line on standard error
// or none). Row by row the routines run in the menu's order, so that every
// output carries the same values.
#pragma once

#include <cstdint>

#include "console/progress.h"
#include "base/data_writer.h"
#include "base/records.h"
#include "files/report_writer.h"
#include "kepler/geometry.h"

struct TableInputs {
    const OrbitElements* orbit;
    const AntennaSite* site;
    const AntennaPair* pair;
    const RunSettings* settings;
};

// Where the rows go: the report file (the menu's bytes) or the rows as data.
struct TableSink {
    DataFormat format;  // Report, Csv or Json
    ReportFile* report;  // Report
    TableData* data;     // Csv, Json
    float not_finite_time;  // NotFinite: the time of the row that stopped the table
};

// How progress is shown: the screen's bar (anchored at column, row), a line
// on standard error (percent, rewritten in place), or not at all.
enum class ProgressKind { Screen, StandardError, None };
struct TableProgress {
    ProgressKind kind;
    int column, row;       // Screen: the bar's first cell
    ProgressState state;   // Screen
    int shown_percent;     // StandardError: last percentage written, -1 none yet
    const char* label;     // StandardError: what is being computed
};

enum class TableOutcome {
    Complete,
    ScanStepNotPositive,  // zone table: the scan step is not > 0
    ScanStepTooSmall,     // zone table: the scan step does not move the time
    ProbeStepTooSmall,    // zone table: the boundary search cannot step
    BoundaryNotFound,     // zone table: no boundary within the search's pass limit
    DiagnosticStop,       // zone table: the boundary search's diagnostic stop
    ProbeStepTooLarge,    // zone table: the probe step is above a twentieth of the orbit
    ZoneOutOfOrder,       // zone table: a zone out of order (not written)
    WriteFailed,          // the output could not be written (reason in its error number)
    NotFinite,            // a row would hold a value that is not a finite number (not
                          // written; its time in the sink's not_finite_time)
    Terminated            // a termination signal arrived (files/termination.h)
};

// Computes table 1..6 into the sink. Writes the header first; on
// DiagnosticStop diagnostic holds the texts to show. Nothing is closed.
TableOutcome RunTable(const TableInputs& inputs, int table, TableSink& sink,
                      TableProgress& progress, R2cadaDiagnostic& diagnostic);

// The progress display of one step; the standard-error line ends with a
// line end when done is true.
void ShowTableProgress(TableProgress& progress, const float& current, const float& start,
                       const float& end, bool done);

// Rows of the time grid of tables 2 to 6: the whole number of steps from
// table_start that reach table_end, plus one, worked out in extended
// precision from the stored values; 0 for a step of 0 and for a count that
// is not a number or not positive.
int64_t TableRowCount(const RunSettings& settings);
