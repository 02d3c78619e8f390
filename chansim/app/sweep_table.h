// The table of a sweep: one row per point, as CSV or as one JSON object
// with the configuration and a "points" array.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/parameters.h"
#include "app/sweep.h"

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
