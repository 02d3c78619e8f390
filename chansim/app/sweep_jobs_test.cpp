#include "app/sweep_jobs.h"
#include "engine/sweep_values.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

ParameterStore UncodedLink() {
    ParameterStore P{};
    P.NS = 4;
    P.JU = 16;
    P.M = 20000;
    P.IX = 12345;
    P.V[1] = 4;
    P.V[2] = 1;
    P.V[3] = P.V[4] = P.V[6] = P.V[7] = P.V[8] = P.V[9] = 1;
    for (int i = 1; i <= 16; ++i) P.A[i] = Store6(0.0625L);
    P.A[171] = Store6(1.0L);
    P.A[151] = Store6(0.5L);
    return P;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The list with its checksum made anew, as someone who edits it would.
std::string Resigned(const std::string& text) {
    const std::string mark = ",\n  \"checksum\": \"";
    const size_t at = text.rfind(mark);
    const std::string body = text.substr(0, at) + "\n}\n";
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : body) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return text.substr(0, at) + mark + hex + "\"\n}\n";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class JobFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/chansim-jobs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // A name of shell and GNU parallel syntax, a line break included.
        dir_ = root_ + "/j {} {=system('x')=} $(x) `x` ';\n";
        const ParameterStore P = UncodedLink();
        plan_.config_path = "link.ini";
        plan_.param = "A[151]";
        plan_.ebn0 = true;
        plan_.meaning_known = true;
        plan_.meaning.code_rate = 1.0L;
        plan_.meaning.symbol_energy = 1.0L;
        plan_.values = {"0.707106781186548", "0.5"};
        plan_.ebn0_db = {0.0L, 3.01029995663981L};
        plan_.rules.max_blocks = 3000;
        JobFolderRequest request;
        request.dir = dir_;
        request.shards = 3;
        request.chansim = "/opt/a b/chansim";
        request.config_bytes = "@NS=4;";
        std::string error;
        ASSERT_TRUE(WriteJobFolder(P, P, plan_, request, error)) << error;
        list_ = FileText(dir_ + "/sweep.json");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string root_, dir_, list_;
    SweepPlan plan_;
};

TEST_F(JobFolder, ScriptsHoldNoNameOfTheUser) {
    for (const char* script : {"run-job.sh", "run-parallel.sh", "slurm-array.sbatch"}) {
        const std::string text = FileText(dir_ + "/" + script);
        EXPECT_EQ(text.find("system"), std::string::npos) << script;
        EXPECT_EQ(text.find(root_), std::string::npos) << script;
        EXPECT_EQ(text.find("/opt/a b"), std::string::npos) << script;
    }
    EXPECT_EQ(FileText(dir_ + "/program"), "/opt/a b/chansim");
    // Slurm's copy carries the folder as octal escapes: "/" is \057.
    EXPECT_NE(FileText(dir_ + "/slurm-array.sbatch").find("printf '\\057\\164\\155\\160"),
              std::string::npos);
    EXPECT_EQ(FileText(dir_ + "/run-parallel.sh").rfind("#!/bin/sh -\n", 0), 0u);
}

TEST_F(JobFolder, JobListIsCheckedWhole) {
    std::string error;
    ASSERT_TRUE(CheckJobListText(list_, error)) << error;
    ASSERT_EQ(Resigned(list_), list_);
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {Replaced(list_, "\"shards\": 3", "\"shards\": 2"), "checksum does not match"},
        {Resigned(Replaced(list_, "jobs 2", "jobs 1")), "older chansim"},
        {Resigned(Replaced(list_, "\"shards\": 3", "\"shards\": 2")), "not 2 points of 2 shards"},
        {Resigned(Replaced(list_, "\"NS\": 4", "\"NS\": 0")), "NS 0 is not a whole number"},
        {Resigned(Replaced(list_, "\"M\": 3000,", "\"M\": -5,")), "M -5 is not a whole number"},
        {Resigned(Replaced(list_, "\"to\": 1000,", "\"to\": 999,")), "are not its shard 1..1000"},
        {Resigned(Replaced(list_, "\"id\": \"p0002-s0003\"", "\"id\": \"../p0002-s0003\"")),
         "the job in its place is \"../p0002-s0003\""},
        {Resigned(Replaced(list_, "\"max_blocks\": 3000,\n    \"shards\"",
                           "\"max_blocks\": -1,\n    \"shards\"")),
         "max_blocks -1"},
        {Resigned(Replaced(list_, "\"symbol_energy\": 1.0,\n    \"anti",
                           "\"symbol_energy\": 0.0,\n    \"anti")),
         "symbol_energy 0.0 is not a number above 0"},
        {Replaced(list_, "\"format\"", " \"format\""), "not as chansim writes it"},
        {"", "is not a job description"},
        {"[]", "is not a job description"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(CheckJobListText(c.text, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// A job list of Eb/N0 points as the sweep makes them (the deviation's text
// from the extended value of each Eb/N0) reads back whole: the list keeps
// Eb/N0 as a double, which moves the deviation by far less than a unit of
// its 15th digit but can move that digit (here at 2.19 dB),
// so the value is held to its Eb/N0 as a number. An edit of the last digit
// is still found.
// The code rate and the signal energy go through a double as well (4/7
// and 0.3 are not doubles).
TEST(JobFolderEbN0, GridOfThePointsReadsBack) {
    char pattern[] = "/tmp/chansim-jobs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const ParameterStore P = UncodedLink();
    const auto list_of = [&](long double rate, long double energy, const std::string& name) {
        SweepPlan plan;
        plan.config_path = "link.ini";
        plan.param = "A[151]";
        plan.ebn0 = true;
        plan.meaning_known = true;
        plan.meaning.code_rate = rate;
        plan.meaning.symbol_energy = energy;
        plan.rules.max_blocks = 10;
        std::vector<long double> grid;
        for (int i = 0; i <= 600; ++i) grid.push_back(0.0L + i * 0.01L);
        grid.push_back(-9999.99L);  // the double's share grows with |Eb/N0|
        grid.push_back(9999.99L);
        for (long double v : grid) {
            std::string error;
            if (!CheckEbN0(plan.meaning, v, error)) continue;
            plan.ebn0_db.push_back(v);
            plan.values.push_back(SweepValueText(NoiseDeviationForEbN0(plan.meaning, v)));
        }
        JobFolderRequest request;
        request.dir = root + "/" + name;
        request.shards = 1;
        request.chansim = "/usr/bin/chansim";
        request.config_bytes = "@NS=4;";
        std::string error;
        EXPECT_TRUE(WriteJobFolder(P, P, plan, request, error)) << error;
        return FileText(request.dir + "/sweep.json");
    };
    std::string error;
    EXPECT_TRUE(CheckJobListText(list_of(4.0L / 7.0L, 0.3L, "rate"), error)) << error;
    const std::string list = list_of(1.0L, 1.0L, "grid");
    EXPECT_TRUE(CheckJobListText(list, error)) << error;
    // 0.01 dB: the deviation 0.706293162866013; one unit more in the last
    // digit is no longer that Eb/N0's.
    const std::string edited =
        Resigned(Replaced(list, "\"0.706293162866013\"", "\"0.706293162866014\""));
    EXPECT_FALSE(CheckJobListText(edited, error));
    EXPECT_NE(error.find("is not the noise deviation 0.706293162866013 of its Eb/N0"), std::string::npos)
        << error;
    std::filesystem::remove_all(root);
}

}  // namespace
