// The link API: links built from files and texts with their records, runs
// of block ranges returning counts or stops as values, two links side by
// side in one process counting what separate processes count, the texts of
// the program made from counts, cancellation and progress.
#include "engine/link.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/screen_text.h"

namespace {

// Links of the shipped examples with records added: models that carry state
// from block to block and both Gaussian forms, on one and several threads.
struct Case {
    std::string path;
    std::vector<std::string> sets;
    GaussianForm gaussian;
    int threads;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"../examples/hadamard-rician-lock/diplom.ini",
         {"M=3000", "A[206]=0.3", "A[160]=0.5", "A[201]=0.2", "A[202]=0.6", "A[203]=0.3",
          "A[204]=2", "A[205]=5"},
         GaussianForm::kSum12, 1},
        {"../examples/differential-limiter-impulse/diplom.ini",
         {"M=1500", "A[206]=0.2", "A[160]=0.1", "A[201]=0.4", "A[202]=0.5", "A[203]=0.2",
          "A[204]=1", "A[205]=3"},
         GaussianForm::kNormal, 1},
        {"../examples/uncoded-gauss/diplom.ini",
         {"M=20000", "A[151]=0.6", "A[206]=0.25", "A[160]=2", "A[201]=0.3", "A[202]=0.4",
          "A[203]=0.1", "A[204]=1", "A[205]=2"},
         GaussianForm::kNormal, 3},
    };
    return cases;
}

LinkSource SourceOf(const Case& c) {
    LinkSource source;
    source.path = c.path;
    source.sets = c.sets;
    source.gaussian = c.gaussian;
    source.warn_near_names = false;
    return source;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Process {
    int status = -1;
    std::string out;
};

// The program in a process of its own, standard error dropped.
Process Program(const Case& c, const std::string& options) {
    Process p;
    const char* bin = std::getenv("CHANSIM_BIN");
    if (bin == nullptr) return p;
    std::string command = std::string(bin) + " " + c.path + " --threads 1 " + options;
    for (const std::string& s : c.sets) command += " --set '" + s + "'";
    if (c.gaussian == GaussianForm::kNormal) command += " --noise normal";
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return p;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) p.out.append(buffer, n);
    p.status = pclose(pipe);
    return p;
}

RunCounts CountsOfRecord(const std::string& json) {
    RunCounts c;
    const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded()) return c;
    c.blocks = j.value("blocks", int64_t{-1});
    c.symbols = j.value("symbols", int64_t{-1});
    c.symbol_errors = j.value("symbol_errors", int64_t{-1});
    c.erasures = j.value("erasures", int64_t{-1});
    c.word_errors = j.value("word_errors", int64_t{-1});
    c.refusals = j.value("refusals", int64_t{-1});
    c.bit_errors = j.value("bit_errors", int64_t{-1});
    c.bits = j.value("bits", int64_t{-1});
    return c;
}

void ExpectSameCounts(const RunCounts& a, const RunCounts& b, const std::string& what) {
    EXPECT_EQ(a.blocks, b.blocks) << what;
    EXPECT_EQ(a.symbols, b.symbols) << what;
    EXPECT_EQ(a.symbol_errors, b.symbol_errors) << what;
    EXPECT_EQ(a.erasures, b.erasures) << what;
    EXPECT_EQ(a.word_errors, b.word_errors) << what;
    EXPECT_EQ(a.refusals, b.refusals) << what;
    EXPECT_EQ(a.bit_errors, b.bit_errors) << what;
    EXPECT_EQ(a.bits, b.bits) << what;
}

LinkResult RunWhole(const Case& c) {
    LinkBuild build = BuildLink(SourceOf(c));
    EXPECT_EQ(build.stop.status, 0) << c.path;
    if (!build.link) return LinkResult{};
    LinkRun run;
    run.threads = c.threads;
    return RunLink(*build.link, run);
}

