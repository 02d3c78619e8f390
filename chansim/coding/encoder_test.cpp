/*
 * Builds code tables through BuildCodeTable and compares them with tables written out by hand or
 * with a closed formula, then checks Power on its own. Tables are zeroed before each build, so an
 * entry written outside the code's rows and columns shows up as a nonzero value. Reserved code
 * types must return with the table untouched and one line on the console. Inputs that end the run
 * are built in a child process, whose exit status and redirected output the parent then checks.
 */
#include "coding/encoder.h"

#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/console_capture_test.h"

namespace {

using Rows = std::vector<std::vector<int32_t>>;

// The expected rows count from 0 while the table counts from 1. They must hold at least JU rows of
// NS symbols, since ExpectTable indexes them without a check.
struct TableCase {
    const char* name;
    int32_t code, NS, JU;
    Rows rows;
};

void ExpectTable(const CodeTableArray& table, const TableCase& c) {
    for (int32_t i = 0; i <= 30; ++i) {
        for (int32_t j = 0; j <= 52; ++j) {
            const bool used = i >= 1 && i <= c.JU && j >= 1 && j <= c.NS;
            const int32_t want = used ? c.rows[i - 1][j - 1] : 0;
            ASSERT_EQ(table[i][j], want) << c.name << " row " << i << " column " << j;
        }
    }
}

}  // namespace

TEST(BuildCodeTable, ListedCodes) {
    // In the parity table of length 3, row 2 has information symbols -1, +1 with product -1, so
    // its check symbol is +1. The lengths that leave no information symbol work because 2^0 = 1
    // gives one row and the empty product +1 gives check symbols of -1.
    const TableCase cases[] = {
        {"all words of length 2", 1, 2, 4, {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}}},
        {"all words of length 1", 1, 1, 2, {{-1}, {1}}},
        {"parity check of length 3", 2, 3, 4, {{-1, -1, -1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}},
        {"parity check of length 1", 2, 1, 1, {{-1}}},
        {"Hadamard of order 4", 4, 4, 4,
         {{1, 1, 1, 1}, {1, -1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, 1}}},
        {"Hadamard of order 1", 4, 1, 1, {{1}}},
        {"Hadamard of order 2", 4, 2, 2, {{1, 1}, {1, -1}}},
        // Two check symbols: column NS-1 checks the odd information columns,
        // column NS the even ones, each minus the product.
        {"two checks, 2 information symbols", 6, 4, 4,
         {{-1, -1, 1, 1}, {-1, 1, 1, -1}, {1, -1, -1, 1}, {1, 1, -1, -1}}},
        {"two checks, 3 information symbols", 6, 5, 8,
         {{-1, -1, -1, -1, 1},
          {-1, -1, 1, 1, 1},
          {-1, 1, -1, -1, -1},
          {-1, 1, 1, 1, -1},
          {1, -1, -1, 1, 1},
          {1, -1, 1, -1, 1},
          {1, 1, -1, 1, -1},
          {1, 1, 1, -1, -1}}},
        {"two checks, 1 information symbol", 6, 3, 2, {{-1, 1, -1}, {1, -1, -1}}},
        {"two checks, no information symbol", 6, 2, 1, {{-1, -1}}},
    };
    for (const TableCase& c : cases) {
        CodeTableArray table;
        // The array is an uninitialised local and the construction writes only its own entries, so
        // without this the zero checks would read indeterminate values.
        std::memset(table, 0, sizeof table);
        BuildCodeTable(c.code, c.NS, c.JU, table);
        ExpectTable(table, c);
    }
}

// Column j holds bit 4 - j of i - 1, most significant first: row 6 is 5 = 0101, that is -1 +1 -1
// +1.
TEST(BuildCodeTable, AllWordsCountInBinary) {
    CodeTableArray table;
    std::memset(table, 0, sizeof table);
    BuildCodeTable(1, 4, 16, table);
    for (int32_t i = 1; i <= 16; ++i)
        for (int32_t j = 1; j <= 4; ++j)
            EXPECT_EQ(table[i][j], (((i - 1) >> (4 - j)) & 1) ? 1 : -1) << i << " " << j;
}

