/*
 * Fills a RunRecord in steps and turns it into one ordered JSON object, from which the CSV header
 * and row are derived. The configuration is stored before the run; counts and rates follow by one
 * of two routes, the printed values or the plain ratios of the counts. RunRecordJson works out the
 * intervals from the stored counts and carries_state, so both have to be set before it is called.
 * The CSV functions know no field names: header and row go through the same walk over whatever
 * object they are given.
 */
#include "engine/run_record.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "channel/channel_tables.h"
#include "engine/checks.h"
#include "engine/config.h"
#include "engine/intervals.h"
#include "engine/sweep_values.h"

#ifndef CHANSIM_VERSION
#define CHANSIM_VERSION "unknown"
#endif

namespace {

// The selectors that some model reads.
const int kSelectorIndices[] = {1, 2, 3, 4, 6, 7, 8, 9, 10};

// The value the report prints for x: its 7-decimal text read back.
long double PrintedValue(long double x) {
    char text[kFixedTextSize];
    FormatFixed15_7(x, text);
    return std::strtold(text, nullptr);
}

// Both counts are converted before the division, since an integer quotient would drop the
// fraction: 3 events in 8 trials give 0.375.
long double Ratio(int64_t events, int64_t trials) {
    if (trials <= 0) return 0.0L;
    return static_cast<long double>(events) / static_cast<long double>(trials);
}

nlohmann::ordered_json Interval(const RunRecord& r, CountedRate rate) {
    const RateInterval i = RateInterval95(RecordIntervalMethod(r), r.counts, rate);
    return nlohmann::ordered_json::array({i.low, i.high});
}

// Text cells are UTF-8 like the JSON strings: a byte that is no part of a
// UTF-8 sequence (a file name in another encoding) becomes U+FFFD.
std::string Utf8(const std::string& s) {
    // The result is still a JSON string literal with its quotes and escapes, so CsvText parses it
    // to get plain text back. Without the replace handler, dump throws on invalid UTF-8.
    return nlohmann::ordered_json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string CsvText(const std::string& raw) {
    const std::string quoted_json = Utf8(raw);
    const std::string s = nlohmann::ordered_json::parse(quoted_json).get<std::string>();
    // A comma, quote or line break forces quoting, with inner quotes doubled: a,"b" becomes
    // "a,""b""".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvValue(const nlohmann::ordered_json& v) {
    // An empty cell stands for null; a number that is no number (which
    // JSON would write as the text null) is no value either.
    if (v.is_null()) return std::string();
    if (v.is_number_float() && !std::isfinite(v.get<double>())) return std::string();
    if (v.is_string()) return CsvText(v.get<std::string>());
    // The JSON text of a list holds quotes and commas of its own, so it passes through CsvText to
    // remain one cell.
    if (v.is_array()) return CsvText(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (v.is_object()) {
        // An object with x = 2 and y = 5 becomes x:2;y:5, and an empty object an empty cell.
        std::string text;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!text.empty()) text += ';';
            text += it.key() + ":" + (it.value().is_string() ? it.value().get<std::string>()
                                                             : it.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
        return CsvText(text);
    }
    return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The shape of the value decides the columns even when only the header is written. A pair of nulls
// counts as an interval, so a rate that is not defined still fills its _low and _high columns.
void AddCsvCells(const nlohmann::ordered_json& row, bool header, std::string& line) {
    // A flag, not a test for an empty line: a null first value adds no text, yet the next cell
    // still needs its comma.
    bool first = true;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const auto& v = it.value();
        // An interval: two numbers (or nulls). A list of texts stays one cell.
        const bool interval = v.is_array() && v.size() == 2 &&
                              (v[0].is_number() || v[0].is_null()) &&
                              (v[1].is_number() || v[1].is_null());
        if (interval) {
            for (int end = 0; end < 2; ++end) {
                if (!first) line += ',';
                first = false;
                line += header ? CsvText(it.key() + (end == 0 ? "_low" : "_high"))
                               : CsvValue(v[static_cast<size_t>(end)]);
            }
            continue;
        }
        if (!first) line += ',';
        first = false;
        line += header ? CsvText(it.key()) : CsvValue(v);
    }
}

}  // namespace

void RecordConfiguration(RunRecord& r, const ParameterStore& P, const std::string& config,
                         const std::string& noise) {
    r.config = config;
    r.noise = noise;
    r.NS = P.NS;
    r.JU = P.JU;
    r.M = P.M;
    r.seed = P.IX;
    for (int i = 1; i <= 20; ++i) r.V[i] = P.V[i];
    r.carries_state = IntervalMethodOf(P) == IntervalMethod::kBatchMeans;
    r.sigma = P.A[entry::kNoiseDeviation];
    EbN0Meaning meaning;
    std::string error;
    // The deviation is tested first, so a link without noise never reaches DescribeEbN0. A failure
    // there is no error of the run: its text is dropped and the JSON shows null.
    r.ebn0_known = r.sigma > 0.0L && DescribeEbN0(P, meaning, error);
    if (r.ebn0_known) r.sigma_ebn0_db = EbN0ForNoiseDeviation(meaning, r.sigma);
}

std::string CommandLineText(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // An empty argument counts as not plain, so it is written as '' and does not vanish from
        // the line.
        bool plain = !word.empty();
        for (char c : word)
            if (!std::isalnum(static_cast<unsigned char>(c)) &&
                std::string("_-+=.,:/@%").find(c) == std::string::npos)
                plain = false;
        if (i > 0) line += ' ';
        if (plain) {
            line += word;
            continue;
        }
        line += '\'';
        // A quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
        // added and the quoting reopened: it's becomes 'it'\''s'.
        for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

void RecordPlainResults(RunRecord& r, const ParameterStore& P, const RunCounts& counts,
                        long double seconds, bool complete) {
    r.counts = counts;
    // As the report prints them: after a run a share above 1 is printed
    // as 1.
    long double values[3] = {P.B[1], P.B[3], P.B[4]};
    // The cap comes before the rounding and is skipped when M is below 1: a share of 1.2 is
    // recorded as 1 with M = 5, but stays 1.2 with M = 0.
    if (P.M >= 1)
        for (long double& v : values)
            if (v > 1.0L) v = 1.0L;
    r.symbol_error_rate = PrintedValue(values[0]);
    r.word_error_rate = PrintedValue(values[1]);
    r.refusal_rate = PrintedValue(values[2]);
    r.rates_printed = true;
    r.seconds = seconds;
    r.complete = complete;
    // Reached models have to be added after this call, since it empties the list.
    r.placeholders.clear();
}

void RecordNamedValues(RunRecord& r, const ParameterStore& P,
                       const std::vector<std::string>& extra_records) {
    r.named.clear();
    for (const std::string& text : extra_records) {
        ConfigRecord record;
        // Texts that do not parse, or that address an entry other than by name, are passed over
        // silently.
        if (!RecordFromAssignment(text, record) || record.named == nullptr) continue;
        const ParameterName& entry = *record.named;
        bool seen = false;
        for (const auto& n : r.named) seen = seen || n.name == entry.name;
        // A name given twice keeps its first position and appears once; its value comes from the
        // store, not from either text.
        if (seen) continue;
        const long double value =
            entry.array == 'A' ? static_cast<long double>(P.A[entry.index]) : P.V[entry.index];
        r.named.push_back({std::string(entry.name), value});
    }
}

// Unlike the plain route, this neither rounds nor caps the rates, and it leaves placeholders as
// they are. Word errors and refusals are both shares of the blocks.
void RecordCountedResults(RunRecord& r, const RunCounts& counts, long double seconds,
                          bool complete) {
    r.counts = counts;
    r.symbol_error_rate = Ratio(counts.symbol_errors, counts.symbols);
    r.word_error_rate = Ratio(counts.word_errors, counts.blocks);
    r.refusal_rate = Ratio(counts.refusals, counts.blocks);
    r.rates_printed = false;
    r.seconds = seconds;
    r.complete = complete;
}

const char* ChansimVersion() { return CHANSIM_VERSION; }

// The answer depends on the counts as well as on carries_state, so it is settled only once the
// results are recorded.
IntervalMethod RecordIntervalMethod(const RunRecord& r) {
    return IntervalMethodFor(r.carries_state, r.counts);
}

// The order of the assignments is the order of the JSON fields and CSV columns, so moving one
// moves a column.
nlohmann::ordered_json RunRecordJson(const RunRecord& r) {
    nlohmann::ordered_json j;
    const RunCounts& c = r.counts;
    j["config"] = r.config;
    j["noise"] = r.noise;
    j["NS"] = r.NS;
    j["JU"] = r.JU;
    j["M"] = r.M;
    j["seed"] = r.seed;
    for (int i : kSelectorIndices) j["V[" + std::to_string(i) + "]"] = r.V[i];
    j["blocks"] = c.blocks;
    j["symbols"] = c.symbols;
    j["symbol_errors"] = c.symbol_errors;
    j["erasures"] = c.erasures;
    j["word_errors"] = c.word_errors;
    j["refusals"] = c.refusals;
    j["symbol_error_rate"] = r.symbol_error_rate;
    j["word_error_rate"] = r.word_error_rate;
    j["refusal_rate"] = r.refusal_rate;
    j["symbol_error_rate_ci"] = Interval(r, CountedRate::kSymbolErrors);
    j["word_error_rate_ci"] = Interval(r, CountedRate::kWordErrors);
    j["refusal_rate_ci"] = Interval(r, CountedRate::kRefusals);
    j["bit_errors"] = c.bit_errors;
    j["bits"] = c.bits;
    // Without counted bits the rate is null, as 0 would read as a run free of errors. The interval
    // stays a pair, which keeps the CSV columns the same.
    if (c.bits > 0) {
        j["bit_error_rate"] = Ratio(c.bit_errors, c.bits);
        j["bit_error_rate_ci"] = Interval(r, CountedRate::kBitErrors);
    } else {
        j["bit_error_rate"] = nullptr;
        j["bit_error_rate_ci"] = nlohmann::ordered_json::array({nullptr, nullptr});
    }
    j["interval"] = IntervalMethodName(RecordIntervalMethod(r));
    j["seconds"] = r.seconds;
    j["blocks_per_second"] =
        r.seconds > 0.0L ? static_cast<long double>(c.blocks) / r.seconds : 0.0L;
    j["complete"] = r.complete;
    // Starting from an explicit object makes an empty list come out as {} and not as null.
    nlohmann::ordered_json reached = nlohmann::ordered_json::object();
    for (const auto& p : r.placeholders) reached[p.name] = p.calls;
    j["placeholders"] = reached;
    j["version"] = ChansimVersion();
    j["command_line"] = r.command_line;
    j["set_records"] = r.set_records;
    j["sigma"] = r.sigma;
    // Null and not 0, because 0 dB is a real Eb/N0.
    if (r.ebn0_known)
        j["sigma_ebn0_db"] = r.sigma_ebn0_db;
    else
        j["sigma_ebn0_db"] = nullptr;
    // Only when names were given, so that a record without them keeps its
    // fields.
    if (!r.named.empty()) {
        nlohmann::ordered_json named = nlohmann::ordered_json::object();
        for (const auto& n : r.named) named[n.name] = n.value;
        j["named"] = named;
    }
    return j;
}

// The row given here needs the same keys and value shapes as the rows written below it; a record
// with named entries has one column more than a record without.
std::string CsvHeader(const nlohmann::ordered_json& row) {
    std::string line;
    AddCsvCells(row, true, line);
    return line + "\n";
}

std::string CsvRow(const nlohmann::ordered_json& row) {
    std::string line;
    AddCsvCells(row, false, line);
    return line + "\n";
}

// The value is narrowed to double on entering the JSON value, and a NaN or infinity gives the text
// null.
std::string NumberText(long double x) { return nlohmann::ordered_json(x).dump(); }
