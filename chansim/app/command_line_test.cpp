/*
 * Runs argument lists through ParseCommandLineStatus and checks the returned status, then the
 * options it filled in. Parse builds a C-style argv for each list and swallows the printed help or
 * error line, so the cases compare statuses and not wording.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parses the arguments after the program's name; the status comes back
// instead of ending the program.
int Parse(std::vector<std::string> arguments, RunOptions& options) {
    // Inserted before the pointers are taken: a later insertion could move the strings and leave
    // argv dangling. An empty list thus gives argc 1, the plain run.
    arguments.insert(arguments.begin(), "chansim");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = ParseCommandLineStatus(static_cast<int>(arguments.size()), argv.data(), options);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return status;
}

TEST(CommandLine, StatusInsteadOfTheEnd) {
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{}, -1},
        {{"link.ini", "--quiet"}, -1},
        {{"sweep", "link.ini", "--ebn0", "0:1:3"}, -1},
        {{"--version"}, 0},
        {{"merge", "--help"}, 0},
        {{"--threads", "0"}, 2},
        {{"--set", "M"}, 2},
        {{"--blocks", "1:10"}, 2},  // without --counts
        {{"--no-such-option"}, 2},
    };
    // Fresh options for each case, since parsing writes into them.
    for (const auto& c : cases) {
        RunOptions options;
        EXPECT_EQ(Parse(c.arguments, options), c.status)
            << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

TEST(CommandLine, SeedIsTheLastRecord) {
    RunOptions options;
    // --seed comes first here, yet IX=7 must follow M=10.
    ASSERT_EQ(Parse({"link.ini", "--seed", "7", "--set", "M=10"}, options), -1);
    EXPECT_TRUE(options.any_argument);
    EXPECT_EQ(options.config_path, "link.ini");
    EXPECT_EQ(options.sets, (std::vector<std::string>{"M=10", "IX=7"}));
}

}  // namespace
