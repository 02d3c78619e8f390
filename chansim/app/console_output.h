// What the commands write on the console from the texts the engine returns:
// the result report and the models' text.
#pragma once

#include <string>

#include "base/parameters.h"

// A line break, then the symbol error, codeword error and refusal
// probabilities B[1], B[3], B[4], each after its label in the 15.7 format
// (the lines of ReportLinesText, engine/report.h).
void WriteReport(const ParameterStore& P);
// The three lines of the report without the line break before them.
void WriteReportLines(const ParameterStore& P);

// Writes model text (UTF-8, '\n' for a line break) on the console.
void ConsoleWriteModelText(const std::string& text);
