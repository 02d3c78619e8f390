// The result report of a run, made from the store with B[1]..B[4] rebuilt
// from counts (LinkResults, LinkCountedResults of engine/link.h): on the
// console, as the run prints it, or as text.
#pragma once

#include <string>

#include "base/parameters.h"

// A line break, then the symbol error, codeword error and refusal
// probabilities B[1], B[3], B[4], each after its label in the 15.7 format.
void WriteReport(const ParameterStore& P);
// The three lines of the report without the line break before them.
void WriteReportLines(const ParameterStore& P);
// Those three lines as UTF-8 text, each ending in a line break.
std::string ReportLinesText(const ParameterStore& P);