// Checks the doubling construction against a formula that does not use it. Row 2, column 4 gives 1
// & 3 = 1, one common bit, so -1; row 4, column 4 gives 3 & 3 = 3, two bits, so +1.
TEST(BuildCodeTable, SylvesterHadamardUpToOrder16) {
    for (int32_t order : {8, 16}) {
        CodeTableArray table;
        std::memset(table, 0, sizeof table);
        BuildCodeTable(4, order, order, table);
        // Entry (i, j) is (-1) to the number of common one bits of i-1, j-1.
        for (int32_t i = 1; i <= order; ++i)
            for (int32_t j = 1; j <= order; ++j)
                ASSERT_EQ(table[i][j], __builtin_popcount((i - 1) & (j - 1)) % 2 ? -1 : 1)
                    << order << ": " << i << " " << j;
        // One step past the last row and the last column: a doubling too many would fill both
        // places.
        EXPECT_EQ(table[order + 1][1], 0);
        EXPECT_EQ(table[1][order + 1], 0);
    }
}

// A reserved code is no error: the call returns after its placeholder line, so this runs in the
// test process itself with the console captured.
TEST(BuildCodeTable, ReservedCodesLeaveTheTableEmpty) {
    const struct {
        int32_t code;
        const char* name;
    } cases[] = {{3, "R08AF"}, {7, "R08BA"}, {8, "R08BB"}, {9, "R08BL"}, {10, "R08BM"}};
    for (const auto& c : cases) {
        CodeTableArray table;
        std::memset(table, 0, sizeof table);
        console_test::StartCapture();
        BuildCodeTable(c.code, 4, 16, table, &console_test::ModelRecord());
        const std::string out = console_test::EndCapture();
        EXPECT_EQ(out, console_test::Cp866(std::string("Procedure ") + c.name + " отсутствует;\n"));
        for (int32_t i = 0; i <= 30; ++i)
            for (int32_t j = 0; j <= 52; ++j) ASSERT_EQ(table[i][j], 0) << c.code;
    }
}

// Tries both sides of the list and the gap at 5, which is neither a construction nor a reserved
// code.
TEST(BuildCodeTableDeathTest, CodeTypeOutsideTheList) {
    for (int32_t code : {0, -1, 5, 11}) {
        // Taken outside the exiting statement, because the parent reads the same file after the
        // child has ended.
        const std::string path = console_test::ChildOutputPath();
        EXPECT_EXIT(
            {
                stop_test::EndAsTheProgram([&] {
                    // Must come before the build, which does not return: the message has to go to
                    // the file, as the empty pattern below checks nothing of the child's error
                    // output.
                    console_test::RedirectChildOutput(path);
                    CodeTableArray table{};
                    BuildCodeTable(code, 4, 16, table, &console_test::ModelRecord());
                });
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(console_test::ChildOutput(path),
                  console_test::Cp866(" Неверно задан тип кода KODER= " + std::to_string(code) + "\n"));
    }
}

// Order 6 fails because log2(6) + 0.2 is about 2.78, cut to 2, and 2^2 is not 6. The parity code
// compares 2^3 = 8 with 16 itself and so reports its full length 4. The two-check code leaves the
// test to BinaryWords, which sees only the 5 - 2 = 3 information symbols and reports NS= 3.
TEST(BuildCodeTableDeathTest, DimensionsTheConstructionRefuses) {
    const struct {
        int32_t code, NS, JU;
        const char* shown;  // JU, then the word length handed to the construction
    } cases[] = {
        {4, 6, 6, "6 NS= 6"},
        {4, 4, 2, "2 NS= 4"},
        {1, 3, 4, "4 NS= 3"},
        {2, 4, 16, "16 NS= 4"},
        {6, 5, 4, "4 NS= 3"},
    };
    for (const auto& c : cases) {
        const std::string path = console_test::ChildOutputPath();
        EXPECT_EXIT(
            {
                stop_test::EndAsTheProgram([&] {
                    console_test::RedirectChildOutput(path);
                    CodeTableArray table{};
                    BuildCodeTable(c.code, c.NS, c.JU, table, &console_test::ModelRecord());
                });
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(console_test::ChildOutput(path),
                  console_test::Cp866(std::string(" Неверно заданы параметры JU= ") + c.shown + "\n"))
            << c.code;
    }
}

// A negative base enters by its absolute value, so -2 to the power 3 is +8, not -8. Exact
// comparison works because storing the result rounds off the small errors of the logarithm and
// exponential.
TEST(Power, RealPowers) {
    const struct {
        long double x, y, want;
    } cases[] = {
        {2.0L, 0.0L, 1.0L}, {2.0L, 1.0L, 2.0L}, {2.0L, 2.0L, 4.0L}, {2.0L, 3.0L, 8.0L},
        {-2.0L, 2.0L, 4.0L}, {-2.0L, 3.0L, 8.0L}, {0.0L, 0.0L, 1.0L}, {0.0L, 3.0L, 0.0L},
        {4.0L, 0.5L, 2.0L},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Power(Store6(c.x), Store6(c.y)).v, c.want) << c.x << "^" << c.y;
}
