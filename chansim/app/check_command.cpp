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

// Writes the listing; a listing that cannot be written ends with status
// 101, like a report that cannot be written.
int Finish(const LinkCheck& check) {
    // The whole text is built before the first byte goes out, so it is written in one call by its
    // size. The count fwrite returns is not looked at; the test below finds a failure.
    const std::string listing = CheckListingText(check);
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    // stdout may hold the text in its buffer, so a full disk can show only at the flush; ferror
    // also catches an error from an earlier write, which a later flush need not report.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "chansim: cannot write the listing: %s\n", std::strerror(errno));
        return 101;
    }
    // The exit status follows would_start alone: a run that would start but end with a nonzero
    // status still gives 0 here.
    return check.would_start ? 0 : 1;
}

}  // namespace

// Forms the text without printing it. The check's own lines come first because the status sentence
// points to the possible stops "above"; the verdict on starting is always last.
std::string CheckListingText(const LinkCheck& check) {
    std::string text;
    for (const std::string& line : check.lines) text += line + "\n";
    if (check.checked) {
        // The order of the branches matters: the first two take the links without a state pass, so
        // the third needs to test only for writes. A link with a state pass and no writes falls to
        // the last.
        if (check.splits && !check.state_pass && check.writes)
            text += "threads: the blocks are independent; the run uses every core (or --threads) "
                    "and can be cut into --blocks ranges, the lines that its models write kept by "
                    "chunk and put out in block order: " +
                    check.split_reason + "\n";
        else if (check.splits && !check.state_pass)
            text += "threads: the blocks are independent; the run uses every core (or --threads) "
                    "and can be cut into --blocks ranges\n";
        else if (check.splits && check.writes)
            text += "threads: the run uses every core (or --threads) and can be cut into --blocks "
                    "ranges, each chunk started from a state pass run ahead of the threads (a "
                    "range that starts late passes the blocks before it), the lines that its "
                    "models write kept by chunk and put out in block order: " +
                    check.split_reason + "\n";
        else  // every checked link splits
            text += "threads: the run uses every core (or --threads) and can be cut into --blocks "
                    "ranges, each chunk started from a state pass run ahead of the threads (a "
                    "range that starts late passes the blocks before it): " +
                    check.split_reason + "\n";
        // The intervals of the records: the models that carry state across
        // blocks make them batch means.
        if (check.carried_state.empty())
            text += "intervals: wilson95 (the blocks are independent trials)\n";
        else
            text += "intervals: batch-means95 (carried from block to block: " +
                    check.carried_state + ")\n";
    }
    // Possible stops are mentioned only beside status 0; a nonzero status gives its reason
    // instead.
    if (check.status != 0)
        text += "the run would end with status " + std::to_string(check.status) + ": " + check.why + "\n";
    else
        text += std::string("the run would end with status 0") +
                (check.possible_stops ? " unless one of the possible stops above happens" : "") + "\n";
    text += check.would_start ? "the run would start\n" : "the run would not start\n";
    return text;
}

// CLI11 keeps a reference to options.config_path and fills it while parsing, so options must
// outlive the parse.
void AddCheckCommand(CLI::App& app, RunOptions& options) {
    CLI::App* check = app.add_subcommand(
        "check", "read and check the configuration without running it; list what the run would do");
    check->add_option("CONFIG", options.config_path,
                      "configuration file (default: diplom.ini in the working directory)");
    // Arguments the subcommand does not know go back to the parent app, so its options may also
    // follow "check".
    check->fallthrough();
}

int RunCheckCommand(const RunOptions& options) {
    LinkSource source;
    source.path = options.config_path;
    source.sets = options.sets;
    const LinkCheck check = CheckLink(source);
    // An unreadable configuration ends with 1, as does a run that would not start, but it leaves
    // stdout empty.
    if (!check.readable) {
        // The reason names the file.
        std::fprintf(stderr, "chansim: cannot read the configuration: %s\n", check.error.c_str());
        return 1;
    }
    return Finish(check);
}
