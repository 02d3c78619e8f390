// Output of the real-satellite commands over several satellites or sites:
// one schedule of passes sorted by rise time, one long track table, and the
// next pass of each satellite, as text, CSV or JSON. Every row names its
// satellite and its site; the values and their forms are those of the
// one-satellite outputs (tle_writer.h), and the columns of those come first
// in the same order, so that a reader of one reads the other.
//
// The element set's age is stated for each satellite in the heading, and on
// every CSV row and JSON item as element_set_age_days: days from the set's
// epoch to the window's start (negative when the window starts before the
// epoch).
//
// Pass schedule CSV: number, entry_time, entry_azimuth_deg, culmination_time,
// max_elevation_deg, culmination_azimuth_deg, culmination_range_km,
// exit_time, exit_azimuth_deg, duration_s, never_leaves_view, then
// satellite, satellite_name, site, element_set_age_days (and rise_in_s for
// the next passes). JSON: {"from", "to", "min_elevation", "azimuth",
// "satellites": [{"name", "catalogue_number", "epoch",
// "element_set_age_days"}], "sites": [{"name", "latitude", "longitude",
// "height_m"}], "passes": [{the fields of one pass, "satellite",
// "satellite_name", "site", "element_set_age_days"}]}; the next passes add
// "rise_in" to each pass and "without_pass": [{"satellite", "site"}].
// Track CSV: time, azimuth_deg, elevation_deg, range_km, range_rate_km_s,
// visible, satellite, satellite_name, site, element_set_age_days; JSON as the
// schedule's with "step" and "rows".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/data_writer.h"
#include "files/tle_writer.h"
#include "passes/passes.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"

struct ScheduleSite {
    std::string name;
    GroundSite site;
};

struct ScheduleHeader {
    const std::vector<TleSatellite>* satellites;
    const std::vector<ScheduleSite>* sites;
    TimePoint from, to;   // the window; times are seconds from from
    double min_elevation; // deg
    AzimuthConvention azimuth;
    double step;          // track step, s (0 otherwise)
};

// A pass of one satellite over one site (pass.number is its number in the
// schedule).
struct SchedulePass {
    std::size_t satellite, site;
    Pass pass;
};

struct ScheduleRow {
    std::size_t satellite, site;
    TrackRow row;
};

// A satellite and site of the next passes without a pass in the window.
struct ScheduleGap {
    std::size_t satellite, site;
};

// The time a pass starts from for sorting: its entry, or the window's start
// when it is already in view there.
double PassStart(const Pass& pass);

// Sorts by rise time, then satellite, then site, then the pass's own order,
// and numbers the passes 1, 2, ... in that order.
void SortSchedule(std::vector<SchedulePass>& passes);

std::string SchedulePassText(const ScheduleHeader& header, const std::vector<SchedulePass>& passes,
                             DataFormat format);
std::string ScheduleTrackText(const ScheduleHeader& header, const std::vector<ScheduleRow>& rows,
                              DataFormat format);
// The next pass of each satellite and site, seconds to its rise counted
// from the window's start; gaps are the pairs without a pass.
std::string NextPassText(const ScheduleHeader& header, const std::vector<SchedulePass>& passes,
                         const std::vector<ScheduleGap>& gaps, DataFormat format);

// A CSV field: as it is, or in double quotes (doubled inside) when it holds
// a comma, a quote or a line end.
std::string CsvField(const std::string& text);
