#include "files/report_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/cp866.h"
#include "files/report_tables.h"

namespace {

std::string Real(float x) {
    char out[24];
    const int n = FormatReal(x, out);
    EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
    return out;
}

std::string Line(const ReportItem* items, int count) {
    char out[1024];
    const long n = LayoutLine(items, count, out, sizeof out);
    EXPECT_GE(n, 0);
    return std::string(out, static_cast<std::size_t>(n));
}

std::string Cp866(const char* utf8) {
    char out[256];
    EXPECT_GE(Utf8ToCp866(utf8, out, sizeof out), 0);
    return out;
}

// Expected strings worked out from the exact decimal value of each float
// with Python's decimal module (ROUND_HALF_UP on the magnitude), not with
// printf, whose ties go to even.
TEST(ReportReal, FormatsTheExactFloatToSevenDigitsHalfAwayFromZero) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0.000000E+00"},
        {-0.0f, "0.000000E+00"},
        {1.0f, "1.000000"},
        {0.5f, "5.000000E-01"},
        {100.0f, "100.000000"},
        {-2.25f, "-2.250000"},
        {3.14159274f, "3.141593"},
        {1234567.0f, "1234567.000000"},
        {10000000.0f, "1.000000E+07"},
        {123456.789f, "123456.800000"},  // held as 123456.7890625
        {0.0123f, "1.230000E-02"},
        {-0.000123456f, "-1.234560E-04"},
        {0.99999f, "9.999900E-01"},
        {9999999.0f, "9999999.000000"},
        {1234566.5f, "1234567.000000"},  // a tie: away from zero
        {12345665.0f, "1.234567E+07"},   // a tie in exponent form
        {-1234566.5f, "-1234567.000000"},
        {0.99999994f, "9.999999E-01"},   // the float just below 1
        {0.009999999776482582f, "1.000000E-02"},  // the rounding carries into the exponent
        {99999997952.0f, "1.000000E+11"},
        {std::numeric_limits<float>::max(), "3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {999999.94f, "999999.900000"},  // held as 999999.9375
        {0.1f, "1.000000E-01"},
        {6400.0f, "6400.000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Real(c.value), c.text) << c.value;
}

// Reference from the C library's exact expansion of the value (120 digits
// cover every float), rounded here on the eighth digit, over a sweep of bit
// patterns of every magnitude.
std::string Reference(float x) {
    char exact[200];
    std::snprintf(exact, sizeof exact, "%.120e", std::fabs(static_cast<double>(x)));
    std::string digits = std::string(1, exact[0]) + std::string(exact + 2, 6);
    int power = std::atoi(std::strchr(exact, 'e') + 1);  // of the first digit
    const int k = power + 1;
    if (exact[8] >= '5') {
        int j = 6;
        while (j >= 0 && digits[static_cast<std::size_t>(j)] == '9') digits[static_cast<std::size_t>(j--)] = '0';
        if (j >= 0) ++digits[static_cast<std::size_t>(j)];
        else digits = "1000000", ++power;
    }
    std::string s = x < 0 ? "-" : "";
    if (k >= 1 && k <= 7) {
        const int integer_digits = power + 1;
        std::string all = digits + std::string(20, '0');
        s += all.substr(0, static_cast<std::size_t>(integer_digits)) + "." +
             all.substr(static_cast<std::size_t>(integer_digits), 6);
    } else {
        char tail[16];
        std::snprintf(tail, sizeof tail, "E%c%02d", power < 0 ? '-' : '+', power < 0 ? -power : power);
        s += digits.substr(0, 1) + "." + digits.substr(1) + tail;
    }
    return s;
}

TEST(ReportReal, AgreesWithTheExactExpansionAcrossTheRange) {
    uint32_t bits = 1;
    for (int k = 0; k < 200000; ++k) {
        bits = bits * 1664525u + 1013904223u;
        float x;
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x) || x == 0.0f) continue;
        ASSERT_EQ(Real(x), Reference(x)) << bits;
    }
}

