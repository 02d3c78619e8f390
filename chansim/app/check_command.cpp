// `chansim check`: the engine's check of the configuration (CheckLink),
// written as its listing.
#include "app/check_command.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/link.h"

namespace {

// Writes the listing, the status the run would end with and the last line;
// a listing that cannot be written ends with status 101, like a report
// that cannot be written.
int Finish(const LinkCheck& check) {
    for (const std::string& line : check.lines) std::fprintf(stdout, "%s\n", line.c_str());
    if (check.checked) {
        if (check.splits)
            std::fputs("threads: the blocks are independent; the run uses every core (or --threads) "
                       "and can be cut into --blocks ranges\n",
                       stdout);
        else
            std::fprintf(stdout,
                         "threads: the run stays on one thread and cannot be cut into --blocks "
                         "ranges: %s\n",
                         check.split_reason.c_str());
        // The intervals of the records: the models that carry state across
        // blocks make them batch means.
        if (check.carried_state.empty())
            std::fputs("intervals: wilson95 (the blocks are independent trials)\n", stdout);
        else
            std::fprintf(stdout, "intervals: batch-means95 (carried from block to block: %s)\n",
                         check.carried_state.c_str());
    }
    if (check.status != 0)
        std::fprintf(stdout, "the run would end with status %d: %s\n", check.status, check.why.c_str());
    else
        std::fprintf(stdout, "the run would end with status 0%s\n",
                     check.possible_stops ? " unless one of the possible stops above happens" : "");
    std::fputs(check.would_start ? "the run would start\n" : "the run would not start\n", stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "chansim: cannot write the listing: %s\n", std::strerror(errno));
        return 101;
    }
    return check.would_start ? 0 : 1;
}

}  // namespace

void AddCheckCommand(CLI::App& app, RunOptions& options) {
    CLI::App* check = app.add_subcommand(
        "check", "read and check the configuration without running it; list what the run would do");
    check->add_option("CONFIG", options.config_path,
                      "configuration file (default: diplom.ini in the working directory)");
    check->fallthrough();
}

int RunCheckCommand(const RunOptions& options) {
    LinkSource source;
    source.path = options.config_path;
    source.sets = options.sets;
    const LinkCheck check = CheckLink(source);
    if (!check.readable) {
        // The reason names the file.
        std::fprintf(stderr, "chansim: cannot read the configuration: %s\n", check.error.c_str());
        return 1;
    }
    return Finish(check);
}