TEST(Link, TwoConfigurationsInOneProcessCountAsSeparateProcesses) {
    if (std::getenv("CHANSIM_BIN") == nullptr) GTEST_SKIP() << "CHANSIM_BIN not set";
    const std::vector<Case>& cases = Cases();
    std::vector<RunCounts> alone;
    for (const Case& c : cases) {
        const Process p = Program(c, "--format json");
        EXPECT_EQ(p.status, 0) << c.path;
        alone.push_back(CountsOfRecord(p.out));
        EXPECT_GT(alone.back().blocks, 0) << c.path;
    }
    EXPECT_NE(alone[0].symbol_errors, alone[1].symbol_errors);

    // One after the other, twice over.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
            const LinkResult r = RunWhole(cases[i]);
            EXPECT_EQ(r.stop.status, 0);
            EXPECT_TRUE(r.complete);
            EXPECT_FALSE(r.cancelled);
            ExpectSameCounts(alone[i], r.counts,
                             cases[i].path + " in turn, round " + std::to_string(round));
        }

    // All at the same time, each built and run on a thread of its own.
    std::vector<LinkResult> together(cases.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < cases.size(); ++i)
        workers.emplace_back([&, i] { together[i] = RunWhole(cases[i]); });
    for (std::thread& w : workers) w.join();
    for (size_t i = 0; i < cases.size(); ++i)
        ExpectSameCounts(alone[i], together[i].counts, cases[i].path + " at the same time");

    // One link shared by two threads that run it at once.
    LinkBuild shared = BuildLink(SourceOf(cases[0]));
    ASSERT_TRUE(shared.link);
    std::vector<LinkResult> twice(2);
    std::vector<std::thread> pair;
    for (int i = 0; i < 2; ++i)
        pair.emplace_back([&, i] { twice[i] = RunLink(*shared.link, LinkRun{}); });
    for (std::thread& w : pair) w.join();
    for (const LinkResult& r : twice) ExpectSameCounts(alone[0], r.counts, "one link, two threads");
}

// Two links whose models write while they run (placeholders, the extra
// statistics, the signal-type announcement), run at the same time on two
// threads of one process, each split over three: each writes the lines and
// counts the calls that a program of its own writes on one thread, in block
// order, and its placeholder summary is that program's.
TEST(Link, TwoWritingLinksSideBySideWriteWhatSeparateProcessesWrite) {
    const char* bin = std::getenv("CHANSIM_BIN");
    if (bin == nullptr) GTEST_SKIP() << "CHANSIM_BIN not set";
    const std::vector<Case> cases = {
        {"../examples/uncoded-gauss/diplom.ini", {"M=3000", "V[10]=1", "A[158]=1"},
         GaussianForm::kSum12, 3},
        {"../examples/hadamard-rician-lock/diplom.ini", {"M=2000", "V[9]=3", "V[6]=5"},
         GaussianForm::kNormal, 3},
    };
    struct Alone {
        int status = -1;
        std::string out, err;
    };
    std::vector<Alone> alone;
    for (const Case& c : cases) {
        const std::string err_path = testing::TempDir() + "writing_link_" +
                                     std::to_string(alone.size()) + "_" + std::to_string(getpid());
        std::string command = std::string(bin) + " " + c.path + " --threads 1";
        for (const std::string& s : c.sets) command += " --set '" + s + "'";
        if (c.gaussian == GaussianForm::kNormal) command += " --noise normal";
        command += " 2>" + err_path;
        Alone a;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) a.out.append(buffer, n);
        a.status = pclose(pipe);
        a.err = FileText(err_path);
        std::remove(err_path.c_str());
        EXPECT_EQ(a.status, 0) << c.path;
        alone.push_back(a);
    }
    std::vector<std::shared_ptr<const Link>> links;
    for (const Case& c : cases) {
        LinkBuild build = BuildLink(SourceOf(c));
        ASSERT_TRUE(build.link) << c.path;
        links.push_back(build.link);
    }
    std::vector<LinkResult> together(cases.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < cases.size(); ++i)
        workers.emplace_back([&, i] {
            LinkRun run;
            run.threads = cases[i].threads;
            together[i] = RunLink(*links[i], run);
        });
    for (std::thread& w : workers) w.join();
    for (size_t i = 0; i < cases.size(); ++i) {
        const LinkResult& r = together[i];
        EXPECT_FALSE(r.stop) << r.stop.cause;
        EXPECT_FALSE(r.output.text.empty()) << cases[i].path;
        // The program's bytes after its reading line: the lines, the report.
        const std::string written =
            Cp866FromUtf8(r.output.text.c_str()) + ReportText(*links[i], r.counts, false);
        ASSERT_GE(alone[i].out.size(), written.size()) << cases[i].path;
        EXPECT_TRUE(alone[i].out.compare(alone[i].out.size() - written.size(), written.size(),
                                         written) == 0)
            << cases[i].path;
        EXPECT_EQ(alone[i].err, PlaceholderSummaryText(r.output.placeholders)) << cases[i].path;
    }
}

