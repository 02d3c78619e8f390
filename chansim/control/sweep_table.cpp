// Sweep rows. Rates are event counts over trials, formed in long double;
// JSON numbers carry them to the shortest text that reads back the same
// binary64 value, and the CSV cells are those same texts.
#include "control/sweep_table.h"

#include "control/config.h"
#include "control/intervals.h"

namespace {

using Json = nlohmann::ordered_json;

// Stores the interval under the same name plus "_ci" as a [low, high] array; SweepCsvText relies
// on both the suffix and the array form to split it into two columns. Without trials the rate is
// 0, which avoids a division by zero; 3 events in 1000 trials give 0.003.
void PutRate(Json& row, const char* name, int64_t events, int64_t trials) {
    const long double rate =
        trials > 0 ? static_cast<long double>(events) / static_cast<long double>(trials) : 0.0L;
    const RateInterval ci = WilsonInterval95(events, trials);
    row[name] = rate;
    row[std::string(name) + "_ci"] = Json::array({ci.low, ci.high});
}

// The CSV cell of a JSON value: numbers and strings as they are, no quotes
// needed (no cell holds a comma, a quote or a line break).
std::string Cell(const Json& v) {
    // dump() would put quotes around a string, so strings are taken out directly.
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

}  // namespace

// Keys keep their order of assignment, so moving a line here moves the entry in the output. Rules
// that are not set are left out rather than written as 0.
Json SweepConfiguration(const ParameterStore& P, const SweepPlan& plan) {
    Json c;
    c["config"] = plan.config_path;
    c["param"] = plan.param;
    c["NS"] = P.NS;
    c["JU"] = P.JU;
    c["M"] = P.M;
    c["seed"] = P.IX;
    Json selectors = Json::object();
    for (int i = 1; i <= 10; ++i) selectors["V[" + std::to_string(i) + "]"] = P.V[i];
    c["selectors"] = selectors;
    c["error_rule_counts"] = plan.symbol_source ? "symbol_errors" : "word_errors";
    if (plan.rules.stop_errors > 0) c["stop_errors"] = plan.rules.stop_errors;
    // Without a block limit of its own the plan falls back to M.
    c["max_blocks"] = plan.rules.max_blocks > 0 ? plan.rules.max_blocks : int64_t{P.M};
    if (plan.rules.time_limit > 0.0L) c["time_limit"] = plan.rules.time_limit;
    if (plan.meaning_known) {
        c["code_rate"] = plan.meaning.code_rate;
        c["symbol_energy"] = plan.meaning.symbol_energy;
    }
    c["interval"] = "Wilson score, 95 %";
    return c;
}

// Both output formats are built from this row, so a key added here shows up in the JSON and as a
// CSV column.
Json SweepRow(const SweepPlan& plan, const SweepPoint& p) {
    Json row;
    long double value = 0.0L;
    ParseConfigValue(p.value.data(), static_cast<int>(p.value.size()), value);
    row["value"] = value;
    if (p.has_ebn0) row["ebn0_db"] = p.ebn0_db;
    const RunCounts& c = p.counts;
    row["blocks"] = c.blocks;
    row["symbols"] = c.symbols;
    row["symbol_errors"] = c.symbol_errors;
    row["erasures"] = c.erasures;
    row["word_errors"] = c.word_errors;
    row["refusals"] = c.refusals;
    PutRate(row, "symbol_error_rate", c.symbol_errors, c.symbols);
    PutRate(row, "word_error_rate", c.word_errors, c.blocks);
    PutRate(row, "refusal_rate", c.refusals, c.blocks);
    row["seconds"] = p.seconds;
    row["stopped_by"] = p.complete ? StopReasonName(p.stopped_by) : "incomplete";
    // Without counted bits the row has no bit keys at all, so the rate is absent rather than 0.
    if (c.bits > 0) {
        row["bit_errors"] = c.bit_errors;
        row["bits"] = c.bits;
        PutRate(row, "bit_error_rate", c.bit_errors, c.bits);
    }
    if (plan.meaning_known && plan.meaning.antipodal_uncoded) {
        // The textbook curve at this point's Eb/N0.
        const long double ebn0 =
            p.has_ebn0 ? p.ebn0_db : EbN0ForNoiseDeviation(plan.meaning, value);
        // Without an Eb/N0 of its own, the point's value is taken as a noise deviation. That holds
        // only when A[151] is swept and the value is positive; otherwise the figure computed above
        // is dropped.
        if (p.has_ebn0 || (plan.param == "A[151]" && value > 0.0L))
            row["antipodal_theory_rate"] = AntipodalBitErrorRate(ebn0);
    }
    return row;
}

// The configuration is written as passed in, not rebuilt from the plan. With no points the list is
// an empty array.
std::string SweepJsonText(const Json& configuration, const SweepPlan& plan,
                          const std::vector<SweepPoint>& points) {
    Json doc;
    doc["configuration"] = configuration;
    Json rows = Json::array();
    for (const SweepPoint& p : points) rows.push_back(SweepRow(plan, p));
    doc["points"] = rows;
    return doc.dump(2) + "\n";
}

// One pass over the rows gathers the columns, a second looks each column up in each row. Columns
// stand in order of first appearance, so one that only a later row has goes to the end.
std::string SweepCsvText(const SweepPlan& plan, const std::vector<SweepPoint>& points) {
    // The columns are those of the first row with every interval split in
    // _low and _high; rows lacking a column (bit counts) leave it empty.
    std::vector<std::string> columns;
    std::vector<Json> rows;
    for (const SweepPoint& p : points) rows.push_back(SweepRow(plan, p));
    auto add_columns = [&](const Json& row) {
        for (auto it = row.begin(); it != row.end(); ++it) {
            // Cutting the three characters of "_ci" turns symbol_error_rate_ci into
            // symbol_error_rate_low and symbol_error_rate_high.
            std::vector<std::string> names;
            if (it.value().is_array())
                names = {it.key().substr(0, it.key().size() - 3) + "_low",
                         it.key().substr(0, it.key().size() - 3) + "_high"};
            else
                names = {it.key()};
            for (const std::string& n : names) {
                bool seen = false;
                for (const std::string& c : columns) seen = seen || c == n;
                if (!seen) columns.push_back(n);
            }
        }
    };
    for (const Json& row : rows) add_columns(row);
    std::string text;
    for (size_t i = 0; i < columns.size(); ++i) text += (i ? "," : "") + columns[i];
    text += "\n";
    for (const Json& row : rows) {
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string& n = columns[i];
            std::string cell;
            // Interval columns are mapped back: symbol_error_rate_low reads element 0 of
            // symbol_error_rate_ci, _high element 1. contains() comes first because a const JSON
            // object must not be indexed with a missing key. When nothing matches, the comma is
            // still written, which keeps the columns aligned.
            if (row.contains(n)) {
                cell = Cell(row[n]);
            } else if (n.size() > 4 && n.compare(n.size() - 4, 4, "_low") == 0 &&
                       row.contains(n.substr(0, n.size() - 4) + "_ci")) {
                cell = Cell(row[n.substr(0, n.size() - 4) + "_ci"][0]);
            } else if (n.size() > 5 && n.compare(n.size() - 5, 5, "_high") == 0 &&
                       row.contains(n.substr(0, n.size() - 5) + "_ci")) {
                cell = Cell(row[n.substr(0, n.size() - 5) + "_ci"][1]);
            }
            text += (i ? "," : "") + cell;
        }
        text += "\n";
    }
    return text;
}
