/*
 * Runs the commands that need no menu on one orbit file, and turns their outcomes into exit
 * statuses and messages on standard error. A run loads and checks the records first, so a bad
 * orbit file is reported before an output is created. The pass list and the plots share one
 * search, ListPasses, whose result holds both the passes and the satellite model they came from;
 * the table has its own path through RunTable. Output goes to an OutputFile that is either
 * committed at the end or discarded on failure, so callers must not leave between opening and
 * committing without one of the two.
 */
#include "console/batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "console/table_run.h"
#include "base/cp866.h"
#include "base/orbit_file.h"
#include "base/output_file.h"
#include "files/pass_plot.h"
#include "files/pass_writer.h"
#include "base/records.h"
#include "base/termination.h"
#include "kepler/geometry.h"
#include "passes/look_angles.h"
#include "passes/passes.h"

// Zeroes the records before reading, so that no field holds stale memory, and fills message on
// failure. A failure leaves r partly filled, so callers use it after true alone.
bool LoadOrbitRecords(const std::string& path, OrbitRecords& r, std::string& message) {
    std::memset(&r, 0, sizeof r);
    char error[ORBIT_ERROR_SIZE];
    if (!ReadOrbitFile(path.c_str(), r, error)) {
        message = error;
        return false;
    }
    // The antenna pair is checked after the elements and just when those are sound. One check
    // result thus carries the first fault found, and the message below names a single line of the
    // file.
    OrbitCheck check = CheckOrbitElements(r.orbit);
    if (check.fault == OrbitFault::None) check = CheckAntennaPair(r.pair);
    if (check.fault != OrbitFault::None) {
        char value[64];
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(check.value));
        message = path + ", line " + std::to_string(check.file_line) + ": " + check.field + " " + value + " " +
                  check.reason;
        return false;
    }
    return true;
}

namespace {

using Records = OrbitRecords;

// Reads and checks the orbit file with the menu program's messages.
bool LoadRecords(const std::string& path, Records& r) {
    std::string message;
    if (LoadOrbitRecords(path, r, message)) return true;
    std::fprintf(stderr, "satvis: %s\n", message.c_str());
    return false;
}

}  // namespace

// Returns 2 so that a caller can report and leave in one statement. It does not touch the file: a
// caller that gives up after opening and before committing discards the output itself.
int OutputFailure(const char* what, const OutputFile& out) {
    std::fprintf(stderr, "satvis: %s %s: %s\n", what, out.path.c_str(),
                 OutputFailureReason(out).c_str());
    return 2;
}

namespace {

// The zone search's diagnostic, code page 866 bytes on a file or a pipe
// and UTF-8 on a terminal, as the menu program shows it.
void PrintDiagnostic(const R2cadaDiagnostic& diagnostic) {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    for (const auto& line : diagnostic.lines) {
        if (terminal) {
            // A code page 866 character takes at most three bytes in UTF-8 (the box-drawing
            // characters do), so four per input byte leave room for the terminating zero as well.
            char utf8[4 * R2CADA_DIAGNOSTIC_LINE_SIZE];
            Cp866ToUtf8(line, std::strlen(line), utf8, sizeof utf8, false);
            std::fprintf(stderr, "%s\n", utf8);
        } else {
            std::fprintf(stderr, "%s\n", line);
        }
    }
}

// The walk failures of the zone search, named with the lines of the orbit
// file that cause them.
const char* ZoneSearchFailure(TableOutcome outcome) {
    switch (outcome) {
        case TableOutcome::ScanStepNotPositive:
            return "the zone search cannot go on: its scan step (line 48) is not positive";
        case TableOutcome::ScanStepTooSmall:
            return "the zone search cannot go on: its scan step (line 48) is too small to "
                   "move the time on";
        case TableOutcome::ProbeStepTooSmall:
            return "the zone search cannot go on: its probe step (line 50) is too small";
        case TableOutcome::BoundaryNotFound:
            return "the zone search cannot go on: a zone boundary was not found";
        case TableOutcome::ProbeStepTooLarge:
            return "the zone search cannot go on: its probe step (line 50) is above a "
                   "twentieth of the orbital period";
        case TableOutcome::ZoneOutOfOrder:
            return "the zone search cannot go on: it found a zone out of order (an exit "
                   "before its entry, or before the previous zone's exit)";
        default: return "the zone search cannot go on";
    }
}

// Maps a pass step to the table outcome of the same meaning, so that both searches share the texts
// of ZoneSearchFailure. Pass and Finished are no failures and end up as Complete; ListPasses
// handles them before it asks for a text.
TableOutcome PassOutcome(PassStep step) {
    switch (step) {
        case PassStep::ScanStepNotPositive: return TableOutcome::ScanStepNotPositive;
        case PassStep::ScanStepTooSmall: return TableOutcome::ScanStepTooSmall;
        case PassStep::ProbeStepTooSmall: return TableOutcome::ProbeStepTooSmall;
        case PassStep::BoundaryNotFound: return TableOutcome::BoundaryNotFound;
        case PassStep::DiagnosticStop: return TableOutcome::DiagnosticStop;
        case PassStep::ProbeStepTooLarge: return TableOutcome::ProbeStepTooLarge;
        case PassStep::ZoneOutOfOrder: return TableOutcome::ZoneOutOfOrder;
        default: return TableOutcome::Complete;
    }
}

}  // namespace

