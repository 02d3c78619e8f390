/*
 * Checks the configuration reader from the smallest rule up to the whole reading. Tables of texts
 * first fix which values and indexes are accepted, then records built from "NAME=VALUE" are
 * classified, and the limits of the 32-bit integers and of the store's Real6 are probed on both
 * sides. The last tests run the whole reading from bytes in memory and compare what it shows with
 * the text ReadingScreenText makes for the same input. They also capture standard output, because
 * the reading must leave its text in the ConsoleText it is given and print nothing itself.
 */
#include "engine/config.h"

#include <gtest/gtest.h>

#include "base/screen_text.h"
#include "base/stop_status_test.h"
#include "engine/checks.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One text for ParseConfigValue. For a refused text the value column is a filler that is not
// compared.
struct ValueCase {
    const char* text;
    bool valid;
    long double value;  // expected when valid
};

// Blanks may lead but not trail, and tabs and line ends are refused on either side. An exponent
// may be at most 4999 in size, counted without its leading zeros: 1E-4999 is taken and becomes 0,
// while 1E-5000 is refused although it would also be 0. On the large side the number must fit the
// extended range, so 1.18E4932 passes and 1.2E4932 does not.
const ValueCase kValueCases[] = {
    {"16", true, 16.0L},
    {" 16", true, 16.0L},
    {"     -2.5", true, -2.5L},
    {"+7", true, 7.0L},
    {"5.", true, 5.0L},
    {".5", true, 0.5L},
    {"0.1", true, 0.1L},  // correctly rounded to extended
    {"1E3", true, 1000.0L},
    {"1e+3", true, 1000.0L},
    {"25e-1", true, 2.5L},
    {"1E4999", false, 0.0L},  // beyond the extended range
    {"1E-4999", true, 0.0L},
    {"1E0004999", false, 0.0L},
    {"1E-0004999", true, 0.0L},
    {"1E5000", false, 0.0L},
    {"1E-5000", false, 0.0L},
    {"1E+39", true, 1E+39L},
    {"1E-45", true, 1E-45L},
    {"1.2E4932", false, 0.0L},
    {"1E4932", true, 1E4932L},
    {"1.18E4932", true, 1.18E4932L},
    {"", false, 0.0L},
    {"   ", false, 0.0L},
    {".", false, 0.0L},
    {"+", false, 0.0L},
    {"-.", false, 0.0L},
    {"E5", false, 0.0L},
    {"1E", false, 0.0L},
    {"1E+", false, 0.0L},
    {"1 ", false, 0.0L},
    {"\t1", false, 0.0L},
    {"1\r\n", false, 0.0L},
    {"\n1", false, 0.0L},
    {"0x10", false, 0.0L},
    {"inf", false, 0.0L},
    {"nan", false, 0.0L},
    {"INFINITY", false, 0.0L},
    {"1,5", false, 0.0L},
    {"1.2.3", false, 0.0L},
    {"--1", false, 0.0L},
    {"1d5", false, 0.0L},
    {"1E2.5", false, 0.0L},
    {"16;", false, 0.0L},
};

// Value and verdict are compared exactly, with no tolerance, since the parser has to give the same
// extended number as the compiler's own literal.
TEST(ConfigValue, Grammar) {
    for (const ValueCase& c : kValueCases) {
        long double v = -99.0L;
        const bool ok = ParseConfigValue(c.text, static_cast<int>(std::strlen(c.text)), v);
        EXPECT_EQ(ok, c.valid) << '"' << c.text << '"';
        if (ok && c.valid) {
            EXPECT_EQ(v, c.value) << '"' << c.text << '"';
        }
    }
}

// The limit counts characters, not significant digits: 254 zeros and a 1 make 255 characters and
// read as 1, and one more leading zero makes 256 and is refused.
TEST(ConfigValue, TextLength) {
    std::string text(254, '0');
    text += '1';
    long double v = 0.0L;
    EXPECT_TRUE(ParseConfigValue(text.data(), static_cast<int>(text.size()), v));
    EXPECT_EQ(v, 1.0L);
    text.insert(text.begin(), '0');
    EXPECT_FALSE(ParseConfigValue(text.data(), static_cast<int>(text.size()), v));
}

