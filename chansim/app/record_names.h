// Names of the records given on the command line (--set NAME=VALUE): a
// name the reader would ignore is a typo there, refused with the nearest
// known names. The configuration file keeps ignoring unknown names.
#pragma once

#include <string>
#include <vector>

// Up to `count` known record names nearest to `name`: the name itself
// folded (blanks out, upper case) when it is a known one, then the names
// a few common words stand for (SEED is IX, SIGMA is A[151]), then the
// known names of the smallest edit distance, ties in the reader's order
// (JU, NS, M, IX, V[i], A[i], B[i]).
std::vector<std::string> NearestRecordNames(const std::string& name, size_t count = 3);

// The reason a command-line record "NAME=VALUE" is refused for its name,
// or "" when the reader takes the name (a bad index or value is left to
// the reader, which names it as it does for the file).
std::string CommandLineNameProblem(const std::string& assignment);