TEST(Link, TheProgramsTextsMadeFromCounts) {
    if (std::getenv("CHANSIM_BIN") == nullptr) GTEST_SKIP() << "CHANSIM_BIN not set";
    for (const Case& c : Cases()) {
        LinkBuild build = BuildLink(SourceOf(c));
        ASSERT_TRUE(build.link) << c.path;
        LinkRun run;
        run.threads = c.threads;
        const LinkResult r = RunLink(*build.link, run);
        ASSERT_EQ(r.stop.status, 0);
        // The quiet report: the three lines, byte for byte.
        const Process quiet = Program(c, "--quiet");
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(ReportText(*build.link, r.counts, true), quiet.out) << c.path;
        // The full report ends the program's output (the reading line before it).
        const Process full = Program(c, "");
        const std::string report = ReportText(*build.link, r.counts, false);
        ASSERT_GE(full.out.size(), report.size());
        EXPECT_EQ(full.out.substr(full.out.size() - report.size()), report) << c.path;
        // The JSON record, every field but the time taken.
        const Process json = Program(c, "--format json");
        nlohmann::json program = nlohmann::json::parse(json.out);
        nlohmann::json api = nlohmann::json::parse(
            JsonRecordText(LinkRecord(*build.link, r.counts, r.seconds, true, {})));
        for (nlohmann::json* j : {&program, &api}) {
            j->erase("seconds");
            j->erase("blocks_per_second");
            j->erase("command_line");  // the program's arguments, which a link does not know
        }
        EXPECT_EQ(api, program) << c.path;
        // The CSV record has the JSON record's fields in the same order.
        const std::string csv = CsvRecordText(LinkRecord(*build.link, r.counts, 0.0L, true, {}));
        EXPECT_EQ(csv.substr(0, csv.find('\n')),
                  Program(c, "--format csv").out.substr(0, csv.find('\n')));
    }
}

TEST(Link, ATextReadsAsItsFile) {
    const Case& c = Cases()[2];
    LinkSource from_text = SourceOf(c);
    from_text.from_text = true;
    from_text.text = FileText(c.path);
    from_text.path = "<text>";
    ASSERT_FALSE(from_text.text.empty());
    LinkBuild a = BuildLink(SourceOf(c));
    LinkBuild b = BuildLink(from_text);
    ASSERT_TRUE(a.link && b.link);
    LinkRun run;
    run.last = 500;
    ExpectSameCounts(RunLink(*a.link, run).counts, RunLink(*b.link, run).counts, "text and file");
}

