/*
 * Turns the argument list into one CommandOptions and runs the command it selects. Options are
 * first registered with CLI11, which stores most values as plain text; after parsing, one Read
 * function per command checks those texts, fills in defaults that depend on other options, and
 * copies them over. Reading functions share a convention: -1 means go on, 0 or more is an exit
 * status to return at once. Whether a run uses an orbit file or an element set is decided by
 * tle_path being empty or not, so that field must be settled before the code that asks for it.
 */
#include "console/command_line.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console/batch.h"
#include "console/menu_loop.h"
#include "console/radio_options.h"
#include "console/tle_commands.h"
#include "tracking/tle_file.h"
#include "base/termination.h"

namespace {

constexpr const char* VERSION = "satvis 1.1";

// A table by its name or its menu line; 0 when it is neither.
int TableNumber(const std::string& text) {
    // The match is exact: "3" gives 3, while "03" and "7" give 0. Zero is free to mean unknown
    // because the tables count from 1.
    for (int k = 1; k <= 6; ++k)
        if (text == TableName(k) || text == std::to_string(k)) return k;
    return 0;
}

// A time in seconds: a finite decimal number.
bool ParseSeconds(const std::string& text, double& value) {
    // Without this test an empty text would pass as 0: strtod converts nothing and leaves end on
    // the terminating zero, just as after a complete number.
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "12s" is refused, and isfinite refuses "inf", "nan" and
    // numbers that overflow, such as 1e999. The value may have been overwritten even when the
    // answer is false.
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

// A --format value: the command's own format (also when not given), csv
// or json.
bool ParseFormat(const std::string& text, const char* own_name, DataFormat own,
                 DataFormat& format) {
    // own_name is what separates the commands: "report" is good for a table and refused for a pass
    // list, whose own name is "text". On false, format keeps its old value.
    if (text.empty() || text == own_name)
        format = own;
    else if (text == "csv")
        format = DataFormat::Csv;
    else if (text == "json")
        format = DataFormat::Json;
    else
        return false;
    return true;
}

// Returns 2, the status of a bad command line, so that a check can report and leave in one return
// statement.
int Bad(const std::string& message) {
    std::fprintf(stderr, "satvis: %s\n", message.c_str());
    return 2;
}

// The options the element-set commands share, as given.
struct ElementSetTexts {
    // Empty means not given, which is why even the elevation stays a text until it is checked.
    std::string tle_path, satellite, min_elevation, sites_path, for_text, now_utc;
    std::vector<std::string> sites;
    bool strict = false;
    bool any_epoch = false;
    // 0 stands for not given; the option itself accepts 1 to 1024.
    int threads = 0;
};

// The options of each command as given, and the command itself.
struct TableTexts {
    // The default suits the report. ReadTable replaces it for CSV and JSON when the option was not
    // given.
    std::string table, format, azimuth = "north-west";
};
// The command pointer is set at registration and belongs to the CLI11 app. The window stays text
// because its meaning depends on --tle: seconds with an orbit file, UTC with an element set.
struct PassesTexts {
    CLI::App* command = nullptr;
    std::string from, to, format, azimuth = "north-west", out = "-", orbit = "orbita.dat";
    ElementSetTexts tle;
    RadioOptionTexts radio;
};
// out has no default here, unlike in the other commands: ReadPlot tells from an empty text that no
// single picture was asked for.
struct PlotTexts {
    CLI::App* command = nullptr;
    std::string from, to, orbit = "orbita.dat", out, all_passes, image = "svg";
    int pass = 0;
    ElementSetTexts tle;
};
// step has no default and must be given; ReadTrack refuses an empty one.
struct TrackTexts {
    CLI::App* command = nullptr;
    std::string from, to, format, azimuth = "north-east", out = "-", step;
    ElementSetTexts tle;
    RadioOptionTexts radio;
};
// The start defaults to now, so the command can run without any window option. The end stays empty
// so that ReadNext can tell whether to fill in its own length.
struct NextTexts {
    CLI::App* command = nullptr;
    std::string from = "now", to, format, azimuth = "north-east", out = "-";
    ElementSetTexts tle;
};

// Holds the parser together with the variables it writes to. CLI11 keeps references to these
// members, so the object has to stay in place from registration until the last text is read.
struct CommandLine {
    CLI::App app{
        "satvis: visibility of a satellite on a Kepler orbit from a ground antenna.\n"
        "Without arguments: the menu program, reading orbita.dat in the working folder."};
    TableTexts table;
    PassesTexts passes;
    PlotTexts plot;
    TrackTexts track;
    NextTexts next;
};

// ------------------------------------------------------------ registering

// The menu and --table: options of the program itself.
void AddTableOptions(CLI::App& app, TableTexts& t, CommandOptions& options) {
    // The version flag makes the parser throw CallForVersion, which ParseCommandLine turns into
    // output and status 0.
    app.set_version_flag("--version", VERSION);
    // Written straight into the result, unlike the --orbit of a command, which has a text of its
    // own that replaces this value later.
    app.add_option("--orbit", options.orbit_path, "orbit data file (default orbita.dat)");
    app.add_option("--table", t.table,
                   "compute one table without the menu: zones, range, azel, rates, range-diff, "
                   "rate-diff, or its menu line 1 to 6");
    app.add_option("--out", options.out, "output file of --table, - for standard output (default -)");
    app.add_option("--format", t.format,
                   "report (the menu's code page 866 report, default), csv or json");
    app.add_option("--azimuth", t.azimuth,
                   "azimuths of csv and json: north-east (clockwise from north; default) or "
                   "north-west (the report's, counted from north towards west)");
    app.add_flag("--progress", options.progress,
                 "a progress line on standard error while the table is computed (on a terminal)");
}

// A real satellite: the options of a published element set, its sites and
// its window, the same on every command that takes them.
void AddElementSetOptions(CLI::App* command, ElementSetTexts& t, bool all_by_default) {
    // all_by_default changes just the help text here. The rule itself is applied in
    // ReadElementSetOptions through ElementSetRules, so the two flags must agree for a command.
    command->add_option("--tle", t.tle_path,
                        "element set file (two- or three-line sets, or orbit mean-element "
                        "messages in JSON, CSV or XML): a real satellite, times in UTC");
    command->add_option("--satellite", t.satellite,
                        all_by_default
                            ? "catalogue number or name in the --tle file, a comma list of "
                              "them, or all (default)"
                            : "catalogue number or name in the --tle file, a comma list of "
                              "them, or all: one schedule of every satellite");
    // One value per --site keeps the option from taking the words after it as further sites, and
    // TakeAll gathers the repeated options in the order given.
    command->add_option("--site", t.sites,
                        "ground site LAT,LON,HEIGHT_M: geodetic degrees, degrees east, metres "
                        "above the WGS-84 ellipsoid; NAME=LAT,LON,HEIGHT_M names it; "
                        "may be repeated")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command->add_option("--sites", t.sites_path,
                        "file of ground sites, one a line: NAME,LAT,LON,HEIGHT_M ('#' starts "
                        "a comment)");
    command->add_option("--min-elevation", t.min_elevation,
                        "lowest elevation that counts as in view, deg (default 0)");
    command->add_option("--for", t.for_text,
                        "length of the window instead of --to: 90m, 24h, 2d, 1d12h, or "
                        "seconds");
    command->add_flag("--strict", t.strict,
                      "refuse the element set file when any set in it is damaged (by default "
                      "a damaged set is left out with a warning)");
    // The range is checked during parsing, so --threads 0 fails there as a parse error and does
    // not reach the reading functions.
    command->add_option("--threads", t.threads,
                        "threads over the satellites and sites (default: every core the "
                        "process may use; 1: one thread); the output is the same for any number")
        ->check(CLI::Range(1, 1024));
    // The time taken as "now", for reproducible runs; documented, not listed.
    command->add_option("--now", t.now_utc, "the time taken as now (UTC)")->group("");
    command->add_flag("--any-epoch", t.any_epoch,
                      "propagate however far the window lies from the set's epoch (without "
                      "it: at most 60 days for a period below 225 min, 180 days above)");
}

// Stores the new subcommand in t.command as well, because ReadPasses and CheckPlacement later ask
// it which options were really given.
void AddPassesCommand(CLI::App& app, PassesTexts& t) {
    CLI::App* passes = t.command = app.add_subcommand(
        "passes", "the pass list: entry, culmination and exit of every visibility zone");
    passes->add_option("--orbit", t.orbit, "orbit data file (default orbita.dat)");
    passes->add_option("--from", t.from,
                       "start of the window, s (default: start of the zone search); with --tle "
                       "UTC, such as 2026-12-24T20:00:00Z, a date alone, now or now+2h");
    passes->add_option("--to", t.to, "end of the window, s (default: end of the zone search); "
                                     "with --tle UTC as --from (or --for)");
    passes->add_option("--format", t.format, "text (default), csv or json");
    passes->add_option("--azimuth", t.azimuth,
                       "north-east (clockwise from north; the default but for the text of "
                       "--orbit) or north-west (the report's)");
    passes->add_option("--out", t.out, "output file, - for standard output (default -)");
    AddElementSetOptions(passes, t.tle, false);
    AddRadioOptions(passes, t.radio);
}

// --pass is parsed as a whole number by CLI11; its range, and which options go together, are left
// to ReadPlot, since that depends on the number of satellites and sites.
void AddPlotCommand(CLI::App& app, PlotTexts& t) {
    CLI::App* plot = t.command = app.add_subcommand(
        "plot", "sky plot and elevation over time of a pass, drawn by gnuplot");
    plot->add_option("--pass", t.pass, "number of the pass in the pass list");
    plot->add_option("--out", t.out, "picture file, FILE.svg or FILE.png");
    plot->add_option("--all-passes", t.all_passes,
                     "a picture of every pass into this folder, pass-N.svg (or .png)");
    plot->add_option("--image", t.image, "picture format of --all-passes: svg (default) or png");
    plot->add_option("--orbit", t.orbit, "orbit data file (default orbita.dat)");
    plot->add_option("--from", t.from,
                     "start of the window, s (default: start of the zone search); with --tle UTC");
    plot->add_option("--to", t.to, "end of the window, s (default: end of the zone search); "
                                   "with --tle UTC");
    AddElementSetOptions(plot, t.tle, false);
}

// The track and the next passes are of a real satellite only.
void AddTrackCommand(CLI::App& app, TrackTexts& t) {
    // There is no --orbit here, so ReadTrack can state that none was given. Whether --tle and
    // --step are present is checked there too, with messages of the program's own.
    CLI::App* track = t.command = app.add_subcommand(
        "track", "azimuth, elevation, range and range rate of a satellite of an element set file "
                 "at every step of a window");
    track->add_option("--from", t.from, "start of the window, UTC (2026-12-24T20:00:00Z, "
                                        "2026-12-24, now or now+2h)");
    track->add_option("--to", t.to, "end of the window, UTC as --from (or --for)");
    track->add_option("--step", t.step, "time step, s");
    track->add_option("--format", t.format, "text (default), csv or json");
    track->add_option("--azimuth", t.azimuth, "north-east (default) or north-west");
    track->add_option("--out", t.out, "output file, - for standard output (default -)");
    AddElementSetOptions(track, t.tle, false);
    AddRadioOptions(track, t.radio);
}

void AddNextCommand(CLI::App& app, NextTexts& t) {
    // The one command whose help says that all satellites are the default; ReadNext passes the
    // matching rule.
    CLI::App* next = t.command = app.add_subcommand(
        "next", "the next pass of each satellite of an element set file over each site, with a "
                "countdown to its rise");
    next->add_option("--from", t.from, "the time to count from (default now)");
    next->add_option("--to", t.to, "the end of the search (default --for 2d)");
    next->add_option("--format", t.format, "text (default), csv or json");
    next->add_option("--azimuth", t.azimuth, "north-east (default) or north-west");
    next->add_option("--out", t.out, "output file, - for standard output (default -)");
    AddElementSetOptions(next, t.tle, true);
}

// ---------------------------------------------------------------- reading
// Each returns -1 to go on, or the exit status after one line on standard
// error.

// A window in seconds of the orbit file.
int ReadWindow(const std::string& f, const std::string& t, CommandOptions& options) {
    // An empty text counts as not given. The flag then stays false, and the pass search takes that
    // end from the orbit file.
    options.from_given = !f.empty();
    options.to_given = !t.empty();
    if (options.from_given && !ParseSeconds(f, options.from))
        return Bad("--from: '" + f + "' is not a time in seconds");
    if (options.to_given && !ParseSeconds(t, options.to))
        return Bad("--to: '" + t + "' is not a time in seconds");
    // Compared here just when both ends are given; equal ends are refused too. With one end
    // missing the order is checked later, when the orbit file's interval is known.
    if (options.from_given && options.to_given && !(options.from < options.to))
        return Bad("--from " + f + " is not before --to " + t);
    return -1;
}

// Accepts the two full names alone; defaults that depend on the format are chosen by the callers
// before this call.
int ReadAzimuth(const std::string& text, CommandOptions& options) {
    if (text == "north-west")
        options.azimuth = AzimuthConvention::NorthWest;
    else if (text == "north-east")
        options.azimuth = AzimuthConvention::NorthEast;
    else
        return Bad("--azimuth: '" + text + "' is neither north-west nor north-east");
    return -1;
}

// What the element-set options may be given with.
struct ElementSetRules {
    bool orbit_given;     // the command's --orbit was given
    bool all_by_default;  // no --satellite means every satellite
};

// The texts of --from and --to as given.
struct WindowTexts {
    // These are references, so the strings must outlive the call; the callers pass members of
    // their own text structs.
    const std::string& from;
    const std::string& to;
};

// The element-set options: all or nothing, and never with --orbit.
int ReadElementSetOptions(CLI::App* command, ElementSetTexts& t, const ElementSetRules& rules,
                          const WindowTexts& window, CommandOptions& options) {
    const std::string name = command->get_name();
    const std::string& f = window.from;
    const std::string& to = window.to;
    if (t.tle_path.empty()) {
        // Without --tle these options would have no effect, so they are refused instead of being
        // ignored. --threads is asked by count, which recognises it whatever its number.
        if (!t.satellite.empty() || !t.sites.empty() || !t.min_elevation.empty() ||
            !t.sites_path.empty() || !t.for_text.empty() || t.strict || !t.now_utc.empty() ||
            t.any_epoch || command->count("--threads") != 0)
            return Bad(name + ": --satellite, --site, --sites, --min-elevation, --for, "
                              "--strict, --threads, --now and --any-epoch need --tle");
        // tle_path stays empty in the result, which is how later code knows that the run uses an
        // orbit file.
        return -1;
    }
    if (rules.orbit_given) return Bad(name + ": give either --orbit or --tle, not both");
    if (t.satellite.empty()) {
        if (!rules.all_by_default) return Bad(name + " --tle: --satellite N is missing");
        // Written back into the text, so the copy below and the later choice between one satellite
        // and several see an ordinary "all".
        t.satellite = "all";
    }
    // Either source of sites is enough, and both may be given together.
    if (t.sites.empty() && t.sites_path.empty())
        return Bad(name + " --tle: --site LAT,LON,HEIGHT_M is missing");
    // This test and the next leave one form of window: a start with either an end or a length.
    // "--from now --for 24h" passes; adding --to to it does not.
    if (!to.empty() && !t.for_text.empty()) return Bad(name + ": give either --to or --for, not both");
    if (f.empty() || (to.empty() && t.for_text.empty()))
        return Bad(name + " --tle: --from and --to (or --for) are both needed");
    // The texts are copied after the checks above have passed. Times, satellite and sites go over
    // unparsed, so a malformed date is not noticed here.
    options.tle_path = t.tle_path;
    options.satellite = t.satellite;
    options.sites = t.sites;
    // The first site given, or empty when the sites come from a file alone.
    options.site = t.sites.empty() ? "" : t.sites.front();
    options.sites_path = t.sites_path;
    options.for_text = t.for_text;
    options.now_utc = t.now_utc;
    options.strict = t.strict;
    options.threads = t.threads;
    options.from_utc = f;
    options.to_utc = to;
    options.any_epoch = t.any_epoch;
    options.min_elevation = 0.0;
    // ParseSeconds serves as a parser of any finite number here. It must run before the range
    // test, which looks at the value it stored. Both limits belong to the range: 90 passes, 90.5
    // is refused.
    if (!t.min_elevation.empty() &&
        (!ParseSeconds(t.min_elevation, options.min_elevation) ||
         !(options.min_elevation >= -90.0 && options.min_elevation <= 90.0)))
        return Bad("--min-elevation: '" + t.min_elevation + "' is not an elevation of -90 to 90 deg");
    return -1;
}

int ReadNext(NextTexts& t, CommandOptions& options) {
    options.kind = CommandKind::Next;
    options.out = t.out;
    // Needed before the shared reader, which treats a missing --tle as a run on an orbit file and
    // would answer -1.
    if (t.tle.tle_path.empty()) return Bad("next: --tle FILE is needed");
    // Filled in just when neither an end nor a length was given; beside a given --to it would be
    // refused as a second end, and without it the window would count as incomplete.
    if (t.to.empty() && t.tle.for_text.empty()) t.tle.for_text = "2d";
    // No orbit file is possible here, and a missing --satellite means all of them.
    if (const int status = ReadElementSetOptions(t.command, t.tle, {false, true}, {t.from, t.to}, options);
        status >= 0)
        return status;
    if (!ParseFormat(t.format, "text", DataFormat::Text, options.format))
        return Bad("--format: '" + t.format + "' is not text, csv or json");
    return ReadAzimuth(t.azimuth, options);
}

int ReadTrack(TrackTexts& t, CommandOptions& options) {
    options.kind = CommandKind::Track;
    options.out = t.out;
    // The shared reader would accept a missing --tle, so it has to be refused first.
    if (t.tle.tle_path.empty()) return Bad("track: --tle FILE is needed (the track is of a real satellite)");
    if (const int status = ReadElementSetOptions(t.command, t.tle, {false, false}, {t.from, t.to}, options);
        status >= 0)
        return status;
    if (t.step.empty()) return Bad("track: --step S is missing");
    // The negated comparison refuses zero and negative steps, with which the track would not move
    // forward in time.
    if (!ParseSeconds(t.step, options.step) || !(options.step > 0.0))
        return Bad("--step: '" + t.step + "' is not a positive number of seconds");
    if (!ParseFormat(t.format, "text", DataFormat::Text, options.format))
        return Bad("--format: '" + t.format + "' is not text, csv or json");
    // The pass list passes whether --tle was given at this place; a track cannot get this far
    // without it, hence the plain true.
    if (const int status = ParseRadioOptions("track", t.radio, true, options.radio); status >= 0)
        return status;
    return ReadAzimuth(t.azimuth, options);
}

int ReadPasses(PassesTexts& t, CommandOptions& options) {
    options.kind = CommandKind::Passes;
    // Asked by count, because the text of --orbit has a default and so is not empty when the
    // option is missing.
    const ElementSetRules rules{t.command->count("--orbit") != 0, false};
    if (const int status = ReadElementSetOptions(t.command, t.tle, rules, {t.from, t.to}, options);
        status >= 0)
        return status;
    // Has to follow the element-set options, since they settle tle_path, which is used here.
    if (const int status = ParseRadioOptions("passes", t.radio, !options.tle_path.empty(), options.radio);
        status >= 0)
        return status;
    options.orbit_path = t.orbit;
    options.out = t.out;
    if (!ParseFormat(t.format, "text", DataFormat::Text, options.format))
        return Bad("--format: '" + t.format + "' is not text, csv or json");
    // Machine outputs count azimuths clockwise from north unless asked
    // otherwise; the text of an orbit file's passes keeps the report's
    // convention, as the real satellites' text keeps the compass one.
    std::string azimuth = t.azimuth;
    // Must come after the format is known. Without --azimuth, the text of an orbit file stays
    // north-west, while its CSV and a real satellite's text become north-east. Asking by count
    // lets an explicit north-west stand in all cases.
    if (t.command->count("--azimuth") == 0 &&
        (!options.tle_path.empty() || options.format != DataFormat::Text))
        azimuth = "north-east";
    if (const int status = ReadAzimuth(azimuth, options); status >= 0) return status;
    // With --tle the window is UTC and already copied as text; ReadWindow would refuse it as not
    // being seconds.
    if (!options.tle_path.empty()) return -1;
    return ReadWindow(t.from, t.to, options);
}

int ReadPlot(PlotTexts& t, CommandOptions& options) {
    CLI::App* plot = t.command;
    options.kind = CommandKind::Plot;
    const ElementSetRules rules{plot->count("--orbit") != 0, false};
    if (const int status = ReadElementSetOptions(plot, t.tle, rules, {t.from, t.to}, options); status >= 0)
        return status;
    // A chart is drawn for more than one satellite, more than one --site, or any --sites file,
    // even one that names a single site.
    const bool chart = !options.tle_path.empty() && (SelectsSeveral(options.satellite) ||
                                                     options.sites.size() > 1 ||
                                                     !options.sites_path.empty());
    options.orbit_path = t.orbit;
    options.pass = t.pass;
    options.out = t.out;
    options.all_passes_folder = t.all_passes;
    options.image = t.image;
    const bool pass_given = plot->count("--pass") != 0;
    // Several satellites or sites: one chart of all their passes.
    if (chart && (pass_given || !t.all_passes.empty() || t.out.empty()))
        return Bad("plot: several satellites or sites are drawn as one schedule chart; give "
                   "--out FILE.svg|FILE.png without --pass or --all-passes");
    // Two combinations pass: --pass with --out, or --all-passes with neither. With "--pass 2"
    // alone, all_passes and out are both empty, so the second comparison is true and the call is
    // refused; with "--pass 2 --all-passes DIR" the first one is.
    if (!chart && (t.all_passes.empty() == !pass_given || t.all_passes.empty() == t.out.empty()))
        return Bad("plot: give either --pass N with --out FILE.svg|FILE.png, or --all-passes DIR");
    if (pass_given && t.pass < 1)
        return Bad("--pass: " + std::to_string(t.pass) + " is not a pass number (1, 2, ...)");
    if (!t.out.empty()) {
        // The part after the last dot counts, so a.b.png is a PNG. A name without a dot gives an
        // empty extension and is refused, as are "-" and .PNG in capitals.
        const std::size_t dot = t.out.rfind('.');
        const std::string extension = dot == std::string::npos ? "" : t.out.substr(dot + 1);
        if (extension != "svg" && extension != "png")
            return Bad("--out: '" + t.out + "' does not end in .svg or .png");
        // The file name decides the format, whatever --image says; --image is looked at just when
        // there is no --out.
        options.image = extension;
    } else if (t.image != "svg" && t.image != "png") {
        return Bad("--image: '" + t.image + "' is neither svg nor png");
    }
    if (!options.tle_path.empty()) return -1;
    return ReadWindow(t.from, t.to, options);
}

// The menu, or one table without it.
int ReadTable(const CLI::App& app, TableTexts& t, CommandOptions& options) {
    // Without --table the menu runs, and it accepts --orbit but none of the options that shape a
    // table. --azimuth is asked by count because its text has a default.
    if (app.count("--table") == 0) {
        if (app.count("--out") || !t.format.empty() || app.count("--azimuth") || options.progress)
            return Bad("--out, --format, --azimuth and --progress need --table");
        options.kind = CommandKind::Menu;
        return -1;
    }
    options.kind = CommandKind::Table;
    options.table = TableNumber(t.table);
    if (options.table == 0)
        return Bad("--table: unknown table '" + t.table +
                   "' (zones, range, azel, rates, range-diff, rate-diff, or 1 to 6)");
    if (!ParseFormat(t.format, "report", DataFormat::Report, options.format))
        return Bad("--format: '" + t.format + "' is not report, csv or json");
    // CSV and JSON count azimuths clockwise from north unless asked otherwise;
    // the report keeps its own convention.
    std::string azimuth = t.azimuth;
    // Depends on the format read above. An explicit --azimuth is left alone, so CSV can still be
    // asked for in the report's convention.
    if (app.count("--azimuth") == 0 && options.format != DataFormat::Report) azimuth = "north-east";
    if (const int status = ReadAzimuth(azimuth, options); status >= 0) return status;
    // The default for a report is north-west, so this case comes from an explicit --azimuth
    // north-east.
    if (options.format == DataFormat::Report && options.azimuth == AzimuthConvention::NorthEast)
        return Bad("--azimuth north-east needs --format csv or json; the report counts azimuths "
                   "from north towards west");
    return -1;
}

// Options of the table run given before a command's name (the command
// would ignore them), and output names that name nothing.
int CheckPlacement(const CommandLine& line) {
    const CLI::App& app = line.app;
    // For example, "satvis --out list.txt passes" would set the program's own --out, which the
    // pass list does not read, so the file would silently not be written.
    for (const CLI::App* command : {line.passes.command, line.plot.command, line.track.command}) {
        if (!command->parsed()) continue;
        for (const char* name : {"--table", "--out", "--format", "--azimuth", "--progress", "--orbit"})
            if (app.count(name) != 0)
                return Bad(command->get_name() + ": " + name + " stands before '" +
                           command->get_name() +
                           "', where the options of the menu and of --table go; give the "
                           "command's options after its name");
    }
    // An empty output name names no file ("-" is standard output).
    for (const CLI::App* command : {&app, static_cast<const CLI::App*>(line.passes.command),
                                    static_cast<const CLI::App*>(line.plot.command),
                                    static_cast<const CLI::App*>(line.track.command)})
        for (const char* name : {"--out", "--all-passes"}) {
            // Null for a command without such an option, as --all-passes is on track. The count is
            // checked before the text, because an output that was not given is no error.
            const CLI::Option* option = command->get_option_no_throw(name);
            if (option != nullptr && option->count() != 0 && option->as<std::string>().empty())
                return Bad(std::string(name) + (std::string(name) == "--out"
                                                    ? ": an empty name is not a file name"
                                                    : ": an empty name is not a folder name") +
                           (std::string(name) == "--out" && command != line.plot.command
                                ? " (- is standard output)"
                                : ""));
        }
    return -1;
}

}  // namespace

// Registers, parses, checks and reads, in this order: the parser must know the options first, and
// the Read functions rely on the command pointers set at registration. Returns -1 with options
// filled, or the exit status when there is nothing to run.
int ParseCommandLine(int argc, char** argv, CommandOptions& options) {
    CommandLine line;
    CLI::App& app = line.app;
    AddTableOptions(app, line.table, options);
    AddPassesCommand(app, line.passes);
    AddPlotCommand(app, line.plot);
    AddTrackCommand(app, line.track);
    AddNextCommand(app, line.next);
    // At most one command; with none, ReadTable chooses between the menu and a table.
    app.require_subcommand(0, 1);

    try {
        // Help and version requests arrive as exceptions. In CLI11 their types derive from
        // ParseError, so they must be caught before it, or asking for help would end as an error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", VERSION);
        return 0;
    } catch (const CLI::ParseError& e) {
        // Keeps the program's one-line form and status 2 instead of the library's own exit codes.
        return Bad(e.what());
    }
    // Runs before the command's reader, so a misplaced option is reported before any complaint
    // about one that seems to be missing.
    if (const int status = CheckPlacement(line); status >= 0) return status;
    if (line.next.command->parsed()) return ReadNext(line.next, options);
    if (line.track.command->parsed()) return ReadTrack(line.track, options);
    if (line.passes.command->parsed()) return ReadPasses(line.passes, options);
    if (line.plot.command->parsed()) return ReadPlot(line.plot, options);
    return ReadTable(app, line.table, options);
}


namespace {

// The pass list and the plot exist for both sources; an empty tle_path selects the orbit file's
// version.
int RunCommand(const CommandOptions& options) {
    switch (options.kind) {
        case CommandKind::Menu: return RunSatvis(options.orbit_path.c_str());
        case CommandKind::Table: return RunTableCommand(options);
        case CommandKind::Passes:
            return options.tle_path.empty() ? RunPassesCommand(options) : RunTlePassesCommand(options);
        case CommandKind::Plot:
            return options.tle_path.empty() ? RunPlotCommand(options) : RunTlePlotCommand(options);
        case CommandKind::Track: return RunTleTrackCommand(options);
        case CommandKind::Next: return RunTleNextCommand(options);
    }
    return 2;
}

}  // namespace

// Parses and runs, and returns the process's exit status. A status of 0 or more from parsing means
// that help, the version or an error has been printed, so no command is started.
int RunCommandLine(int argc, char** argv) {
    CommandOptions options;
    const int status = ParseCommandLine(argc, argv, options);
    if (status >= 0) return status;
    const int done = RunCommand(options);
    // A termination signal that came while the command ran ends the process
    // by it, whatever the command made of it.
    if (TerminationSignal() != 0) EndByTermination();
    return done;
}
