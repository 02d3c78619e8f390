// `chansim check [CONFIG]`: reads and checks a configuration without
// running it, and lists what the run would do with it.
#pragma once

#include <string>

#include "app/options.h"
#include "engine/link.h"

namespace CLI {
class App;
}

// Registers the subcommand; its CONFIG goes into options.config_path.
void AddCheckCommand(CLI::App& app, RunOptions& options);

// Lists, with the file's line numbers: every record read and what it sets,
// every record ignored and why, the records that stop the reading, the
// code-dimension checks, selectors whose model does not take their value,
// the reserved models the run would reach, the arithmetic stops the
// parameters make possible, the B entries and M <= 0, and the derived
// values (code rate, noise deviation and its Eb/N0, interference samples).
// Returns 0 when the run would start and go on past its first block, 1
// otherwise.
int RunCheckCommand(const RunOptions& options);

// The listing as the command writes it on standard output: the check's
// lines, the threads verdict, the status the run would end with and whether
// it would start, each with its line break.
std::string CheckListingText(const LinkCheck& check);
