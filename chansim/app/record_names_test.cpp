/*
 * Checks the names suggested for misspelt records, and that a refusal is given only for names the
 * reader would ignore. The expected lists are exact, so they also fix the order among names at
 * equal distance.
 */
#include "app/record_names.h"

#include <gtest/gtest.h>

namespace {

struct NearCase {
    const char* name;
    std::vector<std::string> nearest;
};

TEST(RecordNames, NearestNamesPutTheFoldedNameAndTheWordsFirst) {
    // For sigma the alias gives A[151]; M and IX follow because both are at distance 4 from SIGMA,
    // while JU and NS are at 5.
    const NearCase cases[] = {
        {"a[151]", {"A[151]", "A[11]", "A[15]"}},
        {"JU ", {"JU", "NS", "M"}},
        {"SEED", {"IX", "JU", "NS"}},
        {"sigma", {"A[151]", "M", "IX"}},
        {"V[21]", {"V[1]", "V[2]", "V[11]"}},
    };
    for (const NearCase& c : cases) EXPECT_EQ(NearestRecordNames(c.name), c.nearest) << c.name;
}

TEST(RecordNames, OnlyIgnoredNamesAreRefused) {
    // Names the reader takes, with good or bad values or indices: the
    // reader has its own message for them.
    for (const char* ok : {"A[151]=0.3", "M=10", "IX=5", "V[7]=1", "A[300]=1", "A[151]=x",
                           "B[1]=0", "JU=1E10"})
        EXPECT_EQ(CommandLineNameProblem(ok), "") << ok;
    EXPECT_EQ(CommandLineNameProblem("a[151]=0.3"),
              "no record is named \"a[151]\" (names are exact); the nearest known names are "
              "A[151], A[11], A[15]");
    EXPECT_EQ(CommandLineNameProblem("SEED=3"),
              "no record is named \"SEED\" (names are exact); the nearest known names are IX, "
              "JU, NS");
    EXPECT_NE(CommandLineNameProblem("sigma=0.3"), "");
    EXPECT_NE(CommandLineNameProblem("Z=1"), "");
}

}  // namespace
