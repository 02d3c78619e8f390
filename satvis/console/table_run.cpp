/*
 * Computes one of the tables and sends its rows to a report or to a data writer. RunTable hands
 * table 1 to the zone scan and the others to the time grid; both write the header first, then
 * alternate between computing a row, checking it, writing it through the Sink functions and
 * showing progress. Each way of stopping early comes back as a TableOutcome, and the caller closes
 * the output. The TableSink carries the format, which must match the writer that is set, and the
 * time of a row refused as not finite.
 */
#include "console/table_run.h"

#include <cmath>
#include <cstdio>

#include <unistd.h>

#include "base/orbit_file.h"
#include "files/report_tables.h"
#include "base/termination.h"
#include "kepler/table_terms.h"
#include "kepler/zone_scan.h"

namespace {

bool SinkHeader(TableSink& sink, int table) {
    if (sink.format == DataFormat::Report) return WriteTableHeader(*sink.report, table);
    return TableDataBegin(*sink.data);
}

bool SinkZone(TableSink& sink, int32_t number, const FoundZone& zone) {
    if (sink.format == DataFormat::Report)
        return WriteZoneRow(*sink.report, number, zone.entry_time, zone.exit_time, zone.duration);
    return TableDataZone(*sink.data, number, zone.entry_time, zone.exit_time, zone.duration);
}

bool SinkNoZone(TableSink& sink) {
    if (sink.format == DataFormat::Report) return WriteNoZoneRow(*sink.report);
    return true;  // the data form has just no rows
}

// The data form gets the visibility as a flag beside the values, while the report has a row form
// of its own for a time out of view. In the report table 2 shows three values, tables 3 and 4 two,
// and the later tables a single difference.
bool SinkGridRow(TableSink& sink, int table, const float& t, bool visible,
                 const float (&values)[3]) {
    if (sink.format != DataFormat::Report) return TableDataRow(*sink.data, t, visible, values);
    if (!visible) return WriteNotVisibleRow(*sink.report, t);
    if (table <= 4) return WriteValuesRow(*sink.report, t, values, table == 2 ? 3 : 2);
    return WriteDifferenceRow(*sink.report, table, t, values[0]);
}

// Table 1: the zone scan, one zone row per zone found.
TableOutcome ZoneTable(const TableInputs& in, TableSink& sink, TableProgress& progress,
                       R2cadaDiagnostic& diagnostic) {
    const RunSettings& s = *in.settings;
    if (!SinkHeader(sink, 1)) return TableOutcome::WriteFailed;
    ZoneScan scan;
    ZoneScanStart(scan, *in.orbit, *in.site, s);
    for (;;) {
        // Looked at once per step, so a long scan ends between two rows and the caller still gets
        // an outcome to act on.
        if (TerminationSignal() != 0) return TableOutcome::Terminated;
        FoundZone zone;
        switch (ZoneScanNext(scan, zone, diagnostic)) {
            case ZoneScanStep::Stepped: break;
            case ZoneScanStep::Zone:
                // Checked before the write, so the refused zone never reaches the output.
                if (!std::isfinite(zone.entry_time) || !std::isfinite(zone.exit_time) ||
                    !std::isfinite(zone.duration)) {
                    sink.not_finite_time = scan.t;
                    return TableOutcome::NotFinite;
                }
                if (!SinkZone(sink, scan.zone_count, zone)) return TableOutcome::WriteFailed;
                // This zone is valid and already written; the table stops only because the scan
                // cannot move on from it.
                if (zone.scan_stuck) return TableOutcome::ScanStepTooSmall;
                break;
            case ZoneScanStep::Finished:
                if (scan.zone_count == 0 && !SinkNoZone(sink)) return TableOutcome::WriteFailed;
                return TableOutcome::Complete;
            case ZoneScanStep::ScanStepNotPositive: return TableOutcome::ScanStepNotPositive;
            case ZoneScanStep::ScanStepTooSmall: return TableOutcome::ScanStepTooSmall;
            case ZoneScanStep::ProbeStepTooSmall: return TableOutcome::ProbeStepTooSmall;
            case ZoneScanStep::BoundaryNotFound: return TableOutcome::BoundaryNotFound;
            case ZoneScanStep::DiagnosticStop: return TableOutcome::DiagnosticStop;
            case ZoneScanStep::ProbeStepTooLarge: return TableOutcome::ProbeStepTooLarge;
            case ZoneScanStep::ZoneOutOfOrder: return TableOutcome::ZoneOutOfOrder;
        }
        ShowTableProgress(progress, scan.t, s.zone_start, s.zone_end, false);
    }
}

// Tables 2 to 6: one row per time of the grid. Tables 3 and 4 see the
// antenna with the pair's vertical tilt as the third value of the site.
TableOutcome GridTable(const TableInputs& in, int table, TableSink& sink,
                       TableProgress& progress) {
    const RunSettings& s = *in.settings;
    const OrbitElements& orbit = *in.orbit;
    // A copy, because the radius is replaced below and the caller's record must keep its own.
    AntennaSite site = *in.site;
    if (table == 3 || table == 4) site.radius = in.pair->vertical_tilt;  // read as the tilt
    if (!SinkHeader(sink, table)) return TableOutcome::WriteFailed;
    int64_t n = TableRowCount(s);
    float t = s.table_start;
    // The terms that do not change with time, once for the whole table.
    TableTerms terms;
    // Must follow the replacement of the radius, since the terms are prepared from this site.
    PrepareTableTerms(orbit, site, *in.pair, s.min_elevation, terms);
    while (n > 0) {
        if (TerminationSignal() != 0) return TableOutcome::Terminated;
        const TableRow row = ComputeTableRow(table, t, TableModel{&orbit, &site, in.pair, &terms});
        const bool visible = row.visible;
        float values[3] = {row.values[0], row.values[1], row.values[2]};
        if (table == 3 || table == 4) {
            // The first two values of these tables are shown in degrees; converting here lets the
            // check below see the very numbers that are written.
            values[0] = RadToDeg(row.values[0]);
            values[1] = RadToDeg(row.values[1]);
        }
        // A degenerate geometry can give an infinity or a NaN; no output
        // shows one as if it were a result.
        const int shown = !visible ? 0 : table == 2 ? 3 : table <= 4 ? 2 : 1;
        // The count agrees with what SinkGridRow shows in the report, so an unused value cannot
        // stop the table. Out of view only the time is checked.
        bool finite = std::isfinite(t);
        for (int k = 0; k < shown; ++k) finite = finite && std::isfinite(values[k]);
        if (!finite) {
            sink.not_finite_time = t;
            return TableOutcome::NotFinite;
        }
        if (!SinkGridRow(sink, table, t, visible, values)) return TableOutcome::WriteFailed;
        ShowTableProgress(progress, t, s.table_start, s.table_end, false);
        // The time is a running float sum, so rounding adds up over the rows; the end is decided
        // by n, not by comparing t with the table's end.
        t = t + s.table_step;
        n = n - 1;
    }
    return TableOutcome::Complete;
}

}  // namespace

