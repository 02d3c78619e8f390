#include "engine/link.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/screen_text.h"
#include "coding/coding_tables.h"
#include "engine/checks.h"
#include "engine/config.h"
#include "engine/run_counts.h"
#include "engine/trials.h"
#include "modem/parameter_names.h"
#include "modem/symbol_chain.h"

struct LinkBuilder {
    static std::shared_ptr<Link> Make(const LinkSource& source) {
        auto link = std::make_shared<Link>();
        link->source_ = source;
        link->records_ = source.sets;
        if (source.seed != LinkSource::kLinkNoSeed)
            link->records_.push_back("IX=" + std::to_string(source.seed));
        link->params_ = std::make_unique<ParameterStore>();
        return link;
    }
    static ParameterStore& Params(Link& link) { return *link.params_; }
};

namespace {

ConfigInput InputOf(const LinkSource& source, const std::vector<std::string>& records) {
    ConfigInput input;
    input.path = source.path.c_str();
    input.text = source.from_text ? &source.text : nullptr;
    input.extra = &records;
    input.show_reading = source.show_reading;
    input.warn_near_names = source.warn_near_names;
    input.name_missing_file = source.name_missing_file;
    input.gaussian = source.gaussian;
    return input;
}

// Blocks first..last of a run and what governs them.
struct RuledRange {
    int64_t first = 1;
    int64_t last = 0;
    RunRules rules;
    RunControl control;
};

// Runs the range's blocks on the state chunk after chunk, testing between
// chunks, in this order, the stop flag of the control, the error rule, the
// bit-error rule, the last block and the time limit. With no error or time
// rule the blocks run as one range (first == 1 with last < first still
// starts the run, as RunBlockRange does). A run-time stop comes back as
// RunBlockRange gives it, with the counts of the chunks before it.
RunStop RunBlocksUnderRules(RunState& state, const RuledRange& range, RunCounts& counts,
                            RunEnd& end) {
    ParameterStore& P = state.params;
    TrialStorage& T = state.trials;
    const int64_t first = range.first;
    const int64_t last = range.last;
    const RunRules& rules = range.rules;
    const RunControl& control = range.control;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<long double>(Clock::now() - start).count(); };
    const bool ruled = rules.stop_errors > 0 || rules.stop_bit_errors > 0 || rules.time_limit > 0.0L;
    const int64_t limit = last >= first ? last - first + 1 : 0;
    if (!ruled || limit == 0) {
        if (limit > 0 && control.stop != nullptr && control.stop->load()) {
            end = RunEnd::kCancelled;
            return RunStop{};
        }
        // Nothing is tested between chunks: one range (the same counts, one
        // join of the threads).
        RunCounts range;
        const RunStop stop = RunBlockRange(P, T, {first, last}, control, range);
        if (stop) return stop;
        AddCounts(counts, range);
        end = control.stop != nullptr && control.stop->load() ? RunEnd::kCancelled : RunEnd::kBlocks;
        return stop;
    }
    RunCounts run;
    for (;;) {
        const bool cancelled = control.stop != nullptr && control.stop->load();
        const long double seconds = rules.time_limit > 0.0L ? elapsed() : 0.0L;
        if (RuleEndsRun(rules, RunSoFar{cancelled, run, limit, seconds}, end)) break;
        const int64_t done = run.blocks;
        const RunStop stop = RunBlockRange(
            P, T, {first + done, first + done + RuleChunk(done, limit) - 1}, control, run);
        if (stop) {
            AddCounts(counts, run);
            return stop;
        }
    }
    AddCounts(counts, run);
    return RunStop{};
}

// Hands the run's progress to the caller's callback a few times a second
// from a thread of its own, until the run ends.
class ProgressWatch {
public:
    ProgressWatch(const std::function<void(int64_t, int64_t)>& callback,
                  const std::atomic<int64_t>& blocks, const std::atomic<int64_t>& errors)
        : callback_(callback), blocks_(blocks), errors_(errors) {
        if (callback_) worker_ = std::thread([this] { Watch(); });
    }
    ~ProgressWatch() {
        if (!worker_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }

private:
    void Watch() {
        int64_t shown_blocks = -1, shown_errors = -1;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return ended_; })) {
            const int64_t b = blocks_.load(std::memory_order_relaxed);
            const int64_t e = errors_.load(std::memory_order_relaxed);
            if (b == shown_blocks && e == shown_errors) continue;
            shown_blocks = b;
            shown_errors = e;
            lock.unlock();
            callback_(b, e);
            lock.lock();
        }
    }

    const std::function<void(int64_t, int64_t)>& callback_;
    const std::atomic<int64_t>& blocks_;
    const std::atomic<int64_t>& errors_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ended_ = false;
    std::thread worker_;
};

}  // namespace

const char* GaussianFormName(GaussianForm form) {
    return form == GaussianForm::kNormal ? "normal" : "sum12";
}

