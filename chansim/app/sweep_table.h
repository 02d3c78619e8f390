// The table of a sweep: one row per point, as CSV or as one JSON object
// with the configuration and a "points" array.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/parameters.h"
#include "app/sweep.h"
#include "engine/interval_method.h"

// The key values of the configuration a sweep ran (after the checks).
nlohmann::ordered_json SweepConfiguration(const ParameterStore& checked, const SweepPlan& plan);

// One row: value, ebn0_db (Eb/N0 sweeps), the counts, the rates from the
// counts with their Wilson 95 % intervals, stopped_by, seconds, and where
// they apply the information-bit counts and the textbook curve.
nlohmann::ordered_json SweepRow(const SweepPlan& plan, const SweepPoint& point);

// The whole table as text.
std::string SweepJsonText(const nlohmann::ordered_json& configuration, const SweepPlan& plan,
                          const std::vector<SweepPoint>& points);
std::string SweepCsvText(const SweepPlan& plan, const std::vector<SweepPoint>& points);

// The table for a person at a terminal: a header, then one line per point
// as it finishes: the Eb/N0 (or the value), blocks, information-bit errors,
// word errors (symbol errors for a symbol source), their rates, the 95 %
// interval of the word error rate, what stopped the point, the information
// throughput in Mb/s and the seconds. "-" where a number has no meaning.
// A row stays within 79 characters, so that an 80-column terminal never
// wraps it: rates and interval ends in two digits ("1.2e-5"), counts that
// outgrow their column in three ("1.23e9"), the stop word short
// ("biterr" for bit errors, "partial" for an interrupted point, a star
// when short of the error target). The CSV and JSON keep every digit.
std::string SweepTextHeader(const SweepPlan& plan);
std::string SweepTextRow(const SweepPlan& plan, const SweepPoint& point);

// How a point is named in messages and on the progress line:
// "Eb/N0 4 dB" or "A[131] = 0.25".
// The method of a point's intervals: batch means where its link carries
// state across blocks and its counts hold their batches.
IntervalMethod PointIntervalMethod(const SweepPoint& p);

std::string PointLabel(const SweepPlan& plan, const SweepPoint& point);
