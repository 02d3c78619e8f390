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

// A configuration given as its bytes is checked as the file of those bytes
// is: the same lines under the name it is given, the same verdicts.
TEST(LinkCheck, ATextIsCheckedAsTheFileOfItsBytes) {
    const std::vector<std::string> texts = {
        "", "@NS=4;\r\n@A[151]=abc;\r\n@A[999]=1;\r\n", "@NS=7;\n@JU=16;\n@M=10;\n@V[1]=5;\n@IX=3;\n",
        "@NS=4;\n@JU=", "@JU=0;\n@NS=1;\n@V[2]=2;\n"};
    const std::string path = ::testing::TempDir() + "link_check_text.ini";
    for (const std::string& text : texts) {
        std::ofstream(path, std::ios::binary) << text;
        const LinkCheck file = CheckLink(Source(path, {"M=5", "ju=2"}));
        std::remove(path.c_str());
        LinkSource source = Source(path, {"M=5", "ju=2"});
        source.from_text = true;
        source.text = text;
        const LinkCheck held = CheckLink(source);  // no file of that name now
        ASSERT_TRUE(held.readable) << held.error;
        EXPECT_EQ(held.lines, file.lines) << text;
        EXPECT_EQ(held.problems, file.problems) << text;
        EXPECT_EQ(held.status, file.status) << text;
        EXPECT_EQ(held.why, file.why) << text;
        EXPECT_EQ(held.would_start, file.would_start) << text;
        EXPECT_EQ(held.checked, file.checked) << text;
        EXPECT_EQ(held.splits, file.splits) << text;
        EXPECT_EQ(held.split_reason, file.split_reason) << text;
    }
    // The seed of the source is read after the sets, as a link reads it.
    LinkSource seeded = Source("../examples/uncoded-gauss/diplom.ini", {"M=5"});
    seeded.seed = 12345;
    const LinkCheck check = CheckLink(seeded);
    EXPECT_TRUE(HasLine(check, "--set: IX = 12345 (replaces line ")) << check.lines.size();
    EXPECT_TRUE(HasLine(check, "blocks M = 5, seed IX = 12345"));
}

}  // namespace