RunStop ReadLink(const LinkSource& source, ParameterStore& P, ConsoleText& screen) {
    std::vector<std::string> records = source.sets;
    if (source.seed != LinkSource::kLinkNoSeed) records.push_back("IX=" + std::to_string(source.seed));
    ConfigInput input = InputOf(source, records);
    screen.errors_shown = source.show_errors;
    input.screen = &screen;
    return ReadConfiguration(P, input);
}

LinkBuild BuildLink(const LinkSource& source) {
    LinkBuild build;
    std::shared_ptr<Link> link = LinkBuilder::Make(source);
    ParameterStore& P = LinkBuilder::Params(*link);
    ConfigInput input = InputOf(link->source(), link->records());
    build.screen.errors_shown = source.show_errors;
    input.screen = &build.screen;
    build.stop = ReadConfiguration(P, input);
    if (!build.stop) {
        build.stop = CheckParameters(P, build.screen);
        // A stop in the code checks names the entry that makes it.
        std::string where;
        if (build.stop && source.name_code_check_entry && CodeCheckStop(P, where) == build.stop.status)
            build.stop.cause = std::string(build.stop.status == 200 ? "division by zero "
                                                                    : "invalid floating-point operation ") +
                               where;
    }
    if (!build.stop) build.link = std::move(link);
    return build;
}

std::shared_ptr<const Link> LinkFromStore(const LinkSource& source, const ParameterStore& P) {
    std::shared_ptr<Link> link = LinkBuilder::Make(source);
    LinkBuilder::Params(*link) = P;
    return link;
}

LinkResult RunLink(const Link& link, const LinkRun& run) {
    LinkResult result;
    // The run's own records, outside the stack: a copy of the link's store
    // and fresh block storage.
    auto state = std::make_unique<RunState>();
    state->params = link.params();
    // The run's own record of what its models write.
    ModelOutput output;
    output.lines_shown = run.placeholder_lines;
    output.errors_shown = run.selector_messages;
    output.form = run.text_form;
    if (run.text) output.sink = &run.text;
    state->params.A.output = &output;
    int64_t last = run.last == LinkRun::kToM ? state->params.M : run.last;
    if (run.max_blocks > 0 && last - run.first + 1 > run.max_blocks) last = run.first + run.max_blocks - 1;
    // The progress tallies that every worker adds to, each on its own
    // lines: beside the control record, which every worker reads, each add
    // made the others fetch that record again.
    ProgressTally blocks_tally, errors_tally;
    std::atomic<int64_t>& blocks_done = blocks_tally.value;
    std::atomic<int64_t>& word_errors_done = errors_tally.value;
    RuledRange range;
    range.first = run.first;
    range.last = last;
    range.control.threads = run.threads;
    range.control.stop = run.cancel;
    if (run.progress) {
        range.control.blocks_done = &blocks_done;
        range.control.word_errors_done = &word_errors_done;
    }
    range.rules.stop_errors = run.stop_errors;
    range.rules.stop_bit_errors = run.stop_bit_errors;
    range.rules.symbol_errors = CountsSymbolErrors(state->params);
    range.rules.time_limit = run.time_limit;
    const auto start = std::chrono::steady_clock::now();
    {
        ProgressWatch watch(run.progress, blocks_done, word_errors_done);
        result.stop = RunBlocksUnderRules(*state, range, result.counts, result.ended);
    }
    FlushModelOutput(output);
    output.sink = nullptr;
    result.output = std::move(output);
    result.seconds =
        std::chrono::duration<long double>(std::chrono::steady_clock::now() - start).count();
    result.cancelled = run.cancel != nullptr && run.cancel->load();
    const int64_t asked = last >= run.first ? last - run.first + 1 : 0;
    result.complete = !result.stop && result.counts.blocks == asked;
    if (result.cancelled && result.ended == RunEnd::kBlocks && !result.complete)
        result.ended = RunEnd::kCancelled;
    if (run.progress && !result.stop) run.progress(result.counts.blocks, result.counts.word_errors);
    return result;
}

const char* RunEndName(RunEnd end) {
    switch (end) {
        case RunEnd::kCancelled: return "cancel";
        case RunEnd::kErrors: return "errors";
        case RunEnd::kBitErrors: return "bit_errors";
        case RunEnd::kTime: return "time";
        case RunEnd::kBlocks: break;
    }
    return "blocks";
}

bool LinkSplits(const Link& link, std::string& reason) {
    return CanSplitRun(link.params(), reason);
}

