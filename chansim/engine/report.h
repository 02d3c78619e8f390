// The result report of a run, made from the store with B[1]..B[4] rebuilt
// from counts (LinkResults, LinkCountedResults of engine/link.h): on the
// the text the run prints (the commands write it on the console).
#pragma once

#include <string>

#include "base/parameters.h"

// The symbol error, codeword error and refusal probabilities B[1], B[3],
// B[4], each after its label in the 15.7 format, as UTF-8 text, each line
// ending in a line break (the run prints a line break before them).
std::string ReportLinesText(const ParameterStore& P);