TEST(ReportReal, ValuesThatAreNotNumbersAreNamed) {
    EXPECT_EQ(Real(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(Real(-std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(Real(std::numeric_limits<float>::infinity()), "Inf");
    EXPECT_EQ(Real(-std::numeric_limits<float>::infinity()), "-Inf");
    const ReportItem items[2] = {RealItem(std::nanf("")), RealItem(-INFINITY)};
    EXPECT_EQ(Line(items, 2), std::string(13, ' ') + "NaN" + std::string(12, ' ') + "-Inf\r\n");
}

TEST(ReportInteger, DecimalDigitsWithSign) {
    char out[16];
    EXPECT_EQ(FormatInteger(0, out), 1);
    EXPECT_STREQ(out, "0");
    FormatInteger(-42, out);
    EXPECT_STREQ(out, "-42");
    FormatInteger(2147483647, out);
    EXPECT_STREQ(out, "2147483647");
    EXPECT_EQ(FormatInteger(-2147483647 - 1, out), 11);
    EXPECT_STREQ(out, "-2147483648");
}

TEST(ReportLine, BlanksBeforeTheNumberFillItsField) {
    // The blanks of the examples: 3 before 0.000000E+00, 7 before 1.000000,
    // 1 before 1234567.000000, 2 before -1.234560E-04; each line starts with
    // its own blank.
    struct Case {
        float value;
        int blanks;
    };
    const Case cases[] = {{0.0f, 3},        {1.0f, 7},          {0.5f, 3},
                          {100.0f, 5},      {-2.25f, 6},        {3.14159274f, 7},
                          {1234567.0f, 1},  {10000000.0f, 3},   {123456.789f, 2},
                          {0.0123f, 3},     {-0.000123456f, 2}, {9999999.0f, 1}};
    for (const Case& c : cases) {
        const ReportItem item = RealItem(c.value);
        std::string expected(static_cast<std::size_t>(1 + c.blanks), ' ');
        expected += Real(c.value);
        expected += "\r\n";
        EXPECT_EQ(Line(&item, 1), expected) << c.value;
    }
}

TEST(ReportLine, ZoneRowColumns) {
    const ReportItem items[4] = {IntegerItem(12), RealItem(10633.21f), RealItem(11022.34f),
                                 RealItem(389.1328f)};
    const std::string line = Line(items, 4);
    // number in columns 2-12, entry 13-28, exit 29-44, duration 45-60
    EXPECT_EQ(line, " " + std::string(9, ' ') + "12" + "    10633.210000" + "    11022.340000" +
                        "      389.132800" + "\r\n");
    EXPECT_EQ(line.size(), 60u + 2u);
}

TEST(ReportLine, TextAfterANumberAndANumberAfterAText) {
    const std::string not_visible = NotVisibleText();
    ASSERT_EQ(not_visible.size(), 21u);
    const ReportItem row[2] = {RealItem(60.0f), TextItem(NotVisibleText())};
    EXPECT_EQ(Line(row, 2), "       60.000000" + not_visible + "\r\n");  // 2-16, then 17-37

    const ReportItem difference[3] = {RealItem(0.0f), TextItem("              "),
                                      RealItem(-0.5f)};
    // t 2-16, 14 blanks 17-30, the difference in a 15-column field 31-45
    EXPECT_EQ(Line(difference, 3),
              "    0.000000E+00" + std::string(14, ' ') + "  -5.000000E-01\r\n");
}

TEST(ReportLine, NoItemsGiveOneBlank) { EXPECT_EQ(Line(nullptr, 0), " \r\n"); }

TEST(ReportLine, TextFillingTheLineIsFollowedByALineWithOneBlank) {
    const std::string h4 = ReportHeaderText(4, 0);
    ASSERT_EQ(h4.size(), 79u);
    const ReportItem item = TextItem(h4.c_str());
    EXPECT_EQ(Line(&item, 1), " " + h4 + "\r\n \r\n");
}

TEST(ReportLine, LongTextWrapsOntoANewLine) {
    const std::string text(100, 'x');
    const ReportItem item = TextItem(text.c_str());
    EXPECT_EQ(Line(&item, 1), " " + std::string(79, 'x') + "\r\n " + std::string(21, 'x') + "\r\n");
}

TEST(ReportLine, NumbersThatDoNotFitStartANewLine) {
    // 15 + 4 * 16 = 79 columns: the fifth real does not fit (16 is not less
    // than the 16 still free) and opens the next line with its own field.
    ReportItem items[6];
    for (ReportItem& item : items) item = RealItem(1.0f);
    const std::string field = "        1.000000";  // 16 columns
    const std::string first = " " + field.substr(1) + field + field + field + "\r\n";
    EXPECT_EQ(Line(items, 6), first + field + field + "\r\n");
}

TEST(ReportTexts, HeadersHoldTheirLatinLettersAndLengths) {
    EXPECT_EQ(std::strlen(ReportHeaderText(1, 0)), 33u);
    EXPECT_EQ(std::strlen(ReportHeaderText(1, 1)), 65u);
    EXPECT_STREQ(ReportHeaderText(1, 2), "");
    const std::size_t lengths[7] = {0, 0, 70, 53, 79, 72, 78};
    for (int table = 2; table <= 6; ++table)
        EXPECT_EQ(std::strlen(ReportHeaderText(table, 0)), lengths[table]) << table;
    // "переm." with a Latin m, "отноc." with a Latin c
    EXPECT_NE(std::string(ReportHeaderText(4, 0)).find(Cp866("пере") + "m."), std::string::npos);
    EXPECT_NE(std::string(ReportHeaderText(6, 0)).find(Cp866("отно") + "c."), std::string::npos);
    EXPECT_EQ(std::string(NoZoneText()), Cp866("Зон видимости нет!"));
    EXPECT_EQ(ReportHeaderText(4, 0)[0], '\x92');  // Cyrillic capital Te in code page 866
}

}  // namespace

namespace {

// A file-size limit in the middle of a line: the first write of that line
// is cut short, the next fails (as on a disk that fills up). The file must
// end at the last whole line.
int CutLineTest() {
    char folder[] = "/tmp/satvis-report-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return 3;
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    ReportFile report;
    const char name[REPORT_NAME_SIZE] = {'c', 'u', 't', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (!ReportOpen(report, name)) return 3;
    long whole = 0;
    bool failed = false;
    for (int k = 1; k <= 10 && !failed; ++k) {
        const ReportItem items[3] = {IntegerItem(k), RealItem(1.5f * static_cast<float>(k)),
                                     RealItem(2.0f)};
        char line[256];
        const long length = LayoutLine(items, 3, line, sizeof line);
        if (ReportWriteLine(report, items, 3))
            whole += length;
        else
            failed = true;
    }
    ReportClose(report);
    struct stat info;
    const int ok = stat("cut", &info) == 0 && failed && report.error_number == EFBIG &&
                   info.st_size == whole && whole > 0;
    unlink("cut");
    rmdir(folder);
    return ok ? 0 : 1;
}

TEST(ReportFile, AFailedWriteLeavesOnlyWholeLines) {
    EXPECT_EXIT(std::exit(CutLineTest()), testing::ExitedWithCode(0), "");
}

}  // namespace
