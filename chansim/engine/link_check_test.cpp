// The check of a configuration as values: what `chansim check` lists, the
// status the run would end with, and the threads verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/link.h"

namespace {

bool HasLine(const LinkCheck& check, const std::string& text) {
    return std::any_of(check.lines.begin(), check.lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

LinkSource Source(const std::string& path, std::vector<std::string> sets = {}) {
    LinkSource source;
    source.path = path;
    source.sets = std::move(sets);
    return source;
}

TEST(LinkCheck, ASoundConfigurationWouldRunOnEveryThread) {
    const LinkCheck check = CheckLink(Source("../examples/uncoded-gauss/diplom.ini"));
    ASSERT_TRUE(check.readable) << check.error;
    ASSERT_FALSE(check.lines.empty());
    EXPECT_EQ(check.lines.front().rfind("configuration ../examples/uncoded-gauss/diplom.ini: ", 0), 0u);
    EXPECT_TRUE(check.problems.empty());
    EXPECT_EQ(check.status, 0);
    EXPECT_TRUE(check.would_start);
    EXPECT_TRUE(check.checked);
    EXPECT_TRUE(check.splits) << check.split_reason;
    // The records after the file are checked as the run reads them.
    const LinkCheck none = CheckLink(Source("../examples/uncoded-gauss/diplom.ini", {"M=0"}));
    EXPECT_TRUE(HasLine(none, "--set: M = 0 (replaces line "));
    EXPECT_TRUE(HasLine(none, "warning: M = 0: no block is simulated"));
    const LinkCheck unknown = CheckLink(Source("../examples/uncoded-gauss/diplom.ini", {"Q=1"}));
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.why, "--set Q: no record has this name");
    EXPECT_FALSE(unknown.would_start);
}

TEST(LinkCheck, EveryProblemIsListedAndTheFirstGivesTheStatus) {
    const std::string path = ::testing::TempDir() + "link_check_test.ini";
    std::ofstream(path, std::ios::binary) << "@NS=4;\r\n@A[151]=abc;\r\n@A[999]=1;\r\n";
    const LinkCheck check = CheckLink(Source(path));
    std::remove(path.c_str());
    ASSERT_TRUE(check.readable) << check.error;
    // The bad value, the bad name, the code dimensions of what was read.
    ASSERT_EQ(check.problems.size(), 3u);
    EXPECT_EQ(check.problems[0], path + " line 2: \"A[151]\" = \"abc\": not a valid number; the reading "
                                        "stops here (bad-value message, status 1)");
    EXPECT_EQ(check.problems[1], path + " line 3: \"A[999]\": not a valid entry of V, A or B; the "
                                        "reading would stop here too (bad-name message, status 1)");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.why, path + " line 2: a value that is not a number");
    EXPECT_FALSE(check.would_start);
    EXPECT_FALSE(check.checked);  // the code-dimension checks refuse it: no threads verdict
    for (const std::string& p : check.problems)
        EXPECT_NE(std::find(check.lines.begin(), check.lines.end(), p), check.lines.end()) << p;

    const LinkCheck missing = CheckLink(Source(path));
    EXPECT_FALSE(missing.readable);
    EXPECT_NE(missing.error.find(path), std::string::npos) << missing.error;
}

}  // namespace