const char* PassSearchFailure(PassStep step) { return ZoneSearchFailure(PassOutcome(step)); }

namespace {

// The pass list of the window; false (with the status in status) when the
// zone search cannot go on.
struct PassListRun {
    // Kept with the passes because the plots point to it after the search has ended; the run must
    // outlive the drawing.
    SatelliteSource source;
    double from = 0.0, to = 0.0;
    std::vector<Pass> passes;
    // Set when ListPasses returns false: 2 for a bad window, 1 for a search that stopped.
    int status = 0;
};
// Steps the pass search until it finishes and collects the passes in the order found. Nothing is
// written to an output here, so the caller that opened one has to discard it when this returns
// false.
bool ListPasses(const Records& r, const CommandOptions& options, PassListRun& run) {
    SatelliteSource& source = run.source;
    double& from = run.from;
    double& to = run.to;
    std::vector<Pass>& passes = run.passes;
    int& status = run.status;
    ElementsSource(r.orbit, r.site, r.pair, r.settings, source);
    // Each end falls back on the orbit file by itself. With a zone search from 0 to 86400 s and
    // --from 90000 alone, the window becomes 90000 to 86400 and is refused below.
    from = options.from_given ? options.from : r.settings.zone_start;
    to = options.to_given ? options.to : r.settings.zone_end;
    // The command line can compare the two ends just when both are given; this catches a single
    // given end that contradicts the file's other end. The negated comparison also refuses equal
    // ends.
    if ((options.from_given || options.to_given) && !(from < to)) {
        std::fprintf(stderr, "satvis: --from %.9g is not before --to %.9g%s\n", from, to,
                     options.from_given && options.to_given ? ""
                                                            : " (the zone search interval of the "
                                                              "orbit file gives the other end)");
        status = 2;
        return false;
    }
    PassSearch search;
    PassSearchStart(search, source, r.settings, from, to);
    for (;;) {
        // Asked before each step, so a signal during a long search takes effect at the next pass
        // instead of after the whole window.
        if (TerminationSignal() != 0) EndByTermination();  // the handler removed the temporary
        Pass pass;
        R2cadaDiagnostic diagnostic;
        const PassStep step = PassSearchNext(search, pass, diagnostic);
        if (step == PassStep::Pass) {
            // Tested before the pass joins the list, so the writers and plots that use the list
            // get finite values.
            if (!PassValuesFinite(pass)) {
                std::fprintf(stderr,
                             "satvis: the pass list cannot go on: pass %d gives a value that is "
                             "not a finite number (a degenerate geometry of the orbit file %s)\n",
                             static_cast<int>(pass.number), options.orbit_path.c_str());
                status = 1;
                return false;
            }
            passes.push_back(pass);
            continue;
        }
        if (step == PassStep::Finished) return true;
        // A diagnostic stop brings its own lines; the other failures have one fixed sentence.
        if (step == PassStep::DiagnosticStop)
            PrintDiagnostic(diagnostic);
        else
            std::fprintf(stderr, "satvis: %s\n", PassSearchFailure(step));
        status = 1;
        return false;
    }
}

}  // namespace

