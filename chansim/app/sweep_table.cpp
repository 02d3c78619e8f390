// Sweep rows: the run record of every point (its rates the ratios of the
// integer counts) with the point's value in front and the stopping rule
// behind. The CSV header and cells come from the same ordered objects.
#include "app/sweep_table.h"

#include "engine/config.h"
#include "app/run_record.h"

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
    c["max_blocks"] = plan.rules.max_blocks > 0 ? plan.rules.max_blocks : int64_t{P.M};
    if (plan.rules.time_limit > 0.0L) c["time_limit"] = plan.rules.time_limit;
    if (plan.meaning_known) {
        c["code_rate"] = plan.meaning.code_rate;
        c["symbol_energy"] = plan.meaning.symbol_energy;
    }
    c["interval"] = "wilson95";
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
    RecordNamedValues(record, p.store, plan.extra_records);
    RecordCountedResults(record, p.counts, p.seconds, p.complete);
    const Json run = RunRecordJson(record);
    for (auto it = run.begin(); it != run.end(); ++it) row[it.key()] = it.value();
    row["stopped_by"] = p.complete ? StopReasonName(p.stopped_by) : "incomplete";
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