bool LinkWritesWhileRunning(const Link& link, std::string& what) {
    const ParameterStore& P = link.params();
    // The families' tables say which selector values run a placeholder; the
    // interference components are switched on by their entry above 0.
    for (const ModelFamily* family : AllModelFamilies()) {
        if (family->selector > 0) {
            const int32_t value = P.V[family->selector];
            const SelectorValue* row = family->Find(value);
            if (row == nullptr || row->kind == ModelKind::kPlaceholder) {
                what = std::string(family->name) + " V[" + std::to_string(family->selector) +
                       "] = " + std::to_string(value);
                return true;
            }
            continue;
        }
        for (const SelectorValue& row : family->values) {
            if (row.kind == ModelKind::kPlaceholder && P.A[row.value] > 0.0L) {
                what = std::string(family->name) + " A[" + std::to_string(row.value) + "] > 0";
                return true;
            }
        }
    }
    SymbolChain chain;
    BuildSymbolChain(P.V, chain);
    if (chain.announced_signal) {
        what = "the signal type V[9] = " + std::to_string(P.V[selector::kSignal]);
        return true;
    }
    if (P.V[selector::kExtraStatistics] != 0) {
        what = "the extra statistics V[10] = " + std::to_string(P.V[selector::kExtraStatistics]);
        return true;
    }
    return false;
}

bool LinkWritesAtStart(const Link& link) {
    const ParameterStore& P = link.params();
    // The code table is built at the start: a reserved code writes there.
    if (P.V[selector::kSource] == 5 || P.V[selector::kSource] == 6) return false;
    const SelectorValue* row = CodeFamily().Find(P.V[selector::kCode]);
    return row == nullptr || row->kind == ModelKind::kPlaceholder;
}

ParameterStore LinkResults(const Link& link, const RunCounts& counts) {
    ParameterStore P = link.params();
    ResultsFromCounts(P, counts);
    return P;
}

ParameterStore LinkCountedResults(const Link& link, const RunCounts& counts) {
    ParameterStore P = link.params();
    // No block done: every share is 0.
    P.M = counts.blocks < 1 ? 1 : static_cast<decltype(P.M)>(counts.blocks);
    ResultsFromCounts(P, counts);
    P.M = link.params().M;
    return P;
}

std::string ReportText(const Link& link, const RunCounts& counts, bool quiet) {
    const std::string lines = ReportLinesText(LinkResults(link, counts));
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a sum
    // of strings that starts with a temporary.
    std::string text = quiet ? std::string() : std::string("\n");
    text += Cp866FromUtf8(lines.c_str());
    return text;
}

RunRecord LinkRecord(const Link& link, const RunCounts& counts, long double seconds,
                     bool complete, const std::vector<PlaceholderCount>& placeholders) {
    RunRecord record;
    RecordConfiguration(record, link.params(), link.source().path,
                        GaussianFormName(link.source().gaussian));
    // What was run: the records given after the file (the seed among them
    // as IX=N); the command line is the program's to add.
    record.set_records = link.source().sets;
    if (link.source().seed != LinkSource::kLinkNoSeed)
        record.set_records.push_back("IX=" + std::to_string(link.source().seed));
    RecordNamedValues(record, link.params(), link.source().sets);
    if (complete) {
        RecordPlainResults(record, LinkResults(link, counts), counts, seconds, true);
    } else {
        // The printed shares are of M blocks; a stopped run has fewer, so
        // its rates are the ratios of what was counted.
        RecordCountedResults(record, counts, seconds, false);
    }
    for (const PlaceholderCount& p : placeholders) record.placeholders.push_back({p.name, p.calls});
    return record;
}

std::string JsonRecordText(const RunRecord& record) {
    return RunRecordJson(record).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
}

std::string CsvRecordText(const RunRecord& record) {
    const nlohmann::ordered_json j = RunRecordJson(record);
    return CsvHeader(j) + CsvRow(j);
}

bool AcceptCodeDimensions(ParameterStore& P) {
    // The logarithm of the code checks is taken only of a positive JU.
    if (P.NS < 1 || P.JU < 1 || !CodeDimensionsAccepted(P)) return false;
    AdjustCodeDimensions(P);
    return true;
}

FileRecords CheckFileRecords(const std::string& path) {
    FileRecords out;
    std::vector<ConfigRecord> records;
    out.opened = ReadRecordList(path.c_str(), records, out.ends_inside, out.error);
    if (!out.opened) return out;
    for (const ConfigRecord& record : records) {
        RecordMeaning meaning;
        ClassifyRecord(record, meaning);
        const bool integer = meaning.kind == RecordKind::kJU || meaning.kind == RecordKind::kNS ||
                             meaning.kind == RecordKind::kM || meaning.kind == RecordKind::kIX ||
                             meaning.kind == RecordKind::kV;
        if (meaning.kind == RecordKind::kBadValue || meaning.kind == RecordKind::kBadName ||
            meaning.kind == RecordKind::kTooLarge || (integer && !FitsInt32(meaning.value))) {
            out.refused = PrintableName(record.name, record.name_length);
            break;
        }
    }
    return out;
}