TEST(ConfigValue, ExactDecimalConversion) {
    // Decimal to extended is correctly rounded: the nearest extended values
    // of these decimals, written as exact binary fractions.
    long double v = 0.0L;
    ASSERT_TRUE(ParseConfigValue("4.656613E-10", 12, v));
    EXPECT_EQ(v, 4.656613E-10L);
    ASSERT_TRUE(ParseConfigValue("3.1415926", 9, v));
    EXPECT_EQ(v, 3.1415926L);
    // 2^64 + 1 is halfway between two extended values: ties to even.
    ASSERT_TRUE(ParseConfigValue("18446744073709551617", 20, v));
    EXPECT_EQ(v, std::ldexp(1.0L, 64));
    // A long run of digits far past the 64th bit still decides the rounding.
    const char* just_above = "18446744073709551617.000000000000000000000000000001";
    // Near 2^64 extended values lie 2 apart, so 2^64 + 1 is a tie and goes down to the even 2^64.
    // The final 1, thirty places after the point, lifts the number just above the tie, and the
    // result must be 2^64 + 2; the expression below gives that 2 as 16 / 8.
    ASSERT_TRUE(ParseConfigValue(just_above, static_cast<int>(std::strlen(just_above)), v));
    EXPECT_EQ(v, std::ldexp(1.0L, 64) + 2.0L * 2.0L * 2.0L * 2.0L / 8.0L);
}

// One index text with the upper limit of its array: 20 for V and B, 250 for A.
struct IndexCase {
    const char* text;
    int limit;
    bool valid;
    int index;
};

// Two rows guard against wrap-around: 65539 is 65536 + 3 and would pass as 3 if cut to 16 bits,
// and the row of 23 digits exceeds 64 bits. "-0" is a well-formed integer but falls below the
// lowest index, 1.
const IndexCase kIndexCases[] = {
    {"1", 20, true, 1},      {"20", 20, true, 20},    {"21", 20, false, 0},
    {"250", 250, true, 250}, {"251", 250, false, 0},  {"0", 20, false, 0},
    {"-3", 250, false, 0},   {"+3", 20, true, 3},     {" 3", 20, true, 3},
    {"3 ", 20, false, 0},    {"", 20, false, 0},      {" ", 20, false, 0},
    {"x", 20, false, 0},     {"3x", 20, false, 0},    {"65539", 250, false, 0},
    {"99999999999999999999999", 250, false, 0},       {"007", 20, true, 7},
    {"-0", 20, false, 0},    {"+", 20, false, 0},     {"1.0", 20, false, 0},
};

TEST(ConfigIndex, Rules) {
    for (const IndexCase& c : kIndexCases) {
        int index = -1;
        const bool ok =
            ParseConfigIndex(c.text, static_cast<int>(std::strlen(c.text)), c.limit, index);
        EXPECT_EQ(ok, c.valid) << '"' << c.text << '"' << " limit " << c.limit;
        // The index is compared only after an acceptance; what a refused text leaves in it is not
        // tested.
        if (ok && c.valid) {
            EXPECT_EQ(index, c.index) << '"' << c.text << '"';
        }
    }
}

}  // namespace