// Repeats the write until the whole text is out, since one call may take fewer bytes than offered:
// of 10000 bytes with 4096 taken, the next call starts at byte 4096. An empty text succeeds
// without a call, and error_number changes on failure alone.
bool WriteAll(int fd, const std::string& text, int& error_number) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // An interrupted write is repeated unless a termination signal is recorded; then it
            // counts as a failure, and the caller discards its output.
            if (errno == EINTR && TerminationSignal() == 0) continue;  // a signal ends the write
            error_number = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One picture into its file (temporary name, renamed when gnuplot is done).
int DrawOne(const PassPlot& plot, const std::string& path, const std::vector<std::string>& inputs) {
    // The input paths go along so that the picture cannot replace a file the run reads.
    OutputFile out;
    if (!OutputOpen(out, path, inputs)) return OutputFailure("cannot create the picture", out);
    std::string reason;
    // gnuplot draws into the open temporary. If it fails, the temporary is discarded, so no
    // half-drawn picture appears under the requested name.
    if (!RunGnuplot(PassPlotScript(plot), out.fd, reason)) {
        OutputDiscard(out);
        std::fprintf(stderr, "satvis: %s\n", reason.c_str());
        return 2;
    }
    if (!OutputCommit(out)) return OutputFailure("cannot write the picture", out);
    return 0;
}

// Computes one table straight into the temporary output, row by row, and decides afterwards
// whether to commit it. The switch at the end matches every outcome with a status, and its failing
// cases discard the output before they report.
int RunTableCommand(const CommandOptions& options) {
    Records r;
    if (!LoadRecords(options.orbit_path, r)) return 2;
    OutputFile out;
    if (!OutputOpen(out, options.out, {options.orbit_path}))
        return OutputFailure("cannot create the output file", out);

    ReportFile report;
    std::memset(&report, 0, sizeof report);
    // Both writers get the same descriptor, and the format decides which one is used. That is why
    // a failed write looks for its error number in one or the other.
    report.fd = out.fd;
    TableData data;
    data.format = options.format;
    data.azimuth = options.azimuth;
    data.table = options.table;
    data.rows = 0;
    data.file.fd = out.fd;
    data.file.error_number = 0;
    TableSink sink = {options.format, &report, &data, 0.0f};

    // A named string, because progress is given a pointer to its characters and is used until the
    // table is done.
    std::string label = std::string("table ") + TableName(options.table);
    TableProgress progress = {ProgressKind::None, 0, 0, {0, 0, 0}, -1, label.c_str()};
    // Progress stays off when standard error is a file or a pipe, where a line redrawn in place
    // would be clutter.
    if (options.progress && ::isatty(STDERR_FILENO) == 1) progress.kind = ProgressKind::StandardError;

    const TableInputs inputs = {&r.orbit, &r.site, &r.pair, &r.settings};
    R2cadaDiagnostic diagnostic;
    ShowTableProgress(progress, 0.0f, 0.0f, 1.0f, false);
    TableOutcome outcome = RunTable(inputs, options.table, sink, progress, diagnostic);
    // CSV and JSON need an ending after the last row. If it cannot be written, the outcome must
    // change here, before the switch would commit an incomplete file.
    if (outcome == TableOutcome::Complete && options.format != DataFormat::Report &&
        !TableDataEnd(data))
        outcome = TableOutcome::WriteFailed;
    // On failure the line break leaves the progress line, so the message that follows starts on a
    // line of its own.
    if (outcome == TableOutcome::Complete) ShowTableProgress(progress, 1.0f, 0.0f, 1.0f, true);
    else if (progress.kind == ProgressKind::StandardError) std::fputc('\n', stderr);

    switch (outcome) {
        case TableOutcome::Complete:
            if (!OutputCommit(out)) return OutputFailure("cannot write the output file", out);
            return 0;
        case TableOutcome::WriteFailed:
            // OutputFailure is given out alone, so the writer's error number is copied there
            // first.
            out.error_number = options.format == DataFormat::Report ? report.error_number
                                                                    : data.file.error_number;
            OutputDiscard(out);
            return OutputFailure("cannot write the output file", out);
        case TableOutcome::DiagnosticStop:
            OutputDiscard(out);
            PrintDiagnostic(diagnostic);
            return 1;
        case TableOutcome::Terminated:
            OutputDiscard(out);
            // The process ends here by the recorded signal, so control does not go on into the
            // next case.
            EndByTermination();
        case TableOutcome::NotFinite:
            OutputDiscard(out);
            std::fprintf(stderr,
                         "satvis: table %s cannot go on: its row at %.9g s gives a value that is "
                         "not a finite number (a degenerate geometry of the orbit file %s)\n",
                         TableName(options.table), static_cast<double>(sink.not_finite_time),
                         options.orbit_path.c_str());
            return 1;
        // The remaining outcomes are the walk failures of the zone search. The model is built
        // again here for the view test, which tells a satellite that stays in view from a search
        // that truly lost a boundary.
        default: {
            OutputDiscard(out);
            // A satellite that stays in view has no boundary to find: say so.
            SatelliteSource source;
            ElementsSource(r.orbit, r.site, r.pair, r.settings, source);
            if (outcome == TableOutcome::BoundaryNotFound &&
                InViewThroughout(source, r.settings.zone_start, r.settings.zone_end,
                                 r.settings.zone_step))
                std::fprintf(stderr,
                             "satvis: the satellite never leaves view from %.9g s to %.9g s, so "
                             "the zone search finds no zone boundary (satvis passes reports it)\n",
                             static_cast<double>(r.settings.zone_start),
                             static_cast<double>(r.settings.zone_end));
            else
                std::fprintf(stderr, "satvis: %s\n", ZoneSearchFailure(outcome));
            return 1;
        }
    }
}

