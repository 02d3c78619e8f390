// Runs own their state: two different configurations in one process, one
// after the other and at the same time on two threads, count exactly what
// each counts in a process of its own.
#include "engine/trials.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/checks.h"
#include "engine/config.h"
#include "engine/run_counts.h"

namespace {

// A configuration of the shipped examples with records added: models that
// carry state from block to block (fading, lock loops, pulse remainders,
// the correlated noise, the pulse train) and both Gaussian forms.
struct Link {
    std::string path;
    std::vector<std::string> sets;
    bool normal;
    int threads;
};

const std::vector<Link>& Links() {
    static const std::vector<Link> links = {
        {"../examples/hadamard-rician-lock/diplom.ini",
         {"M=3000", "A[206]=0.3", "A[160]=0.5", "A[201]=0.2", "A[202]=0.6", "A[203]=0.3",
          "A[204]=2", "A[205]=5"},
         false, 1},
        {"../examples/differential-limiter-impulse/diplom.ini",
         {"M=1500", "A[206]=0.2", "A[160]=0.1", "A[201]=0.4", "A[202]=0.5", "A[203]=0.2",
          "A[204]=1", "A[205]=3"},
         true, 1},
        {"../examples/uncoded-gauss/diplom.ini",
         {"M=20000", "A[151]=0.6", "A[206]=0.25", "A[160]=2", "A[201]=0.3", "A[202]=0.4",
          "A[203]=0.1", "A[204]=1", "A[205]=2"},
         true, 3},
    };
    return links;
}

struct Counted {
    int status = -1;
    RunCounts counts;
};

// The counts of the link in a chansim process of its own (--format json).
Counted InAProcess(const Link& link) {
    Counted out;
    const char* bin = std::getenv("CHANSIM_BIN");
    if (bin == nullptr) return out;
    std::string command = std::string(bin) + " " + link.path + " --format json --threads 1";
    for (const std::string& s : link.sets) command += " --set '" + s + "'";
    if (link.normal) command += " --noise normal";
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    out.status = pclose(pipe);
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return out;
    out.counts.blocks = j.value("blocks", int64_t{-1});
    out.counts.symbols = j.value("symbols", int64_t{-1});
    out.counts.symbol_errors = j.value("symbol_errors", int64_t{-1});
    out.counts.erasures = j.value("erasures", int64_t{-1});
    out.counts.word_errors = j.value("word_errors", int64_t{-1});
    out.counts.refusals = j.value("refusals", int64_t{-1});
    return out;
}

// The same link in this process, on its own run record.
Counted InThisProcess(const Link& link) {
    Counted out;
    auto run = std::make_unique<RunState>();
    ConfigInput input;
    input.path = link.path.c_str();
    input.extra = &link.sets;
    input.show_reading = false;
    input.warn_near_names = false;
    input.gaussian = link.normal ? GaussianForm::kNormal : GaussianForm::kSum12;
    ConsoleText screen;
    if (ReadConfiguration(run->params, input) || CheckParameters(run->params, screen)) return out;
    RunControl control;
    control.threads = link.threads;
    const RunStop stop =
        RunBlockRange(run->params, run->trials, {1, run->params.M}, control, out.counts);
    out.status = stop.status;
    return out;
}

void ExpectSame(const Counted& a, const Counted& b, const std::string& what) {
    EXPECT_EQ(a.status, 0) << what;
    EXPECT_EQ(b.status, 0) << what;
    EXPECT_GT(a.counts.blocks, 0) << what;
    EXPECT_EQ(a.counts.blocks, b.counts.blocks) << what;
    EXPECT_EQ(a.counts.symbols, b.counts.symbols) << what;
    EXPECT_EQ(a.counts.symbol_errors, b.counts.symbol_errors) << what;
    EXPECT_EQ(a.counts.erasures, b.counts.erasures) << what;
    EXPECT_EQ(a.counts.word_errors, b.counts.word_errors) << what;
    EXPECT_EQ(a.counts.refusals, b.counts.refusals) << what;
}

TEST(RunState, TwoConfigurationsInOneProcessCountAsInTwo) {
    if (std::getenv("CHANSIM_BIN") == nullptr) GTEST_SKIP() << "CHANSIM_BIN not set";
    const std::vector<Link>& links = Links();
    std::vector<Counted> alone;
    for (const Link& link : links) alone.push_back(InAProcess(link));
    // The links differ: equal counts below do not come from one run twice.
    EXPECT_NE(alone[0].counts.symbol_errors, alone[1].counts.symbol_errors);

    // One after the other, twice over, in this process.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < links.size(); ++i)
            ExpectSame(alone[i], InThisProcess(links[i]),
                       links[i].path + " in turn, round " + std::to_string(round));

    // All at the same time, each on a thread of its own.
    std::vector<Counted> together(links.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < links.size(); ++i)
        workers.emplace_back([&, i] { together[i] = InThisProcess(links[i]); });
    for (std::thread& w : workers) w.join();
    for (size_t i = 0; i < links.size(); ++i)
        ExpectSame(alone[i], together[i], links[i].path + " at the same time");
}

}  // namespace