namespace {

// Builds a record the way an extra "NAME=VALUE" record is built, so the name must hold no "=": the
// split is made at the first one.
ConfigRecord Record(const std::string& name, const std::string& value) {
    ConfigRecord r;
    EXPECT_TRUE(RecordFromAssignment(name + "=" + value, r));
    return r;
}

TEST(RecordRules, ClassifiedAsTheReaderStoresThem) {
    struct Case {
        const char* name;
        const char* value;
        RecordKind kind;
        int index;
    };
    // Letter case and blanks decide between ignored and bad: "v[1]" and "JU " match nothing and
    // are ignored, while "Alpha" begins with a capital A, is taken for an array entry and fails as
    // a bad name.
    const Case cases[] = {
        {"JU", "16", RecordKind::kJU, 0},     {"M", "5", RecordKind::kM, 0},
        {"V[3]", "2.5", RecordKind::kV, 3},   {"A[250]", "0.1", RecordKind::kA, 250},
        {"B[20]", "1", RecordKind::kB, 20},   {"JU ", "16", RecordKind::kIgnored, 0},
        {"v[1]", "1", RecordKind::kIgnored, 0}, {"A[251]", "1", RecordKind::kBadName, 0},
        {"Alpha", "1", RecordKind::kBadName, 0}, {"JU", "16 ", RecordKind::kBadValue, 0},
        {"A[999]", "x", RecordKind::kBadValue, 0},  // the value is checked first
    };
    for (const Case& c : cases) {
        RecordMeaning m;
        ClassifyRecord(Record(c.name, c.value), m);
        EXPECT_EQ(static_cast<int>(m.kind), static_cast<int>(c.kind)) << c.name << "=" << c.value;
        // Index 0 in the table marks rows without an entry, and for those the index is not
        // compared.
        if (c.index > 0) {
            EXPECT_EQ(m.index, c.index) << c.name;
        }
    }
}

TEST(RecordRules, AssignmentSplitsAtTheFirstEqualsSign) {
    ConfigRecord r;
    ASSERT_TRUE(RecordFromAssignment("A[151]=0.7=x", r));
    // The text is taken by its length, as a name cut to 255 characters fills its array and leaves
    // no room for a terminator.
    EXPECT_EQ(std::string(r.name, static_cast<size_t>(r.name_length)), "A[151]");
    EXPECT_EQ(std::string(r.value, static_cast<size_t>(r.value_length)), "0.7=x");
    EXPECT_FALSE(RecordFromAssignment("M", r));
    // As from the file: a value of 256 characters or more is refused by the
    // value rule, a name of more than 255 is cut.
    RecordMeaning m;
    ASSERT_TRUE(RecordFromAssignment("M=" + std::string(254, '0') + "1", r));
    ClassifyRecord(r, m);
    EXPECT_EQ(static_cast<int>(m.kind), static_cast<int>(RecordKind::kM));
    ASSERT_TRUE(RecordFromAssignment("M=" + std::string(300, '1'), r));
    // Of 300 digits 256 are kept, one more than a value may have, and that extra one is what makes
    // ClassifyRecord refuse the record below instead of reading a shortened number.
    EXPECT_EQ(r.value_length, 256);
    ClassifyRecord(r, m);
    EXPECT_EQ(static_cast<int>(m.kind), static_cast<int>(RecordKind::kBadValue));
    ASSERT_TRUE(RecordFromAssignment(std::string(300, 'Z') + "=1", r));
    EXPECT_EQ(r.name_length, 255);
}

TEST(RecordRules, NearKnownNames) {
    // An empty second text means that no known name is near. Blanks inside the name are dropped
    // too, a line feed among them ("I\nX" gives "IX"), but the index must still be in range:
    // "v[21]" and "b[0]" get no suggestion.
    const std::pair<const char*, const char*> cases[] = {
        {"JU ", "JU"},      {" ju", "JU"},     {"v[8]", "V[8]"}, {"a[ 151 ]", "A[151]"},
        {"m", "M"},         {"I\nX", "IX"},    {"Z", ""},        {"v[21]", ""},
        {"b[0]", ""},       {"NSX", ""},       {"a[1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearKnownName(c.first, static_cast<int>(std::strlen(c.first))), c.second)
            << c.first;
}

TEST(RecordRules, IntegerEntriesMustRoundInto32Bits) {
    EXPECT_TRUE(FitsInt32(2147483647.0L));
    // This number needs 63 bits and is exact in a 64-bit extended mantissa; as a double it would
    // round back to 2147483647.5 and no longer fit.
    EXPECT_TRUE(FitsInt32(2147483647.5L - 0x1p-32L));
    EXPECT_FALSE(FitsInt32(2147483647.5L));  // halves to even: 2^31
    EXPECT_TRUE(FitsInt32(-2147483648.5L));  // halves to even: -2^31
    EXPECT_FALSE(FitsInt32(-2147483649.0L));
    EXPECT_FALSE(FitsInt32(1E10L));
}

TEST(RecordRules, TooLargeWhereTheStoreOverflows) {
    // Real6 has a 40-bit mantissa here, so the largest value is 2^127 - 2^87 and the tie with the
    // next step is 2^127 - 2^86, about 1.7014118346039E38.
    const long double largest = 0x1.fffffffffep126L;
    const long double below = 0x1p127L - 0x1p86L;  // half a unit above the largest
    RecordMeaning m;
    ConfigRecord r = Record("A[1]", "1");
    ClassifyRecord(r, m);
    EXPECT_EQ(static_cast<int>(m.kind), static_cast<int>(RecordKind::kA));
    for (const char* text : {"1.7E38", "1.7014118346031E38"}) {
        ClassifyRecord(Record("A[1]", text), m);
        EXPECT_EQ(static_cast<int>(m.kind), static_cast<int>(RecordKind::kA)) << text;
    }
    // The first text is still less than 2^127 but already past the tie, so it rounds out of range.
    // The sign makes no difference to the limit.
    for (const char* text : {"1.701411834604E38", "-1E39", "1E300"}) {
        ClassifyRecord(Record("V[1]", text), m);
        EXPECT_EQ(static_cast<int>(m.kind), static_cast<int>(RecordKind::kTooLarge)) << text;
    }
    // The boundary is where the store itself overflows.
    EXPECT_EQ(Store6(largest).v, largest);
    EXPECT_EQ(Store6(std::nextafter(below, 0.0L)).v, largest);
    // The tie itself rounds up and overflows, while the nearest extended value under it, tested
    // above, still stores as the largest.
    EXPECT_EQ(stop_test::StopStatusOf([&] { Store6(below); }), 205);
}

TEST(RecordRules, PrintableNames) {
    // The length counts raw bytes, not the escaped output: "J\nU\"" is 4 bytes and prints as 6
    // characters. A trailing blank is kept, so that a name such as "JU " can be told from "JU".
    EXPECT_EQ(PrintableName("JU ", 3), "JU ");
    EXPECT_EQ(PrintableName("J\nU\"", 4), "J\\nU\\\"");
    EXPECT_EQ(PrintableName("\x8f", 1), "\\x8F");
}

}  // namespace

// The screen of the reading as ReadingScreenText makes it is what the
// reading itself shows (the console in its fixed form), record for record:
// ignored names, a name in code page 866 bytes, a cut long name, the extra
// records (a named entry shows as its slot).
TEST(ReadingScreen, TheBytesTheReadingShows) {
    const std::string long_name(300, 'Q');
    const std::string texts[] = {
        "@NS=4;@JU=16;@M=10;",
        "text around @NS=4; records @unknown=1;\r\n@JU=16;@ju=3;@\x8f\xe0\xa8=1;@V[7]=1;",
        "@" + long_name + "=1;@M=2;",
        "",
    };
    // The last two records set the same entry, once by its name and once by its slot, and each
    // must show its own line.
    const std::vector<std::string> extras = {"M=5", "noise_deviation=0.25", "A[151]=0.5"};
    for (const std::string& text : texts) {
        for (const std::vector<std::string>* extra : {static_cast<const std::vector<std::string>*>(nullptr), &extras}) {
            ConfigInput input;
            input.path = "screen.ini";
            input.text = &text;
            input.extra = extra;
            // The second text holds "@ju=3;", which is near a known name and would put a warning
            // on standard error.
            input.warn_near_names = false;
            std::string screen, error;
            ASSERT_TRUE(ReadingScreenText(input, screen, error)) << error;
            ParameterStore P;
            input.show_reading = true;
            // ConfigInput only points at this record, so it has to outlive the reading.
            ConsoleText reading;
            input.screen = &reading;
            testing::internal::CaptureStdout();
            const RunStop stop = ReadConfiguration(P, input);
            std::fflush(stdout);
            // The reading writes into its record alone, nothing on the console.
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << text;
            const std::string shown = reading.FixedBytes();
            EXPECT_EQ(stop.status, 0) << text;
            EXPECT_EQ(screen, shown) << text;
            // Holds for the empty text without extras as well: the closing line alone begins with
            // the same carriage return and four blanks.
            EXPECT_EQ(shown.rfind("\r    ", 0), 0u) << text;
        }
    }
    // A file that ends inside a record has no such screen.
    const std::string cut = "@NS=4;@JU=1";
    ConfigInput input;
    input.text = &cut;
    std::string screen, error;
    EXPECT_FALSE(ReadingScreenText(input, screen, error));
    // While text is set the path is not read, so it has to be cleared for the missing file to be
    // tried.
    input.text = nullptr;
    input.path = "/nonexistent/diplom.ini";
    EXPECT_FALSE(ReadingScreenText(input, screen, error));
    EXPECT_FALSE(error.empty());
}

// With no screen record the reading keeps its line and its messages to
// itself, and the checks write theirs into the record they are given: none
// of it reaches the console.
TEST(ReadingScreen, NothingOnTheConsoleWithoutARecord) {
    // No "@" occurs here, so nothing in this text is a record: the reading ends normally with V, A
    // and B at zero, and the check of the parameters further down is what stops with status 1.
    const std::string text = "M=5\nNS=3\nJU=5\nV[2]=1\n";
    ConfigInput input;
    input.path = "quiet.ini";
    input.text = &text;
    input.warn_near_names = false;
    input.show_reading = true;
    ParameterStore P;
    ConsoleText checks;
    RunStop stop;
    testing::internal::CaptureStdout();
    stop = ReadConfiguration(P, input);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(stop.status, 0);
    testing::internal::CaptureStdout();
    stop = CheckParameters(P, checks);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(stop.status, 1);
    EXPECT_FALSE(checks.empty());
}
