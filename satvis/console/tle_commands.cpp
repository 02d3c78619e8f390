#include "console/tle_commands.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "console/batch.h"
#include "files/output_file.h"
#include "files/termination.h"
#include "files/tle_file.h"
#include "files/tle_writer.h"
#include "geometry/look_angles.h"
#include "geometry/passes.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

namespace {

// More rows than this make a track too large to hold and write at once.
constexpr double TRACK_ROW_LIMIT = 1.0e6;

int Bad(const std::string& message) {
    std::fprintf(stderr, "satvis: %s\n", message.c_str());
    return 2;
}

// Everything the three commands start from.
struct TleJob {
    TleSatellite satellite;
    GroundSite site;
    TimePoint from, to;
    double span;  // s
    std::string label;  // "satellite 5 (NAME)"
};

// A window further from the set's epoch than its class allows is refused
// (1, after the message) unless --any-epoch lifts the bound.
int CheckEpochDistance(const CommandOptions& options, const TleJob& job) {
    if (options.any_epoch) return 0;
    const TleOrbitClass orbit_class = OrbitClassOf(job.satellite);
    const double limit = EpochDistanceLimit(orbit_class);
    const double from_epoch = SecondsBetween(job.satellite.epoch, job.from);
    const double to_epoch = SecondsBetween(job.satellite.epoch, job.to);
    const bool from_farther = std::fabs(from_epoch) > std::fabs(to_epoch);
    const double farthest = from_farther ? from_epoch : to_epoch;
    if (std::fabs(farthest) <= limit) return 0;
    const std::string reach = from_farther ? options.from_utc : options.to_utc;
    char days[64];
    std::snprintf(days, sizeof days, "%.1f days %s", std::fabs(farthest) / 86400.0,
                  farthest < 0.0 ? "before" : "after");
    std::fprintf(stderr,
                 "satvis: %s: the window reaches %s, %s the element set's epoch %s; a %s is "
                 "propagated at most %.0f days from its epoch (--any-epoch lifts this bound)\n",
                 job.label.c_str(), reach.c_str(), days, FormatUtc(job.satellite.epoch, 0).c_str(),
                 orbit_class == TleOrbitClass::NearEarth
                     ? "near-Earth set (period below 225 min)"
                     : "deep-space set (period of 225 min or more)",
                 limit / 86400.0);
    return 1;
}

// Reads and checks the inputs; 0, or the exit status after the message.
int Prepare(const CommandOptions& options, TleJob& job) {
    std::string error;
    if (!ParseUtc(options.from_utc, job.from, error)) return Bad("--from: " + error);
    if (!ParseUtc(options.to_utc, job.to, error)) return Bad("--to: " + error);
    job.span = SecondsBetween(job.from, job.to);
    if (!(job.span > 0.0))
        return Bad("--to " + options.to_utc + " is not after --from " + options.from_utc);
    if (!ParseSite(options.site, job.site, error)) return Bad("--site: " + error);
    std::vector<TleRecord> sets;
    if (!ReadTleFile(options.tle_path, TleReadOptions{}, sets, error)) return Bad(error);
    TleRecord record;
    if (!SelectSatellite(sets, options.satellite, options.tle_path, record, error)) return Bad(error);
    job.label = "satellite " + std::to_string(record.elements.catalogue_number) +
                (record.name.empty() ? "" : " (" + record.name + ")");
    const Sgp4Error at_epoch = TleSatelliteInit(record, job.satellite);
    if (at_epoch != Sgp4Error::None) {
        std::fprintf(stderr, "satvis: %s: the propagator fails at its epoch %s already: %s (error %d)\n",
                     job.label.c_str(), FormatUtc(job.satellite.epoch, 0).c_str(),
                     Sgp4ErrorText(at_epoch), static_cast<int>(at_epoch));
        return 1;
    }
    return CheckEpochDistance(options, job);
}

// The scan step of the pass search: a few hundred samples an orbit, at
// least 5 s and at most 2 min apart.
double ScanStep(const TleSatellite& satellite) {
    const double period = 86400.0 / satellite.record.revolutions_per_day;
    double step = period / 200.0;
    if (step < 5.0) step = 5.0;
    if (step > 120.0) step = 120.0;
    return step;
}

// The propagator must hold at every sample of the window.
int CheckWindow(const TleJob& job, double step) {
    TimePoint when{};
    Sgp4Error error = Sgp4Error::None;
    if (!FirstPropagatorFailure(job.satellite, job.from, job.to, step, when, error)) return 0;
    std::fprintf(stderr, "satvis: %s: the propagator fails at %s, inside the window: %s (error %d)\n",
                 job.label.c_str(), FormatUtc(when, 0).c_str(), Sgp4ErrorText(error),
                 static_cast<int>(error));
    return 1;
}

int PropagationFailed(const TleJob& job, Sgp4Error error) {
    std::fprintf(stderr, "satvis: %s: the propagator fails inside the window: %s (error %d)\n",
                 job.label.c_str(), Sgp4ErrorText(error), static_cast<int>(error));
    return 1;
}

// The passes of the window; 0 or the exit status after the message.
int FindPasses(const TleJob& job, const CommandOptions& options, SatelliteSource& source,
               Sgp4Error& error, std::vector<Pass>& passes) {
    const double step = ScanStep(job.satellite);
    if (const int status = CheckWindow(job, step); status != 0) return status;
    TleSource(job.satellite, job.site, job.from, options.min_elevation, error, source);
    RunSettings settings{};
    settings.zone_step = static_cast<float>(step);
    settings.zone_tolerance = source.zone_tolerance;
    PassSearch search;
    PassSearchStart(search, source, settings, 0.0, job.span);
    for (;;) {
        if (TerminationSignal() != 0) EndByTermination();
        Pass pass;
        R2cadaDiagnostic diagnostic;
        const PassStep next = PassSearchNext(search, pass, diagnostic);
        if (next == PassStep::Pass) {
            if (!PassValuesFinite(pass)) {
                std::fprintf(stderr,
                             "satvis: %s: the pass search cannot go on: pass %d gives a value that "
                             "is not a finite number\n",
                             job.label.c_str(), static_cast<int>(pass.number));
                return 1;
            }
            passes.push_back(pass);
            continue;
        }
        if (error != Sgp4Error::None) return PropagationFailed(job, error);
        if (next == PassStep::Finished) return 0;
        std::fprintf(stderr, "satvis: %s: the pass search cannot go on\n", job.label.c_str());
        return 1;
    }
}

// Prepare and FindPasses together: 0 or the exit status after the message.
int ListPasses(const CommandOptions& options, TleJob& job, SatelliteSource& source, Sgp4Error& error,
               std::vector<Pass>& passes) {
    if (const int status = Prepare(options, job); status != 0) return status;
    return FindPasses(job, options, source, error, passes);
}

TleOutputHeader Header(const TleJob& job, const CommandOptions& options) {
    return TleOutputHeader{&job.satellite, &job.site, job.from, job.to, options.min_elevation,
                           options.azimuth, options.step};
}

int WriteOutput(const CommandOptions& options, const std::string& text) {
    OutputFile out;
    if (!OutputOpen(out, options.out, {options.tle_path}))
        return OutputFailure("cannot create the output file", out);
    if (!WriteAll(out.fd, text, out.error_number)) {
        OutputDiscard(out);
        return OutputFailure("cannot write the output file", out);
    }
    if (!OutputCommit(out)) return OutputFailure("cannot write the output file", out);
    return 0;
}

}  // namespace