TEST(Link, TheSeedIsTheLastRecord) {
    LinkSource source = SourceOf(Cases()[2]);
    source.sets.push_back("IX=5");
    source.seed = 777;
    LinkBuild build = BuildLink(source);
    ASSERT_TRUE(build.link);
    EXPECT_EQ(build.link->params().IX, 777);
    ASSERT_FALSE(build.link->records().empty());
    EXPECT_EQ(build.link->records().back(), "IX=777");
}

// Errors of the reading and the checks come back as values.
TEST(Link, ErrorsAreValues) {
    struct ErrorCase {
        const char* text;
        int status;
        int64_t line;
        const char* record;  // the record the error names
    } const cases[] = {
        {"@NS=4;\n@JU=16;\n@V[2]=1;\n@M=x;\n", 1, 4, "M"},            // a bad value, with its line
        {"@NS=4;\n@JU=16;@A[251]=1;\n", 1, 2, "A[251]"},                // a bad name, second on its line
        {"@NS=4;\n@JU=16;\n@V[2]=1;\n@M=10;\n@A[1]=1", 100, 0, ""},  // the file ends inside a record
        {"@NS=40;\n@JU=16;\n@V[2]=1;\n@M=10;\n", 1, 0, ""},          // refused by the code checks
        {"@NS=4;\n@JU=16;\n@V[2]=1;\n@A[5]=1E100;\n", 205, 0, ""},  // a value too large to store
    };
    for (const ErrorCase& e : cases) {
        LinkSource source;
        source.from_text = true;
        source.text = e.text;
        source.path = "<text>";
        const LinkBuild build = BuildLink(source);
        EXPECT_FALSE(build.link) << e.text;
        EXPECT_EQ(build.stop.status, e.status) << e.text;
        EXPECT_EQ(build.stop.line, e.line) << e.text;
        EXPECT_EQ(build.stop.record, e.record) << e.text;
    }
    LinkSource missing;
    missing.path = "no/such/diplom.ini";
    const LinkBuild build = BuildLink(missing);
    EXPECT_FALSE(build.link);
    EXPECT_EQ(build.stop.status, kFileNotOpen);
    EXPECT_FALSE(build.stop.detail.empty());
}

// A range the configuration cannot run is a value too (status 2); a link
// that writes while it runs splits, its lines and calls in its result.
TEST(Link, ARangeThatCannotRun) {
    LinkSource source = SourceOf(Cases()[0]);
    source.sets.push_back("V[10]=1");  // the extra statistics write a line every block
    LinkBuild build = BuildLink(source);
    ASSERT_TRUE(build.link);
    std::string reason;
    EXPECT_TRUE(LinkSplits(*build.link, reason));
    LinkRun run;
    run.first = 0;
    run.last = 200;
    LinkResult r = RunLink(*build.link, run);
    EXPECT_EQ(r.stop.status, 2);
    EXPECT_FALSE(r.complete);
    run.first = 100;
    run.threads = 3;
    r = RunLink(*build.link, run);
    EXPECT_FALSE(r.stop) << r.stop.cause;
    EXPECT_TRUE(r.complete);
    std::string lines;
    for (int i = 100; i <= 200; ++i) lines += "Procedure R08CS отсутствует;\n";
    EXPECT_EQ(r.output.text, lines);
    ASSERT_EQ(r.output.placeholders.size(), 1u);
    EXPECT_EQ(r.output.placeholders[0].calls, 101);
}