int64_t TableRowCount(const RunSettings& settings) {
    const long double start = settings.table_start;
    const long double end = settings.table_end;
    const long double step = settings.table_step;
    if (step == 0.0L) return 0;
    // From 0 to 95 by 10 this is 105 / 10, cut to 10 rows; from 0 to -100 by -10 it is -110 / -10,
    // or 11. A step pointing away from the end gives a quotient below 1 and so no rows.
    const long double n = std::trunc((end + step - start) / step);
    if (!std::isfinite(n) || !(n > 0.0L)) return 0;
    // Caught before the conversion, which is undefined for a value beyond the 64-bit range.
    if (n >= 9.2e18L) return INT64_MAX;
    return static_cast<int64_t>(n);
}

TableOutcome RunTable(const TableInputs& inputs, int table, TableSink& sink,
                      TableProgress& progress, R2cadaDiagnostic& diagnostic) {
    if (table == 1) return ZoneTable(inputs, sink, progress, diagnostic);
    return GridTable(inputs, table, sink, progress);
}

void ShowTableProgress(TableProgress& progress, const float& current, const float& start,
                       const float& end, bool done) {
    switch (progress.kind) {
        case ProgressKind::Screen:
            ShowProgress(current, start, end, {progress.column, progress.row}, progress.state);
            return;
        case ProgressKind::StandardError: {
            const int percent = ProgressPercent(ProgressFraction(current, start, end));
            // The line is rewritten from its start only when the whole percent changes; the
            // initial -1 makes the first call print.
            if (percent != progress.shown_percent) {
                progress.shown_percent = percent;
                std::fprintf(stderr, "\rsatvis: %s %3d %%", progress.label, percent);
            }
            if (done) std::fputc('\n', stderr);
            std::fflush(stderr);
            return;
        }
        case ProgressKind::None: return;
    }
}