int RunTlePassesCommand(const CommandOptions& options) {
    TleJob job;
    SatelliteSource source;
    Sgp4Error error = Sgp4Error::None;
    std::vector<Pass> passes;
    if (const int status = ListPasses(options, job, source, error, passes); status != 0) return status;
    return WriteOutput(options, TlePassListText(Header(job, options), passes, options.format));
}

int RunTleTrackCommand(const CommandOptions& options) {
    TleJob job;
    if (const int status = Prepare(options, job); status != 0) return status;
    const double rows = job.span / options.step + 1.0;
    if (rows > TRACK_ROW_LIMIT) {
        char message[256];
        std::snprintf(message, sizeof message,
                      "--step %.9g s: the window of %.9g s would give %.9g rows; a track has at "
                      "most 1000000 (a larger step, or a shorter window)",
                      options.step, job.span, std::floor(rows));
        return Bad(message);
    }
    std::vector<TrackRow> track;
    for (long k = 0;; ++k) {
        if (TerminationSignal() != 0) EndByTermination();
        double s = k * options.step;
        if (s > job.span) s = job.span;
        TrackRow row{};
        row.time = s;
        const Sgp4Error error = TleLookAt(job.satellite, job.site, AddSeconds(job.from, s), row.look);
        if (error != Sgp4Error::None) {
            std::fprintf(stderr, "satvis: %s: the propagator fails at %s, inside the window: %s (error %d)\n",
                         job.label.c_str(), FormatUtc(AddSeconds(job.from, s), 0).c_str(),
                         Sgp4ErrorText(error), static_cast<int>(error));
            return 1;
        }
        if (!std::isfinite(row.look.azimuth) || !std::isfinite(row.look.elevation) ||
            !std::isfinite(row.look.range) || !std::isfinite(row.look.range_rate)) {
            std::fprintf(stderr, "satvis: %s: the track cannot go on: its row at %s gives a value "
                                 "that is not a finite number\n",
                         job.label.c_str(), FormatUtc(AddSeconds(job.from, s), 0).c_str());
            return 1;
        }
        row.visible = row.look.elevation >= options.min_elevation;
        track.push_back(row);
        if (s >= job.span) break;
    }
    return WriteOutput(options, TleTrackText(Header(job, options), track, options.format));
}

int RunTlePlotCommand(const CommandOptions& options) {
    if (!options.all_passes_folder.empty()) {
        struct stat folder;
        if (::stat(options.all_passes_folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            return Bad("--all-passes: " + options.all_passes_folder + " is not a folder");
    }
    TleJob job;
    SatelliteSource source;
    Sgp4Error error = Sgp4Error::None;
    std::vector<Pass> passes;
    if (const int status = ListPasses(options, job, source, error, passes); status != 0) return status;
    const bool png = options.image == "png";
    if (options.all_passes_folder.empty()) {
        if (options.pass > static_cast<int>(passes.size()))
            return Bad("--pass " + std::to_string(options.pass) + " does not exist: " + job.label +
                       " has " + std::to_string(passes.size()) + " pass" +
                       (passes.size() == 1 ? "" : "es") + " from " + options.from_utc + " to " +
                       options.to_utc);
        return DrawOne(source, passes[static_cast<size_t>(options.pass - 1)], 0.0, job.span, png,
                       options.out, {options.tle_path});
    }
    if (passes.empty())
        return Bad("no pass of " + job.label + " from " + options.from_utc + " to " + options.to_utc +
                   ": nothing to draw");
    for (const Pass& pass : passes) {
        const std::string path = options.all_passes_folder + "/pass-" + std::to_string(pass.number) +
                                 (png ? ".png" : ".svg");
        if (const int drawn = DrawOne(source, pass, 0.0, job.span, png, path, {options.tle_path});
            drawn != 0)
            return drawn;
    }
    return 0;
}
