// Sweep rows: the run record of every point (its rates the ratios of the
// integer counts) with the point's value in front and the stopping rule
// behind. The CSV header and cells come from the same ordered objects.
#include "app/sweep_table.h"

#include <algorithm>
#include <cstdio>

#include "engine/record_values.h"
#include "engine/interval_method.h"
#include "engine/intervals.h"
#include "engine/run_record.h"

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

Json SweepConfiguration(const ParameterStore& P, const SweepPlan& plan) {
    Json c;
    c["config"] = plan.config_path;
    c["param"] = plan.param;
    c["noise"] = plan.noise;
    c["NS"] = P.NS;
    c["JU"] = P.JU;
    c["M"] = P.M;
    c["seed"] = P.IX;
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 10}) c["V[" + std::to_string(i) + "]"] = P.V[i];
    c["error_rule_counts"] = plan.symbol_source ? "symbol_errors" : "word_errors";
    if (plan.rules.stop_errors > 0) c["stop_errors"] = plan.rules.stop_errors;
    if (plan.rules.stop_bit_errors > 0) c["stop_bit_errors"] = plan.rules.stop_bit_errors;
    const bool error_rule = plan.rules.stop_errors > 0 || plan.rules.stop_bit_errors > 0;
    c["max_blocks"] = plan.rules.max_blocks > 0 ? plan.rules.max_blocks
                      : error_rule             ? kUnlimitedBlocks
                                               : int64_t{P.M};
    if (plan.rules.time_limit > 0.0L) c["time_limit"] = plan.rules.time_limit;
    if (plan.meaning_known) {
        c["code_rate"] = plan.meaning.code_rate;
        c["symbol_energy"] = plan.meaning.symbol_energy;
    }
    c["interval"] = IntervalMethodName(IntervalMethodOf(P));
    if (plan.rules.early_stop) c["early_stop"] = true;
    c["version"] = RunRecordJson(RunRecord{})["version"];
    c["command_line"] = plan.command_line;
    c["set_records"] = plan.set_records;
    return c;
}

Json SweepRow(const SweepPlan& plan, const SweepPoint& p) {
    Json row;
    long double value = 0.0L;
    ParseConfigValue(p.value.data(), static_cast<int>(p.value.size()), value);
    // An integer record holds the value rounded as the reader rounds it.
    const bool integer = plan.param == "JU" || plan.param == "NS" || plan.param == "M" ||
                         plan.param == "IX" || plan.param.rfind("V[", 0) == 0;
    if (integer && FitsInt32(Store6(value)))
        row["value"] = RoundToInt32(Store6(value));
    else
        row["value"] = value;
    if (plan.ebn0) row["ebn0_db"] = p.ebn0_db;
    RunRecord record;
    RecordConfiguration(record, p.store, plan.config_path, plan.noise);
    record.command_line = plan.command_line;
    record.set_records = plan.set_records;
    RecordNamedValues(record, p.store, plan.extra_records);
    RecordCountedResults(record, p.counts, p.seconds, p.complete);
    const Json run = RunRecordJson(record);
    for (auto it = run.begin(); it != run.end(); ++it) row[it.key()] = it.value();
    row["stopped_by"] = p.complete ? StopReasonName(p.stopped_by) : "incomplete";
    const int reached = ErrorTargetReached(plan, p);
    if (reached < 0)
        row["error_target_reached"] = nullptr;
    else
        row["error_target_reached"] = reached == 1;
    row["param"] = plan.param;
    // The point ran with its M raised to the block limit of the rules (no
    // limit with an error rule) or to --max-blocks: the row reports M as
    // configured, and the limit in a field of its own at the end.
    const bool limited = plan.rules.stop_errors > 0 || plan.rules.stop_bit_errors > 0 ||
                         plan.rules.max_blocks > 0;
    if (plan.configured_M >= 0 && limited) {
        if (plan.param == "M" && integer && FitsInt32(Store6(value)))
            row["M"] = RoundToInt32(Store6(value));
        else if (plan.param != "M")
            row["M"] = plan.configured_M;
    }
    if (plan.meaning_known && plan.meaning.antipodal_uncoded &&
        (plan.ebn0 || plan.param == "A[151]")) {
        // The textbook curve at this point's Eb/N0.
        if (plan.ebn0)
            row["antipodal_theory_rate"] = AntipodalBitErrorRate(p.ebn0_db);
        else if (value > 0.0L)
            row["antipodal_theory_rate"] =
                AntipodalBitErrorRate(EbN0ForNoiseDeviation(plan.meaning, value));
        else
            row["antipodal_theory_rate"] = nullptr;
    }
    if (limited) row["block_limit"] = p.store.M;
    return row;
}

