// The families' tables: names unique, every selector value of a dispatcher
// in its table, and the placeholder names the dispatchers write.
#include "modem/parameter_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "channel/channel_tables.h"

// Checks the gathered names by walking the whole list and looking each one up, then by fixed
// examples, among them an entry that four names share. Further cases find families by their
// display name and check which selector values are models, and one works through the limiter's
// sample count. The last test rebuilds the names table as Markdown and compares it with the
// reference page on disk, so it depends on the working directory.
TEST(ParameterNames, AreUniqueAndFindTheirEntry) {
    std::set<std::string_view> seen;
    for (const ParameterName& entry : AllParameterNames()) {
        EXPECT_TRUE(seen.insert(entry.name).second) << entry.name;
        // Compares addresses, not contents: the lookup must return the element of the shared list
        // itself. As the first match wins, the second of two equal names would fail here too.
        EXPECT_EQ(FindParameterName(entry.name), &entry);
        EXPECT_TRUE(entry.array == 'A' || entry.array == 'V') << entry.name;
        EXPECT_GE(entry.index, 1);
        EXPECT_LE(entry.index, entry.array == 'A' ? 250 : 20);
        EXPECT_FALSE(entry.unit.empty()) << entry.name;
        EXPECT_FALSE(entry.read_by.empty()) << entry.name;
        for (char c : entry.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    }
    // The array form is not accepted as a name, and a capital letter is enough to miss.
    EXPECT_EQ(FindParameterName("A[151]"), nullptr);
    EXPECT_EQ(FindParameterName("Noise_deviation"), nullptr);
}

TEST(ParameterNames, NamedExamples) {
    struct Case { const char* name; char array; int index; };
    const Case cases[] = {
        {"noise_deviation", 'A', 151}, {"window_width", 'A', 171}, {"sampling_step", 'A', 174},
        {"timing_offset", 'A', 131},   {"channel_type", 'V', 7},   {"decision_threshold", 'A', 191},
    };
    for (const Case& c : cases) {
        const ParameterName* entry = FindParameterName(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->array, c.array);
        EXPECT_EQ(entry->index, c.index);
    }
    // The order is part of the check: families in their gathered order, then rows as each table
    // holds them, so moving a row changes this string.
    EXPECT_EQ(NamesOfEntry('A', 171), "window_width, modulation_parameter, limiter_level, sampling_span");
    EXPECT_EQ(NamesOfEntry('A', 250), "");
}

TEST(ModelFamilies, PlaceholdersAndKinds) {
    struct Case { const char* family; int value; const char* placeholder; bool model; };
    const Case cases[] = {
        {"radio channel type", 1, nullptr, true},  {"radio channel type", 8, "R08CZ", false},
        {"radio channel type", 9, "R08CB", false}, {"radio channel type", 25, "R08CR", false},
        {"fading model", 8, "R08CA", false},       {"synchronous detector", 0, nullptr, true},
        {"code type (KODER)", 3, "R08AF", false},  {"decoder type", 10, "R08BW", false},
        {"message source type (ISTINF)", 12, "R08BR", false},
        {"timing-error model", 10, "R08C9", false},
    };
    for (const Case& c : cases) {
        const ModelFamily* family = nullptr;
        // The match is on the exact display name, so a renamed family leaves the pointer null and
        // the assertion below stops the test before it is used.
        for (const ModelFamily* f : AllModelFamilies())
            if (f->name == c.family) family = f;
        ASSERT_NE(family, nullptr) << c.family;
        const char* placeholder = family->PlaceholderOf(c.value);
        // A null placeholder in a case means that the family must return null for that value.
        if (c.placeholder) {
            ASSERT_NE(placeholder, nullptr);
            EXPECT_STREQ(placeholder, c.placeholder);
        } else {
            EXPECT_EQ(placeholder, nullptr);
        }
        EXPECT_EQ(family->IsModel(c.value), c.model);
    }
    // The values just outside the channel table: 25 still has a placeholder above, while 26 and 0
    // have no row.
    EXPECT_EQ(ChannelFamily().Find(26), nullptr);
    EXPECT_EQ(ChannelFamily().Find(0), nullptr);
}

TEST(ChannelTable, LimiterInstants) {
    RealParams A{};
    A[171] = Store6(2.5L);
    A[174] = Store6(1.0L);  // 2.5 + 1 = 3.5: halves to the even 4
    // Starts at a value that is not expected, so a call that succeeds without writing n fails the
    // check.
    int64_t n = -1;
    ASSERT_TRUE(LimiterSamples(A, n));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(LimiterInstants(A), 4.0L);
    // A zero in A[174] makes LimiterSamples return false, and LimiterInstants gives 0 for the same
    // parameters.
    A[174] = Store6(0.0L);
    EXPECT_FALSE(LimiterSamples(A, n));
    EXPECT_EQ(LimiterInstants(A), 0.0L);
    // A negative A[171] is not a failure: the call succeeds with a count of 0, never a negative
    // one.
    A[171] = Store6(-5.0L);
    A[174] = Store6(1.0L);
    ASSERT_TRUE(LimiterSamples(A, n));
    EXPECT_EQ(n, 0);
}

namespace {

// The rows of the names table in docs/parameters.md, as the tables give them.
std::string NamesSection() {
    std::string text = "| Name | Entry | Unit | Read by | Meaning |\n|---|---|---|---|---|\n";
    for (const ParameterName& entry : AllParameterNames())
        text += "| `" + std::string(entry.name) + "` | `" + EntryText(entry) + "` | " +
                std::string(entry.unit) + " | " + std::string(entry.read_by) + " | " +
                std::string(entry.meaning) + " |\n";
    return text;
}

}  // namespace

// The reference page lists every named entry with its unit and the models
// that read it, exactly as the tables hold them, and describes every entry
// that has a name in its own section.
TEST(ParameterNames, ReferencePageAgrees) {
    std::ifstream file("../docs/parameters.md");
    ASSERT_TRUE(file) << "run from chansim/ in the source tree";
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string page = buffer.str();
    const std::string heading = "## Names of the entries\n";
    const size_t start = page.find(heading);
    ASSERT_NE(start, std::string::npos);
    // Searching from the heading keeps an earlier table with the same first column from being
    // taken instead.
    const size_t table = page.find("| Name |", start);
    ASSERT_NE(table, std::string::npos);
    // A blank line ends the table, and end is the newline of the last row. The length end + 1 -
    // table keeps that newline, which NamesSection also writes: a table at 100 with end at 180
    // gives 81 characters. Where the table closes the page, substr cuts the length at the end of
    // the text.
    size_t end = page.find("\n\n", table);
    if (end == std::string::npos) end = page.size();
    EXPECT_EQ(page.substr(table, end + 1 - table), NamesSection())
        << "the section should read:\n" << NamesSection();
    const size_t described = page.find("## Real parameters");
    ASSERT_NE(described, std::string::npos);
    for (const ParameterName& entry : AllParameterNames())
        EXPECT_NE(page.find("`" + EntryText(entry) + "`"), std::string::npos) << entry.name;
}
