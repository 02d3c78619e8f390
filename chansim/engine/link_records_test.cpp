// The record checks that the commands reach through the public headers: a
// file's records as the reader would meet them, the code dimensions of a
// store, the name of a NAME=VALUE record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/link.h"
#include "engine/record_values.h"

namespace {

std::string FileWith(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

TEST(FileRecords, TheFirstRecordTheReadingStopsAt) {
    const struct {
        const char* text;
        bool ends_inside;
        const char* refused;
    } cases[] = {
        {"@NS=4;@JU=16;\r\n@Z=1;@ju=3;", false, ""},  // ignored names stop nothing
        {"@NS=4;@A[1]=x;@B[99]=1;", false, "A[1]"},   // a bad value, then a bad name
        {"@V[300]=1;@A[1]=x;", false, "V[300]"},
        {"@A[5]=1E39;", false, "A[5]"},               // too large to store
        {"@A[5]=-1E-4000;@M=1E10;", false, "M"},      // an integer entry it does not fit
        {"@V[3]=2147483647.4;@IX=-2147483648;", false, ""},
        {"@NS=4;@M=5", true, ""},
        {"@NS=4;@M=x;@JU=1", true, "M"},
    };
    for (const auto& c : cases) {
        const FileRecords r = CheckFileRecords(FileWith("link_records_test.ini", c.text));
        EXPECT_TRUE(r.opened) << c.text;
        EXPECT_EQ(r.ends_inside, c.ends_inside) << c.text;
        EXPECT_EQ(r.refused, c.refused) << c.text;
    }
    const std::string missing = ::testing::TempDir() + "link_records_none.ini";
    std::remove(missing.c_str());
    const FileRecords none = CheckFileRecords(missing);
    EXPECT_FALSE(none.opened);
    EXPECT_NE(none.error.find(missing), std::string::npos) << none.error;
}

TEST(CodeDimensions, AcceptedOnesTakeTheRunsDimensions) {
    const struct {
        int32_t NS, JU, code;
        bool accepted;
        int32_t run_code, run_JU;  // what the run uses when accepted
    } cases[] = {
        {4, 16, 1, true, 1, 16},  {0, 16, 1, false, 0, 0}, {4, 0, 1, false, 0, 0},
        {4, -3, 6, false, 0, 0},  {4, 4, 4, true, 4, 4},   {4, 4, 5, true, 4, 4},
        {21, 16, 4, false, 0, 0},
    };
    for (const auto& c : cases) {
        ParameterStore P{};
        P.NS = c.NS;
        P.JU = c.JU;
        P.V[2] = c.code;
        EXPECT_EQ(AcceptCodeDimensions(P), c.accepted) << c.NS << " " << c.JU << " " << c.code;
        if (c.accepted) {
            EXPECT_EQ(P.V[2], c.run_code) << c.code;
            EXPECT_EQ(P.JU, c.run_JU) << c.code;
        }
    }
}

TEST(AssignmentName, AsTheReaderKeepsIt) {
    const struct {
        const char* text;
        bool assignment;
        const char* name;
        const char* printable;
        bool ignored;
    } cases[] = {
        {"A[151]=0.3", true, "A[151]", "A[151]", false},
        {"noise_deviation=0.3", true, "A[151]", "A[151]", false},  // a table's name: its entry
        {"ns=4", true, "ns", "ns", true},
        {"JU =16", true, "JU ", "JU ", true},
        {"x\ty=1", true, "x\ty", "x\\ty", true},
        {"A[1]=x", true, "A[1]", "A[1]", false},  // a bad value is the reader's to name
        {"Z=x", true, "Z", "Z", false},
        {"novalue", false, "", "", false},
    };
    for (const auto& c : cases) {
        AssignmentName a;
        EXPECT_EQ(NameOfAssignment(c.text, a), c.assignment) << c.text;
        if (!c.assignment) continue;
        EXPECT_EQ(a.name, c.name) << c.text;
        EXPECT_EQ(a.printable, c.printable) << c.text;
        EXPECT_EQ(a.ignored, c.ignored) << c.text;
    }
}

}  // namespace