std::string SweepJsonText(const Json& configuration, const SweepPlan& plan,
                          const std::vector<SweepPoint>& points) {
    Json doc;
    doc["configuration"] = configuration;
    Json rows = Json::array();
    for (const SweepPoint& p : points) rows.push_back(SweepRow(plan, p));
    doc["points"] = rows;
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string SweepCsvText(const SweepPlan& plan, const std::vector<SweepPoint>& points) {
    std::string text;
    for (size_t i = 0; i < points.size(); ++i) {
        const Json row = SweepRow(plan, points[i]);
        if (i == 0) text += CsvHeader(row);
        text += CsvRow(row);
    }
    return text;
}

namespace {

std::string Cell(const char* format, long double x) {
    char text[64];
    std::snprintf(text, sizeof text, format, x);
    return text;
}

// A number in two significant digits and the shortest exponent,
// "1.2e-5", "3.0e0"; 0 as "0".
std::string Short(long double x) {
    if (x == 0.0L) return "0";
    const std::string full = Cell("%.1Le", x);  // "1.2e-05"
    const size_t e = full.find('e');
    if (e == std::string::npos) return full;  // inf, nan
    std::string exponent = full.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, 1);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return full.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

std::string Rate(int64_t events, int64_t trials) {
    if (trials <= 0) return "-";
    return Short(static_cast<long double>(events) / static_cast<long double>(trials));
}

// A count in full while it fits its column, else in three digits
// ("1.23e9"), so that the row keeps its width.
std::string Count(int64_t n, size_t width) {
    std::string text = std::to_string(n);
    if (text.size() < width) return text;
    const std::string full = Cell("%.2Le", static_cast<long double>(n));  // "1.23e+09"
    const size_t e = full.find('e');
    std::string exponent = full.substr(e + 2);
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    return full.substr(0, e + 1) + exponent;
}

std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The columns of the table to read: the width of each (its leading blank
// included), so that a row stays within 79 characters and an 80-column
// terminal never wraps it.
constexpr size_t kValueWidth = 6, kBlocksWidth = 9, kBitErrorsWidth = 8, kErrorsWidth = 9,
                 kRateWidth = 7, kIntervalWidth = 14, kStoppedWidth = 8, kThroughputWidth = 5,
                 kSecondsWidth = 6;

// What stopped a point, in the table's few letters; a star when it stopped
// short of its error target.
std::string StoppedText(const SweepPlan& plan, const SweepPoint& p) {
    std::string stopped;
    if (!p.complete)
        stopped = "partial";
    else if (p.stopped_by == StopReason::kBitErrors)
        stopped = "biterr";
    else
        stopped = StopReasonName(p.stopped_by);
    if (ErrorTargetReached(plan, p) == 0) stopped += "*";
    return stopped;
}

std::string Seconds(long double seconds) {
    return seconds < 1000.0L ? Cell("%.1Lf", seconds) : Cell("%.0Lf", seconds);
}

}  // namespace

IntervalMethod PointIntervalMethod(const SweepPoint& p) {
    return IntervalMethodFor(IntervalMethodOf(p.store) == IntervalMethod::kBatchMeans, p.counts);
}

std::string PointLabel(const SweepPlan& plan, const SweepPoint& point) {
    if (point.has_ebn0) return "Eb/N0 " + SweepValueText(point.ebn0_db) + " dB";
    return plan.param + " = " + point.value;
}

std::string SweepTextHeader(const SweepPlan& plan) {
    const std::string first = plan.ebn0 ? "Eb/N0" : plan.param;
    const char* words = plan.symbol_source ? "sym err" : "word err";
    const char* wer = plan.symbol_source ? "SER" : "WER";
    const size_t value_width = std::max(kValueWidth, first.size() + 1);
    return Padded(first, value_width) + Padded("blocks", kBlocksWidth) +
           Padded("bit err", kBitErrorsWidth) + Padded(words, kErrorsWidth) +
           Padded("BER", kRateWidth) + Padded(wer, kRateWidth) +
           Padded(std::string(wer) + (plan.batch_means ? " 95% batch" : " 95% CI"), kIntervalWidth) +
           Padded("stopped", kStoppedWidth) + Padded("Mb/s", kThroughputWidth) +
           Padded("s", kSecondsWidth) + "\n";
}

std::string SweepTextRow(const SweepPlan& plan, const SweepPoint& p) {
    const RunCounts& c = p.counts;
    const std::string first = p.has_ebn0 ? SweepValueText(p.ebn0_db) : p.value;
    const int64_t events = plan.symbol_source ? c.symbol_errors : c.word_errors;
    const int64_t trials = plan.symbol_source ? c.symbols : c.blocks;
    std::string interval = "-";
    if (trials > 0) {
        const RateInterval ci =
            RateInterval95(PointIntervalMethod(p), c,
                           plan.symbol_source ? CountedRate::kSymbolErrors : CountedRate::kWordErrors);
        interval = Short(ci.low) + " " + Short(ci.high);
    }
    const std::string throughput =
        c.bits > 0 && p.seconds > 0.0L
            ? Cell("%.1Lf", static_cast<long double>(c.bits) / p.seconds / 1e6L)
            : std::string("-");
    const std::string header_first = plan.ebn0 ? "Eb/N0" : plan.param;
    const size_t value_width = std::max(kValueWidth, header_first.size() + 1);
    return Padded(first, value_width) + Padded(Count(c.blocks, kBlocksWidth), kBlocksWidth) +
           Padded(c.bits > 0 ? Count(c.bit_errors, kBitErrorsWidth) : std::string("-"), kBitErrorsWidth) +
           Padded(Count(events, kErrorsWidth), kErrorsWidth) +
           Padded(c.bits > 0 ? Rate(c.bit_errors, c.bits) : "-", kRateWidth) +
           Padded(Rate(events, trials), kRateWidth) + Padded(interval, kIntervalWidth) +
           Padded(StoppedText(plan, p), kStoppedWidth) + Padded(throughput, kThroughputWidth) +
           Padded(Seconds(p.seconds), kSecondsWidth) + "\n";
}
