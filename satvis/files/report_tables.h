// The six tables of the report, numbered as the menu lines that produce
// them: 1 visibility zones, 2 range and radial velocity, 3 azimuth and
// elevation, 4 angular rates, 5 range difference, 6 range-rate difference.
#pragma once

#include <cstdint>

#include "files/report_writer.h"

// The header lines of table 1 to 6.
bool WriteTableHeader(ReportFile& report, int table);

// Table 1: a zone line (number, entry time, exit time, duration, s), and the
// line that says no zone was found.
bool WriteZoneRow(ReportFile& report, int32_t zone, float entry_time, float exit_time,
                  float duration);
bool WriteNoZoneRow(ReportFile& report);

// Tables 2 to 6: the row of a time at which the satellite is not visible.
bool WriteNotVisibleRow(ReportFile& report, float t);

// Tables 2 to 4: t followed by count (2 or 3) values.
bool WriteValuesRow(ReportFile& report, float t, const float* values, int count);

// Tables 5 and 6: t, the table's run of blanks, the difference.
bool WriteDifferenceRow(ReportFile& report, int table, float t, float difference);

// The code page 866 bytes of the texts, for tests and the screen: the
// headers of table 1 to 6 (line 0..2 of table 1, line 0 of the others), the
// no-zone text and the no-visibility text.
const char* ReportHeaderText(int table, int line);
const char* NoZoneText();
const char* NotVisibleText();
