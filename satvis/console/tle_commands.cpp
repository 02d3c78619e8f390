/*
 * Runs the pass list, next pass, track and plot commands on element sets. Each command fills a
 * TleJob through Prepare, which reads the window, the sites and the satellites and drops or
 * refuses what cannot be used. The satellites and sites are then crossed into work items, computed
 * on several threads into a slot per item and merged in item order, so that the output does not
 * depend on the threads. One satellite over one site gets a detailed form, anything more a merged
 * schedule. Functions returning int give 0 to go on, or the exit status once the message is
 * printed.
 */
#include "console/tle_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "console/batch.h"
#include "console/tle_search.h"
#include "console/work_threads.h"
#include "tracking/omm_file.h"
#include "base/output_file.h"
#include "files/pass_plot.h"
#include "files/schedule_writer.h"
#include "files/sites_file.h"
#include "base/termination.h"
#include "tracking/tle_file.h"
#include "files/tle_writer.h"
#include "passes/look_angles.h"
#include "passes/passes.h"
#include "tracking/earth.h"
#include "tracking/element_age.h"
#include "tracking/radio.h"
#include "tracking/tle_source.h"
#include "tracking/time_words.h"
#include "tracking/utc_time.h"

namespace {

// More rows than this make a track too large to hold and write at once.
constexpr double TRACK_ROW_LIMIT = 1.0e6;

int Bad(const std::string& message) {
    std::fprintf(stderr, "satvis: %s\n", message.c_str());
    return 2;
}

// Everything the commands start from: the satellites (each set up at its
// epoch, with its label "satellite 5 (NAME)"), the sites and the window.
struct TleJob {
    // The satellites and their labels are matched by index, so whatever drops a satellite must
    // rebuild both lists together.
    std::vector<TleSatellite> satellites;
    std::vector<std::string> labels;
    std::vector<ScheduleSite> sites;
    TimePoint from, to;
    // Set by ReadWindow and above 0 from then on; pass and track times are seconds from the
    // window's start and run up to this.
    double span;  // s
    std::string from_text, to_text;
    bool several;  // the request names several satellites or sites
};

void Warn(const std::string& message) { std::fprintf(stderr, "satvis: warning: %s\n", message.c_str()); }

// A window further from a set's epoch than its class allows is refused
// (1, after the message) unless --any-epoch lifts the bound; with several
// satellites asked for (and not strict) such a set is left out with a
// warning instead.
int CheckEpochDistance(const CommandOptions& options, TleJob& job) {
    // Lifts the refusal only; Prepare still warns about a stale set afterwards.
    if (options.any_epoch) return 0;
    std::vector<TleSatellite> kept;
    std::vector<std::string> labels;
    for (std::size_t k = 0; k < job.satellites.size(); ++k) {
        const TleSatellite& satellite = job.satellites[k];
        std::string line;
        // EpochTooFar fills line only for the message used below, so a set near enough is kept
        // without one being printed.
        if (!EpochTooFar({satellite, job.labels[k], job.from, job.to}, line)) {
            kept.push_back(satellite);
            labels.push_back(job.labels[k]);
            continue;
        }
        // Naming one satellite means there is nothing to fall back on, and strict asks for all or
        // nothing; both end the run at the first such set.
        if (!job.several || options.strict) {
            std::fprintf(stderr, "satvis: %s\n", line.c_str());
            return 1;
        }
        Warn(line + "; it is left out");
    }
    // Each set may have been dropped with its own warning, but an empty job must not reach the
    // commands, which take the first satellite without a check.
    if (kept.empty()) {
        std::fprintf(stderr, "satvis: %s: no satellite asked for lies near enough to the window\n",
                     options.tle_path.c_str());
        return 1;
    }
    job.satellites = kept;
    job.labels = labels;
    return 0;
}

// The window: --from, and --to or --for, in any of the forms of time_words.h.
int ReadWindow(const CommandOptions& options, TleJob& job) {
    std::string error;
    TimePoint now{};
    // The present moment is settled once, so that relative words in --from and --to count from the
    // same instant.
    if (!options.now_utc.empty()) {
        if (!ParseUtc(options.now_utc, now, error)) return Bad("--now: " + error);
    } else if (!WallClockNow(now, error)) {
        return Bad(error);
    }
    if (!ParseTimeWord(options.from_utc, now, job.from, error)) return Bad("--from: " + error);
    job.from_text = options.from_utc;
    if (!options.for_text.empty()) {
        double length = 0.0;
        if (!ParseDuration(options.for_text, length, error)) return Bad("--for: " + error);
        // On the UTC clock: from 20:00, 2d ends at 20:00 even across a leap second.
        job.to = AddUtcSeconds(job.from, length);
        // With --for there is no text of the user's for the end, so messages show the computed
        // time instead.
        job.to_text = FormatUtc(job.to, 0);
    } else {
        if (!ParseTimeWord(options.to_utc, now, job.to, error)) return Bad("--to: " + error);
        job.to_text = options.to_utc;
    }
    job.span = SecondsBetween(job.from, job.to);
    // Written as a negation so that a span that is not a number is refused too. An empty window is
    // refused because the rows and charts need a length.
    if (!(job.span > 0.0))
        return Bad("--to " + options.to_utc + " is not after --from " + options.from_utc);
    return 0;
}

// Collects the --site texts in their order, then adds those of the sites file to the same list.
// CheckSites runs last, on the joined list, so that it also sees a conflict between the two
// sources.
int ReadSites(const CommandOptions& options, TleJob& job) {
    std::string error;
    for (const std::string& text : options.sites) {
        ScheduleSite site;
        if (!ParseNamedSite(text, site, error)) return Bad("--site: " + error);
        job.sites.push_back(site);
    }
    if (!options.sites_path.empty() && !ReadSitesFile(options.sites_path, job.sites, error))
        return Bad(error);
    if (!CheckSites(job.sites, error)) return Bad("--site, --sites: " + error);
    return 0;
}

// An output must never replace one of the run's inputs: a path that names
// the same file (device and inode, through any link) as the element set
// file or the sites file is refused. 0, or 2 after the message.
int RefuseInputAsOutput(const CommandOptions& options, const std::string& option,
                        const std::string& path) {
    // Standard output has no path to compare.
    if (path.empty() || path == "-") return 0;
    struct stat out;
    if (::stat(path.c_str(), &out) != 0) return 0;  // a new file is no input
    const std::pair<const char*, const std::string*> inputs[] = {{"--tle", &options.tle_path},
                                                                 {"--sites", &options.sites_path}};
    for (const auto& [name, input] : inputs) {
        struct stat in;
        // An input that was not given, or cannot be looked up, is passed over here; only a proven
        // match refuses the output.
        if (input->empty() || ::stat(input->c_str(), &in) != 0) continue;
        // An inode number is unique only within its device, so both must agree.
        if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return Bad(option + ": '" + path + "' is the " + name + " file " + *input +
                       " of this run; an output never replaces an input");
    }
    return 0;
}

// Reads and checks the inputs; 0, or the exit status after the message. A
// damaged set, or a satellite that cannot be propagated at its epoch, is
// left out with a warning when several satellites are asked for and the
// reading is not strict.
int Prepare(const CommandOptions& options, TleJob& job) {
    // The output is checked before anything is read. The sites must come before the satellites,
    // because their number helps decide whether a failing satellite may be left out.
    if (const int status = RefuseInputAsOutput(options, "--out", options.out); status != 0) return status;
    if (const int status = ReadWindow(options, job); status != 0) return status;
    if (const int status = ReadSites(options, job); status != 0) return status;
    // A sites file counts as several even when it holds a single site, so the form of the output
    // follows from the request and not from the file's content.
    job.several = SelectsSeveral(options.satellite) || job.sites.size() > 1 || !options.sites_path.empty();
    // The schedule forms carry no radio values, and PassRadioValues works on the first satellite
    // and site alone.
    if (job.several && RadioAsked(options.radio))
        return Bad("--frequency, --subpoint and --sunlight take one satellite over one site");
    std::string error;
    std::vector<TleRecord> sets;
    std::vector<TleSkipped> skipped;
    // The strict reader fails on a damaged set, while the lenient one collects it in skipped and
    // goes on.
    if (options.strict) {
        if (!ReadElementSetFile(options.tle_path, TleReadOptions{}, sets, error)) return Bad(error);
    } else if (!ReadElementSetFileLenient(options.tle_path, TleReadOptions{}, sets, skipped, error)) {
        return Bad(error);
    }
    std::vector<TleRecord> chosen;
    if (!SelectSatellites({options.tle_path, sets, skipped}, options.satellite, chosen, error))
        return Bad(error);
    // Printed only after the selection has succeeded, so a failed selection gives its one error
    // without these warnings.
    for (const TleSkipped& s : skipped) Warn(s.message + " (" + s.left_out + ")");
    for (const TleRecord& record : chosen) {
        TleSatellite satellite;
        // Setting up also propagates to the epoch itself; a set that fails there would be of no
        // use in any window.
        const Sgp4Error at_epoch = TleSatelliteInit(record, satellite);
        if (at_epoch != Sgp4Error::None) {
            const std::string line = EpochFailureMessage(record, satellite, at_epoch);
            if (!job.several || options.strict) {
                std::fprintf(stderr, "satvis: %s\n", line.c_str());
                return 1;
            }
            Warn(line + "; it is left out");
            continue;
        }
        job.satellites.push_back(satellite);
        job.labels.push_back(SatelliteLabel(record));
    }
    if (job.satellites.empty()) {
        std::fprintf(stderr, "satvis: %s: no satellite asked for can be propagated\n",
                     options.tle_path.c_str());
        return 1;
    }
    // Needs the satellites set up, and may shorten the list that the loop below warns about.
    if (const int status = CheckEpochDistance(options, job); status != 0) return status;
    // Element sets far from the window predict poorly: a warning, also where
    // --any-epoch lifts the refusal (the distance is meant, but the output
    // still rests on a stale set).
    for (std::size_t k = 0; k < job.satellites.size(); ++k) {
        const TleSatellite& s = job.satellites[k];
        const double age = WindowAgeDays(s, job.from, job.to);
        if (age > StaleAgeDays(s)) {
            // A very long label is cut to fit; snprintf never writes past the buffer.
            char line[512];
            std::snprintf(line, sizeof line,
                          "%s: the element set (epoch %s) is %.2f days from the window; sets of a %s "
                          "are stale after %.0f days",
                          job.labels[k].c_str(), FormatUtc(s.epoch, 0).c_str(), age,
                          OrbitClassName(s), StaleAgeDays(s));
            Warn(line);
        }
    }
    return 0;
}

// One work item: a satellite over a site. Items share nothing they write,
// so they can run in any order (or at once); the results are merged in the
// order of the items.
struct WorkItem {
    // Positions in the job's lists, valid only while those stay as they are. The items must
    // therefore be made after the last step that drops satellites.
    std::size_t satellite, site;
};

using PassResult = TlePassResult;

// The pass search of a work item.
TlePassQuery QueryOf(const TleJob& job, const WorkItem& item, double min_elevation) {
    // The query points into the job instead of copying from it, so the job must outlive the search
    // and its lists must not change meanwhile.
    const std::size_t k = item.satellite;
    return TlePassQuery{&job.satellites[k], &job.labels[k], &job.sites[item.site].site, job.from, job.span,
                        min_elevation};
}

// Satellites the propagator cannot follow through the window: with several
// asked for (and not strict) each is left out with a warning; otherwise the
// first ends the run. Returns 0, or the status after the message.
int CheckWindows(const CommandOptions& options, TleJob& job) {
    // One slot per satellite, sized before the threads start: each thread writes its own elements,
    // so no lock is needed.
    std::vector<std::string> messages(job.satellites.size());
    std::vector<int> status(job.satellites.size(), 0);
    ForEachItem(WorkThreads(options.threads), job.satellites.size(), [&](std::size_t k) {
        status[k] = CheckTleWindow({job.satellites[k], job.labels[k], job.from, job.to},
                                   ElementSetScanStep(job.satellites[k]), messages[k]);
    });
    std::vector<TleSatellite> kept;
    std::vector<std::string> labels;
    for (std::size_t k = 0; k < job.satellites.size(); ++k) {
        // The results are read in list order after the threads are done, which keeps the warnings,
        // and the failure that is reported, the same for any number of threads.
        if (status[k] == 0) {
            kept.push_back(job.satellites[k]);
            labels.push_back(job.labels[k]);
            continue;
        }
        if (!job.several || options.strict) {
            std::fprintf(stderr, "satvis: %s\n", messages[k].c_str());
            return status[k];
        }
        Warn(messages[k] + "; it is left out");
    }
    if (kept.empty()) {
        std::fprintf(stderr, "satvis: no satellite asked for can be propagated through the window\n");
        return 1;
    }
    // This changes the positions of the satellites, so work items made earlier would point at the
    // wrong ones.
    job.satellites = kept;
    job.labels = labels;
    return 0;
}

std::vector<WorkItem> Items(const TleJob& job) {
    // The sites vary fastest: with two satellites and three sites, item 4 is the second satellite
    // over the second site, counting items from 0.
    std::vector<WorkItem> items;
    for (std::size_t a = 0; a < job.satellites.size(); ++a)
        for (std::size_t b = 0; b < job.sites.size(); ++b) items.push_back(WorkItem{a, b});
    return items;
}

// The passes of every item, in the order of the items; 0 or the status
// after the message.
int AllPasses(const CommandOptions& options, TleJob& job, std::vector<WorkItem>& items,
              std::vector<PassResult>& results) {
    // May drop satellites, hence before the items are made.
    if (const int status = CheckWindows(options, job); status != 0) return status;
    items = Items(job);
    results.assign(items.size(), PassResult{});
    ForEachItem(WorkThreads(options.threads), items.size(), [&](std::size_t k) {
        // The propagator and the source are working state of one search and belong to its item;
        // only the result is kept. A plot needs the source afterwards and so runs its search
        // itself.
        TlePropagator propagator{};
        SatelliteSource source;
        Sgp4Error error = Sgp4Error::None;
        results[k] = FindTlePasses(QueryOf(job, items[k], options.min_elevation), propagator, source, error);
    });
    // CheckWindows has already left out the satellites that fail in the window, so a failure found
    // here ends the run even when several were asked for.
    for (const PassResult& r : results)
        if (r.status != 0) {
            std::fprintf(stderr, "satvis: %s\n", r.message.c_str());
            return r.status;
        }
    return 0;
}

ScheduleHeader Schedule(const TleJob& job, const CommandOptions& options) {
    // Holds the addresses of the job's lists, so the job must live until the text has been made.
    return ScheduleHeader{&job.satellites, &job.sites, job.from, job.to, options.min_elevation,
                          options.azimuth, options.step};
}

TleOutputHeader Header(const TleJob& job, const CommandOptions& options) {
    // Describes the first satellite and site only, which is the whole job when several is false.
    TleOutputHeader header{&job.satellites.front(), &job.sites.front().site, job.from, job.to,
                           options.min_elevation, options.azimuth, options.step};
    // The request is kept by address and must outlive the header; it belongs to the command's
    // options.
    header.radio = &options.radio;
    return header;
}

int PropagationFailed(const std::string& label, Sgp4Error error) {
    std::fprintf(stderr, "satvis: %s: the propagator fails inside the window: %s (error %d)\n",
                 label.c_str(), Sgp4ErrorText(error), static_cast<int>(error));
    return 1;
}

// The radio values at the events of every pass of the one satellite over
// the one site; 0 or the exit status after the message.
int PassRadioValues(const TleJob& job, const CommandOptions& options, const std::vector<Pass>& passes,
                    std::vector<PassRadio>& values) {
    // The list then stays empty, which is not the same as one entry of defaults per pass.
    if (!RadioAsked(options.radio)) return 0;
    RadioSampling sampling{options.radio};
    for (const Pass& pass : passes) {
        PassRadio radio{};
        // The two arrays run in parallel, so that event e fills view e.
        const PassEvent* events[3] = {&pass.entry, &pass.culmination, &pass.exit};
        RadioView* views[3] = {&radio.entry, &radio.culmination, &radio.exit};
        for (int e = 0; e < 3; ++e) {
            // An event outside the window has no time to sample; its view keeps the initial
            // values.
            if (!events[e]->known) continue;
            const Sgp4Error error =
                TleRadioAt(job.satellites.front(), job.sites.front().site,
                           AddSeconds(job.from, events[e]->look.time), sampling, *views[e]);
            if (error != Sgp4Error::None) return PropagationFailed(job.labels.front(), error);
        }
        // Added even when an event was unknown, so that entry k always belongs to pass k.
        values.push_back(radio);
    }
    return 0;
}

// The callers build the whole text first, so a failed calculation never touches the output. Here a
// failed write discards the output, and only a complete one is committed.
int WriteOutput(const CommandOptions& options, const std::string& text) {
    OutputFile out;
    // The input paths go with the output path, so that OutputOpen knows them as well.
    std::vector<std::string> inputs{options.tle_path};
    if (!options.sites_path.empty()) inputs.push_back(options.sites_path);
    if (!OutputOpen(out, options.out, inputs))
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
    if (const int status = Prepare(options, job); status != 0) return status;
    std::vector<WorkItem> items;
    std::vector<PassResult> results;
    if (const int status = AllPasses(options, job, items, results); status != 0) return status;
    // One satellite over one site keeps the detailed list, which is the only one with radio
    // columns.
    if (!job.several) {
        std::vector<PassRadio> radio;
        if (const int status = PassRadioValues(job, options, results.front().passes, radio); status != 0)
            return status;
        TleOutputHeader header = Header(job, options);
        header.pass_radio = &radio;
        return WriteOutput(options, TlePassListText(header, results.front().passes, options.format));
    }
    std::vector<SchedulePass> schedule;
    // Each pass takes the satellite and site of its item along, since the sort below mixes the
    // items.
    for (std::size_t k = 0; k < items.size(); ++k)
        for (const Pass& pass : results[k].passes)
            schedule.push_back(SchedulePass{items[k].satellite, items[k].site, pass});
    SortSchedule(schedule);
    return WriteOutput(options, SchedulePassText(Schedule(job, options), schedule, options.format));
}

int RunTleNextCommand(const CommandOptions& options) {
    TleJob job;
    if (const int status = Prepare(options, job); status != 0) return status;
    std::vector<WorkItem> items;
    std::vector<PassResult> results;
    if (const int status = AllPasses(options, job, items, results); status != 0) return status;
    std::vector<SchedulePass> next;
    std::vector<ScheduleGap> gaps;
    for (std::size_t k = 0; k < items.size(); ++k) {
        // An item without a pass is reported as a gap instead of vanishing; front() would also be
        // undefined on its empty list.
        if (results[k].passes.empty())
            gaps.push_back(ScheduleGap{items[k].satellite, items[k].site});
        else
            next.push_back(SchedulePass{items[k].satellite, items[k].site, results[k].passes.front()});
    }
    // Only the passes are sorted; the gaps keep the order of the items.
    SortSchedule(next);
    return WriteOutput(options, NextPassText(Schedule(job, options), next, gaps, options.format));
}

int RunTleTrackCommand(const CommandOptions& options) {
    TleJob job;
    if (const int status = Prepare(options, job); status != 0) return status;
    // The extra row is the one at time 0: 3600 s by 60 s gives 61 rows, and two satellites over
    // three sites 366. Checked as a double before anything is allocated, so a tiny step cannot
    // overflow a count.
    const double per_item = job.span / options.step + 1.0;
    const double rows = per_item * static_cast<double>(job.satellites.size() * job.sites.size());
    if (rows > TRACK_ROW_LIMIT) {
        char message[256];
        std::snprintf(message, sizeof message,
                      "--step %.9g s: the window of %.9g s would give %.9g rows; a track has at "
                      "most 1000000 (a larger step, or a shorter window)",
                      options.step, job.span, std::floor(rows));
        return Bad(message);
    }
    const std::vector<WorkItem> items = Items(job);
    std::vector<std::vector<TrackRow>> tracks(items.size());
    std::vector<std::string> messages(items.size());
    // A track has no window check beforehand: each item finds a failure at the row where it
    // happens and leaves a message in its own slot. The step must be above 0, since the loop ends
    // only when the time reaches the span.
    ForEachItem(WorkThreads(options.threads), items.size(), [&](std::size_t k) {
        RadioSampling sampling{options.radio};  // each item its own: its cache is written as it goes
        const TleSatellite& satellite = job.satellites[items[k].satellite];
        const GroundSite& site = job.sites[items[k].site].site;
        TlePropagator propagator = TlePropagatorFor(satellite);
        for (long n = 0;; ++n) {
            // Ends the process from within a worker; no output has been opened by then.
            if (TerminationSignal() != 0) EndByTermination();
            // Multiplied from n, not summed, so rounding does not build up over the rows.
            double s = n * options.step;
            // The last row falls on the window's end even when the step does not divide it: 100 s
            // by 30 s gives 0, 30, 60, 90 and 100.
            if (s > job.span) s = job.span;
            TrackRow row{};
            row.time = s;
            const Sgp4Error error = TleLookAt(propagator, site, AddSeconds(job.from, s), row.look);
            if (error != Sgp4Error::None) {
                char line[512];
                std::snprintf(line, sizeof line, "%s: the propagator fails at %s, inside the window: %s (error %d)",
                              job.labels[items[k].satellite].c_str(),
                              FormatUtc(AddSeconds(job.from, s), 0).c_str(), Sgp4ErrorText(error),
                              static_cast<int>(error));
                messages[k] = line;
                // A partial track is dropped at once; the message that is no longer empty marks
                // the item as failed.
                tracks[k].clear();
                break;
            }
            // Success from the propagator does not prove usable values, so they are checked before
            // the visibility and the radio columns are worked out.
            if (!std::isfinite(row.look.azimuth) || !std::isfinite(row.look.elevation) ||
                !std::isfinite(row.look.range) || !std::isfinite(row.look.range_rate)) {
                messages[k] = job.labels[items[k].satellite] + ": the track cannot go on: its row at " +
                              FormatUtc(AddSeconds(job.from, s), 0) +
                              " gives a value that is not a finite number";
                tracks[k].clear();
                break;
            }
            // Rows below the limit stay in the track and are only marked, so the times remain
            // evenly spaced.
            row.visible = row.look.elevation >= options.min_elevation;
            if (RadioAsked(options.radio)) {
                const Sgp4Error radio_error =
                    TleRadioAt(satellite, site, AddSeconds(job.from, s), sampling, row.radio);
                if (radio_error != Sgp4Error::None) {
                    messages[k] = job.labels[items[k].satellite] +
                                  ": the propagator fails inside the window: " +
                                  Sgp4ErrorText(radio_error) + " (error " +
                                  std::to_string(static_cast<int>(radio_error)) + ")";
                    tracks[k].clear();
                    break;
                }
            }
            tracks[k].push_back(row);
            // Tested after the row is added, so that the end of the window is included.
            if (s >= job.span) break;
        }
    });
    // A satellite that fails is left out of a schedule (once, for all its sites).
    std::vector<bool> failed(job.satellites.size(), false);
    for (std::size_t k = 0; k < items.size(); ++k) {
        // Only the first message of a satellite counts, in item order; its other sites would
        // repeat the warning.
        if (messages[k].empty() || failed[items[k].satellite]) continue;
        if (!job.several || options.strict) {
            std::fprintf(stderr, "satvis: %s\n", messages[k].c_str());
            return 1;
        }
        failed[items[k].satellite] = true;
        Warn(messages[k] + "; it is left out");
    }
    if (!job.several) return WriteOutput(options, TleTrackText(Header(job, options), tracks.front(), options.format));
    // One long table: time, then satellite, then site.
    std::vector<ScheduleRow> rows_out;
    std::size_t longest = 0;
    for (const auto& t : tracks) longest = std::max(longest, t.size());
    // The items share one step and one window, so row n has the same time in each track. Going
    // through n on the outside gives the order by time without a sort.
    for (std::size_t n = 0; n < longest; ++n)
        for (std::size_t k = 0; k < items.size(); ++k)
            if (!failed[items[k].satellite] && n < tracks[k].size())
                rows_out.push_back(ScheduleRow{items[k].satellite, items[k].site, tracks[k][n]});
    return WriteOutput(options, ScheduleTrackText(Schedule(job, options), rows_out, options.format));
}

namespace {

// The schedule chart of several satellites or sites: one row for each
// satellite and site with a pass, in the order of the work items.
int DrawScheduleChart(const CommandOptions& options, TleJob& job) {
    // The same search as for the pass list, so the chart shows the passes that the list would
    // print.
    std::vector<WorkItem> items;
    std::vector<PassResult> results;
    if (const int status = AllPasses(options, job, items, results); status != 0) return status;
    ScheduleChart chart{job.from, job.span, {}, {}, options.image == "png"};
    for (std::size_t k = 0; k < items.size(); ++k) {
        // Skipped before a row is added, so that the newest row is the one the bars below refer
        // to.
        if (results[k].passes.empty()) continue;
        const TleRecord& r = job.satellites[items[k].satellite].record;
        chart.rows.push_back(std::to_string(r.elements.catalogue_number) + (r.name.empty() ? "" : " " + r.name) +
                             " / " + job.sites[items[k].site].name);
        // A pass still in progress when the window closes has no known exit, and its bar runs to
        // the window's end.
        for (const Pass& pass : results[k].passes)
            chart.bars.push_back(ScheduleBar{chart.rows.size() - 1, PassStart(pass),
                                             pass.exit.known ? pass.exit.look.time : job.span});
    }
    // Both refusals come before the output is opened, so an existing picture is left as it was.
    if (chart.rows.empty())
        return Bad("no pass of the satellites asked for from " + job.from_text + " to " + job.to_text +
                   ": nothing to draw");
    constexpr std::size_t CHART_ROWS = 500;
    if (chart.rows.size() > CHART_ROWS)
        return Bad("plot: " + std::to_string(chart.rows.size()) + " satellites and sites have passes; a chart "
                   "shows at most " + std::to_string(CHART_ROWS) + ", ask for fewer");
    OutputFile out;
    std::vector<std::string> inputs{options.tle_path};
    if (!options.sites_path.empty()) inputs.push_back(options.sites_path);
    if (!OutputOpen(out, options.out, inputs)) return OutputFailure("cannot create the picture", out);
    std::string reason;
    // Gnuplot draws straight into the open output, so a failure has to discard it; the picture
    // counts only once committed.
    if (!RunGnuplot(ScheduleChartScript(chart), out.fd, reason)) {
        OutputDiscard(out);
        std::fprintf(stderr, "satvis: %s\n", reason.c_str());
        return 2;
    }
    if (!OutputCommit(out)) return OutputFailure("cannot write the picture", out);
    return 0;
}

}  // namespace

int RunTlePlotCommand(const CommandOptions& options) {
    if (!options.all_passes_folder.empty()) {
        // Tested before the element sets are read, so that a mistyped folder is reported without
        // the work of a search.
        struct stat folder;
        if (::stat(options.all_passes_folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            return Bad("--all-passes: " + options.all_passes_folder + " is not a folder");
    }
    TleJob job;
    if (const int status = Prepare(options, job); status != 0) return status;
    if (job.several) return DrawScheduleChart(options, job);
    // With a single satellite this either passes or ends the run; nothing is left out.
    if (const int status = CheckWindows(options, job); status != 0) return status;
    // Kept outside the search because the drawing samples the source again; both must live until
    // the last picture is done.
    TlePropagator propagator{};
    SatelliteSource source;
    Sgp4Error error = Sgp4Error::None;
    PassResult result =
        FindTlePasses(QueryOf(job, WorkItem{0, 0}, options.min_elevation), propagator, source, error);
    if (result.status != 0) {
        std::fprintf(stderr, "satvis: %s\n", result.message.c_str());
        return result.status;
    }
    const std::vector<Pass>& passes = result.passes;
    const std::string& label = job.labels.front();
    const bool png = options.image == "png";
    if (options.all_passes_folder.empty()) {
        // Passes count from 1, so pass 3 is element 2. Only the upper bound is tested here; the
        // caller must give at least 1.
        if (options.pass > static_cast<int>(passes.size()))
            return Bad("--pass " + std::to_string(options.pass) + " does not exist: " + label +
                       " has " + std::to_string(passes.size()) + " pass" +
                       (passes.size() == 1 ? "" : "es") + " from " + job.from_text + " to " +
                       job.to_text);
        return DrawOne(PassPlot{&source, &passes[static_cast<size_t>(options.pass - 1)], 0.0,
                                job.span, png},
                       options.out, {options.tle_path});
    }
    // A folder without new pictures would look like success, so finding no pass is an error.
    if (passes.empty())
        return Bad("no pass of " + label + " from " + job.from_text + " to " + job.to_text +
                   ": nothing to draw");
    for (const Pass& pass : passes) {
        const std::string path = options.all_passes_folder + "/pass-" + std::to_string(pass.number) +
                                 (png ? ".png" : ".svg");
        // Prepare checked only the --out path. These names are known only now, and one of them
        // could be a link to the element set file.
        if (const int status = RefuseInputAsOutput(options, "--all-passes", path); status != 0) return status;
        // The first failure ends the run; nothing here removes the pictures already drawn.
        if (const int drawn =
                DrawOne(PassPlot{&source, &pass, 0.0, job.span, png}, path, {options.tle_path});
            drawn != 0)
            return drawn;
    }
    return 0;
}