// Opens the output before the search, so an output that cannot be created is reported without a
// long computation first. The list is formatted in memory as a whole and then written in one go.
int RunPassesCommand(const CommandOptions& options) {
    Records r;
    if (!LoadRecords(options.orbit_path, r)) return 2;
    OutputFile out;
    if (!OutputOpen(out, options.out, {options.orbit_path}))
        return OutputFailure("cannot create the output file", out);
    PassListRun run;
    if (!ListPasses(r, options, run)) {
        OutputDiscard(out);
        return run.status;
    }
    const double from = run.from, to = run.to;
    const std::vector<Pass>& passes = run.passes;
    const PassListHeader header = {from, to, r.settings.min_elevation, options.azimuth};
    if (!WriteAll(out.fd, PassListText(header, passes, options.format), out.error_number)) {
        OutputDiscard(out);
        return OutputFailure("cannot write the output file", out);
    }
    if (!OutputCommit(out)) return OutputFailure("cannot write the output file", out);
    return 0;
}

int RunPlotCommand(const CommandOptions& options) {
    Records r;
    if (!LoadRecords(options.orbit_path, r)) return 2;
    if (!options.all_passes_folder.empty()) {
        struct stat folder;
        // Checked before the search, so a wrong folder costs no computing time. stat follows
        // symbolic links, so a link to a folder is accepted.
        if (::stat(options.all_passes_folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
            std::fprintf(stderr, "satvis: --all-passes: %s is not a folder\n",
                         options.all_passes_folder.c_str());
            return 2;
        }
    }
    PassListRun run;
    if (!ListPasses(r, options, run)) return run.status;
    const SatelliteSource& source = run.source;
    const double from = run.from, to = run.to;
    const std::vector<Pass>& passes = run.passes;
    const bool png = options.image == "png";
    if (options.all_passes_folder.empty()) {
        // Passes are counted from 1 and the vector from 0: with three passes, --pass 3 takes index
        // 2 and --pass 4 is refused. The command line has already refused numbers below 1.
        if (options.pass > static_cast<int>(passes.size())) {
            std::fprintf(stderr,
                         "satvis: --pass %d does not exist: the pass list from %.9g s to %.9g s "
                         "has %d pass%s\n",
                         options.pass, from, to, static_cast<int>(passes.size()),
                         passes.size() == 1 ? "" : "es");
            return 2;
        }
        return DrawOne(PassPlot{&source, &passes[static_cast<std::size_t>(options.pass - 1)],
                                from, to, png},
                       options.out, {options.orbit_path});
    }
    if (passes.empty()) {
        std::fprintf(stderr, "satvis: no pass from %.9g s to %.9g s: nothing to draw\n", from, to);
        return 2;
    }
    for (const Pass& pass : passes) {
        // Named by the pass's own number, such as pass-3.svg, so the files match the numbers of
        // the pass list.
        const std::string path = options.all_passes_folder + "/pass-" +
                                 std::to_string(pass.number) + (png ? ".png" : ".svg");
        // Stops at the first picture that fails; those already committed stay in the folder.
        if (const int drawn =
                DrawOne(PassPlot{&source, &pass, from, to, png}, path, {options.orbit_path});
            drawn != 0)
            return drawn;
    }
    return 0;
}