// Cancelled from the progress callback: the run returns whole blocks, the
// counts of exactly the blocks 1..n that a run of n blocks counts.
TEST(Link, CancelledRunsReturnTheCountsSoFar) {
    LinkSource source = SourceOf(Cases()[2]);
    source.sets.push_back("M=2000000000");
    LinkBuild build = BuildLink(source);
    ASSERT_TRUE(build.link);
    std::atomic<bool> cancel{false};
    std::vector<std::pair<int64_t, int64_t>> seen;
    LinkRun run;
    run.threads = 1;  // one thread: the blocks run are 1..n
    run.cancel = &cancel;
    run.progress = [&](int64_t blocks, int64_t errors) {
        seen.emplace_back(blocks, errors);
        if (blocks > 0) cancel.store(true);
    };
    const LinkResult r = RunLink(*build.link, run);
    EXPECT_EQ(r.stop.status, 0);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.complete);
    ASSERT_GT(r.counts.blocks, 0);
    ASSERT_LT(r.counts.blocks, 2000000000);
    // The last call gives the final counts.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().first, r.counts.blocks);
    EXPECT_EQ(seen.back().second, r.counts.word_errors);

    LinkRun prefix;
    prefix.last = r.counts.blocks;
    const LinkResult whole = RunLink(*build.link, prefix);
    EXPECT_TRUE(whole.complete);
    ExpectSameCounts(whole.counts, r.counts, "cancelled run and the run of its blocks");

    // A flag up before the run: no block.
    LinkRun at_once;
    at_once.cancel = &cancel;
    const LinkResult none = RunLink(*build.link, at_once);
    EXPECT_TRUE(none.cancelled);
    EXPECT_EQ(none.counts.blocks, 0);
}

TEST(Link, PlaceholderSummaryFromCounts) {
    EXPECT_EQ(PlaceholderSummaryText({}), "");
    EXPECT_EQ(PlaceholderSummaryText({{"R08CZ", 1}, {"R08BA", 3}}),
              "chansim: the run reached reserved models that do not exist: R08CZ 1 time, "
              "R08BA 3 times; the printed rates do not describe a real model\n");
}

}  // namespace

namespace {

// The rules end a run between chunks that depend only on the blocks
// counted: the same counts on one thread and on three, the counts of the
// blocks 1..n that a plain run of n blocks counts.
TEST(Link, RulesEndARunBetweenChunks) {
    LinkSource source = SourceOf(Cases()[2]);
    source.sets.push_back("M=200000");
    LinkBuild build = BuildLink(source);
    ASSERT_TRUE(build.link);
    LinkRun ruled;
    ruled.stop_errors = 10;
    std::vector<LinkResult> results;
    for (int threads : {1, 3}) {
        ruled.threads = threads;
        results.push_back(RunLink(*build.link, ruled));
    }
    const LinkResult& r = results[0];
    EXPECT_EQ(r.stop.status, 0);
    EXPECT_EQ(r.ended, RunEnd::kErrors);
    EXPECT_STREQ(RunEndName(r.ended), "errors");
    EXPECT_FALSE(r.complete);
    EXPECT_GE(r.counts.word_errors, 10);
    EXPECT_EQ(r.counts.blocks % kRuleChunk, 0);
    ExpectSameCounts(r.counts, results[1].counts, "one thread and three");
    LinkRun plain;
    plain.last = r.counts.blocks;
    ExpectSameCounts(RunLink(*build.link, plain).counts, r.counts, "the rule and its blocks");

    // max_blocks caps the range; a rule that never holds ends at the cap.
    LinkRun capped;
    capped.stop_errors = INT64_MAX;
    capped.max_blocks = 20000;
    const LinkResult c = RunLink(*build.link, capped);
    EXPECT_EQ(c.ended, RunEnd::kBlocks);
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(c.counts.blocks, 20000);
    plain.last = 20000;
    ExpectSameCounts(RunLink(*build.link, plain).counts, c.counts, "the cap and its blocks");
}

// Every end has its own name, as the sweep's table writes it.
TEST(Link, EveryRunEndHasItsName) {
    const std::pair<RunEnd, const char*> names[] = {{RunEnd::kCancelled, "cancel"},
                                                    {RunEnd::kErrors, "errors"},
                                                    {RunEnd::kBitErrors, "bit_errors"},
                                                    {RunEnd::kBlocks, "blocks"},
                                                    {RunEnd::kTime, "time"}};
    for (const auto& [end, name] : names) EXPECT_STREQ(RunEndName(end), name);
}

}  // namespace
