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
    for (int k = 1; k <= 6; ++k)
        if (text == TableName(k) || text == std::to_string(k)) return k;
    return 0;
}

// A time in seconds: a finite decimal number.
bool ParseSeconds(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

// A --format value: the command's own format (also when not given), csv
// or json.
bool ParseFormat(const std::string& text, const char* own_name, DataFormat own,
                 DataFormat& format) {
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

int Bad(const std::string& message) {
    std::fprintf(stderr, "satvis: %s\n", message.c_str());
    return 2;
}

}  // namespace

int ParseCommandLine(int argc, char** argv, CommandOptions& options) {
    CLI::App app{
        "satvis: visibility of a satellite on a Kepler orbit from a ground antenna.\n"
        "Without arguments: the menu program, reading orbita.dat in the working folder."};
    app.set_version_flag("--version", VERSION);
    std::string table, format, azimuth = "north-west";
    app.add_option("--orbit", options.orbit_path, "orbit data file (default orbita.dat)");
    app.add_option("--table", table,
                   "compute one table without the menu: zones, range, azel, rates, range-diff, "
                   "rate-diff, or its menu line 1 to 6");
    app.add_option("--out", options.out, "output file of --table, - for standard output (default -)");
    app.add_option("--format", format,
                   "report (the menu's code page 866 report, default), csv or json");
    app.add_option("--azimuth", azimuth,
                   "azimuths of csv and json: north-east (clockwise from north; default) or "
                   "north-west (the report's, counted from north towards west)");
    app.add_flag("--progress", options.progress,
                 "a progress line on standard error while the table is computed (on a terminal)");

    CLI::App* passes = app.add_subcommand(
        "passes", "the pass list: entry, culmination and exit of every visibility zone");
    std::string from, to, pass_format, pass_azimuth = "north-west", pass_out = "-";
    std::string pass_orbit = "orbita.dat";
    passes->add_option("--orbit", pass_orbit, "orbit data file (default orbita.dat)");
    passes->add_option("--from", from,
                       "start of the window, s (default: start of the zone search); with --tle "
                       "UTC, such as 2026-12-24T20:00:00Z, a date alone, now or now+2h");
    passes->add_option("--to", to, "end of the window, s (default: end of the zone search); "
                                   "with --tle UTC as --from (or --for)");
    passes->add_option("--format", pass_format, "text (default), csv or json");
    passes->add_option("--azimuth", pass_azimuth,
                       "north-east (clockwise from north; the default but for the text of "
                       "--orbit) or north-west (the report's)");
    passes->add_option("--out", pass_out, "output file, - for standard output (default -)");

    CLI::App* plot = app.add_subcommand(
        "plot", "sky plot and elevation over time of a pass, drawn by gnuplot");
    std::string plot_from, plot_to, plot_orbit = "orbita.dat", plot_out, all_passes,
                                    image = "svg";
    int pass_number = 0;
    plot->add_option("--pass", pass_number, "number of the pass in the pass list");
    plot->add_option("--out", plot_out, "picture file, FILE.svg or FILE.png");
    plot->add_option("--all-passes", all_passes,
                     "a picture of every pass into this folder, pass-N.svg (or .png)");
    plot->add_option("--image", image, "picture format of --all-passes: svg (default) or png");
    plot->add_option("--orbit", plot_orbit, "orbit data file (default orbita.dat)");
    plot->add_option("--from", plot_from,
                     "start of the window, s (default: start of the zone search); with --tle UTC");
    plot->add_option("--to", plot_to, "end of the window, s (default: end of the zone search); "
                                      "with --tle UTC");

    // A real satellite: the same commands on a published element set.
    CLI::App* track = app.add_subcommand(
        "track", "azimuth, elevation, range and range rate of a satellite of an element set file "
                 "at every step of a window");
    std::string track_from, track_to, track_format, track_azimuth = "north-east", track_out = "-";
    std::string step_text;
    track->add_option("--from", track_from, "start of the window, UTC (2026-12-24T20:00:00Z, "
                                            "2026-12-24, now or now+2h)");
    track->add_option("--to", track_to, "end of the window, UTC as --from (or --for)");
    track->add_option("--step", step_text, "time step, s");
    track->add_option("--format", track_format, "text (default), csv or json");
    track->add_option("--azimuth", track_azimuth, "north-east (default) or north-west");
    track->add_option("--out", track_out, "output file, - for standard output (default -)");
    // The next pass of each satellite, with a countdown to its rise.
    CLI::App* next = app.add_subcommand(
        "next", "the next pass of each satellite of an element set file over each site, with a "
                "countdown to its rise");
    std::string next_from = "now", next_to, next_format, next_azimuth = "north-east", next_out = "-";
    next->add_option("--from", next_from, "the time to count from (default now)");
    next->add_option("--to", next_to, "the end of the search (default --for 2d)");
    next->add_option("--format", next_format, "text (default), csv or json");
    next->add_option("--azimuth", next_azimuth, "north-east (default) or north-west");
    next->add_option("--out", next_out, "output file, - for standard output (default -)");

    std::string tle_path, satellite, min_elevation, sites_path, for_text, now_utc;
    std::vector<std::string> sites;
    bool strict = false;
    bool any_epoch = false;
    int threads = 0;
    for (CLI::App* command : {passes, plot, track, next}) {
        command->add_option("--tle", tle_path,
                            "element set file (two- or three-line sets, or orbit mean-element "
                            "messages in JSON, CSV or XML): a real satellite, times in UTC");
        command->add_option("--satellite", satellite,
                            command == next
                                ? "catalogue number or name in the --tle file, a comma list of "
                                  "them, or all (default)"
                                : "catalogue number or name in the --tle file, a comma list of "
                                  "them, or all: one schedule of every satellite");
        command->add_option("--site", sites,
                            "ground site LAT,LON,HEIGHT_M: geodetic degrees, degrees east, metres "
                            "above the WGS-84 ellipsoid; NAME=LAT,LON,HEIGHT_M names it; "
                            "may be repeated")
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        command->add_option("--sites", sites_path,
                            "file of ground sites, one a line: NAME,LAT,LON,HEIGHT_M ('#' starts "
                            "a comment)");
        command->add_option("--min-elevation", min_elevation,
                            "lowest elevation that counts as in view, deg (default 0)");
        command->add_option("--for", for_text,
                            "length of the window instead of --to: 90m, 24h, 2d, 1d12h, or "
                            "seconds");
        command->add_flag("--strict", strict,
                          "refuse the element set file when any set in it is damaged (by default "
                          "a damaged set is left out with a warning)");
        command->add_option("--threads", threads,
                            "threads over the satellites and sites (default: every core the "
                            "process may use; 1: one thread); the output is the same for any")
            ->check(CLI::Range(1, 1024));
        // The time taken as "now", for reproducible runs; documented, not listed.
        command->add_option("--now", now_utc, "the time taken as now (UTC)")->group("");
        command->add_flag("--any-epoch", any_epoch,
                          "propagate however far the window lies from the set's epoch (without "
                          "it: at most 60 days for a period below 225 min, 180 days above)");
    }
    RadioOptionTexts pass_radio, track_radio;
    AddRadioOptions(passes, pass_radio);
    AddRadioOptions(track, track_radio);
    app.require_subcommand(0, 1);

    try {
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
        return Bad(e.what());
    }

    // Options of the table run given before a command's name: the command
    // would ignore them.
    for (CLI::App* command : {passes, plot, track}) {
        if (!command->parsed()) continue;
        for (const char* name : {"--table", "--out", "--format", "--azimuth", "--progress", "--orbit"})
            if (app.count(name) != 0)
                return Bad(command->get_name() + ": " + name + " stands before '" +
                           command->get_name() +
                           "', where the options of the menu and of --table go; give the "
                           "command's options after its name");
    }
    // An empty output name names no file ("-" is standard output).
    for (CLI::App* command : {&app, passes, plot, track})
        for (const char* name : {"--out", "--all-passes"}) {
            const CLI::Option* option = command->get_option_no_throw(name);
            if (option != nullptr && option->count() != 0 && option->as<std::string>().empty())
                return Bad(std::string(name) + (std::string(name) == "--out"
                                                    ? ": an empty name is not a file name"
                                                    : ": an empty name is not a folder name") +
                           (std::string(name) == "--out" && command != plot
                                ? " (- is standard output)"
                                : ""));
        }

    auto parse_window = [&](const std::string& f, const std::string& t) -> int {
        options.from_given = !f.empty();
        options.to_given = !t.empty();
        if (options.from_given && !ParseSeconds(f, options.from))
            return Bad("--from: '" + f + "' is not a time in seconds");
        if (options.to_given && !ParseSeconds(t, options.to))
            return Bad("--to: '" + t + "' is not a time in seconds");
        if (options.from_given && options.to_given && !(options.from < options.to))
            return Bad("--from " + f + " is not before --to " + t);
        return -1;
    };
    auto parse_azimuth = [&](const std::string& text) -> int {
        if (text == "north-west")
            options.azimuth = AzimuthConvention::NorthWest;
        else if (text == "north-east")
            options.azimuth = AzimuthConvention::NorthEast;
        else
            return Bad("--azimuth: '" + text + "' is neither north-west nor north-east");
        return -1;
    };

    // The element-set options: all or nothing, and never with --orbit.
    auto parse_tle = [&](CLI::App* command, const std::string& f, const std::string& t) -> int {
        const std::string name = command->get_name();
        if (tle_path.empty()) {
            if (!satellite.empty() || !sites.empty() || !min_elevation.empty() ||
                !sites_path.empty() || !for_text.empty() || strict || !now_utc.empty() || any_epoch ||
                command->count("--threads") != 0)
                return Bad(name + ": --satellite, --site, --sites, --min-elevation, --for, "
                                  "--strict, --threads, --now and --any-epoch need --tle");
            return -1;
        }
        if (command != track && command != next && command->count("--orbit") != 0)
            return Bad(name + ": give either --orbit or --tle, not both");
        if (satellite.empty()) {
            if (command != next) return Bad(name + " --tle: --satellite N is missing");
            satellite = "all";
        }
        if (sites.empty() && sites_path.empty())
            return Bad(name + " --tle: --site LAT,LON,HEIGHT_M is missing");
        if (!t.empty() && !for_text.empty()) return Bad(name + ": give either --to or --for, not both");
        if (f.empty() || (t.empty() && for_text.empty()))
            return Bad(name + " --tle: --from and --to (or --for) are both needed");
        options.tle_path = tle_path;
        options.satellite = satellite;
        options.sites = sites;
        options.site = sites.empty() ? "" : sites.front();
        options.sites_path = sites_path;
        options.for_text = for_text;
        options.now_utc = now_utc;
        options.strict = strict;
        options.threads = threads;
        options.from_utc = f;
        options.to_utc = t;
        options.any_epoch = any_epoch;
        options.min_elevation = 0.0;
        if (!min_elevation.empty() &&
            (!ParseSeconds(min_elevation, options.min_elevation) ||
             !(options.min_elevation >= -90.0 && options.min_elevation <= 90.0)))
            return Bad("--min-elevation: '" + min_elevation + "' is not an elevation of -90 to 90 deg");
        return -1;
    };

    if (next->parsed()) {
        options.kind = CommandKind::Next;
        options.out = next_out;
        if (tle_path.empty()) return Bad("next: --tle FILE is needed");
        if (next_to.empty() && for_text.empty()) for_text = "2d";
        if (const int status = parse_tle(next, next_from, next_to); status >= 0) return status;
        if (!ParseFormat(next_format, "text", DataFormat::Text, options.format))
            return Bad("--format: '" + next_format + "' is not text, csv or json");
        return parse_azimuth(next_azimuth);
    }

    if (track->parsed()) {
        options.kind = CommandKind::Track;
        options.out = track_out;
        if (tle_path.empty()) return Bad("track: --tle FILE is needed (the track is of a real satellite)");
        if (const int status = parse_tle(track, track_from, track_to); status >= 0) return status;
        if (step_text.empty()) return Bad("track: --step S is missing");
        if (!ParseSeconds(step_text, options.step) || !(options.step > 0.0))
            return Bad("--step: '" + step_text + "' is not a positive number of seconds");
        if (!ParseFormat(track_format, "text", DataFormat::Text, options.format))
            return Bad("--format: '" + track_format + "' is not text, csv or json");
        if (const int status = ParseRadioOptions("track", track_radio, true, options.radio); status >= 0)
            return status;
        return parse_azimuth(track_azimuth);
    }

    if (passes->parsed()) {
        options.kind = CommandKind::Passes;
        if (const int status = parse_tle(passes, from, to); status >= 0) return status;
        if (const int status = ParseRadioOptions("passes", pass_radio, !options.tle_path.empty(),
                                                 options.radio);
            status >= 0)
            return status;
        options.orbit_path = pass_orbit;
        options.out = pass_out;
        if (!ParseFormat(pass_format, "text", DataFormat::Text, options.format))
            return Bad("--format: '" + pass_format + "' is not text, csv or json");
        // Machine outputs count azimuths clockwise from north unless asked
        // otherwise; the text of an orbit file's passes keeps the report's
        // convention, as the real satellites' text keeps the compass one.
        if (passes->count("--azimuth") == 0 &&
            (!options.tle_path.empty() || options.format != DataFormat::Text))
            pass_azimuth = "north-east";
        if (const int status = parse_azimuth(pass_azimuth); status >= 0) return status;
        if (!options.tle_path.empty()) return -1;
        return parse_window(from, to);
    }
    if (plot->parsed()) {
        options.kind = CommandKind::Plot;
        if (const int status = parse_tle(plot, plot_from, plot_to); status >= 0) return status;
        const bool chart = !options.tle_path.empty() && (SelectsSeveral(options.satellite) ||
                                                         options.sites.size() > 1 ||
                                                         !options.sites_path.empty());
        options.orbit_path = plot_orbit;
        options.pass = pass_number;
        options.out = plot_out;
        options.all_passes_folder = all_passes;
        options.image = image;
        // Several satellites or sites: one chart of all their passes.
        if (chart && (plot->count("--pass") != 0 || !all_passes.empty() || plot_out.empty()))
            return Bad("plot: several satellites or sites are drawn as one schedule chart; give "
                       "--out FILE.svg|FILE.png without --pass or --all-passes");
        if (!chart && (all_passes.empty() == (plot->count("--pass") == 0) ||
                       all_passes.empty() == plot_out.empty()))
            return Bad("plot: give either --pass N with --out FILE.svg|FILE.png, or --all-passes DIR");
        if (plot->count("--pass") != 0 && pass_number < 1)
            return Bad("--pass: " + std::to_string(pass_number) + " is not a pass number (1, 2, ...)");
        if (!plot_out.empty()) {
            const std::size_t dot = plot_out.rfind('.');
            const std::string extension = dot == std::string::npos ? "" : plot_out.substr(dot + 1);
            if (extension != "svg" && extension != "png")
                return Bad("--out: '" + plot_out + "' does not end in .svg or .png");
            options.image = extension;
        } else if (image != "svg" && image != "png") {
            return Bad("--image: '" + image + "' is neither svg nor png");
        }
        if (!options.tle_path.empty()) return -1;
        return parse_window(plot_from, plot_to);
    }

    if (app.count("--table") == 0) {
        if (app.count("--out") || !format.empty() || app.count("--azimuth") || options.progress)
            return Bad("--out, --format, --azimuth and --progress need --table");
        options.kind = CommandKind::Menu;
        return -1;
    }
    options.kind = CommandKind::Table;
    options.table = TableNumber(table);
    if (options.table == 0)
        return Bad("--table: unknown table '" + table +
                   "' (zones, range, azel, rates, range-diff, rate-diff, or 1 to 6)");
    if (!ParseFormat(format, "report", DataFormat::Report, options.format))
        return Bad("--format: '" + format + "' is not report, csv or json");
    // CSV and JSON count azimuths clockwise from north unless asked otherwise;
    // the report keeps its own convention.
    if (app.count("--azimuth") == 0 && options.format != DataFormat::Report) azimuth = "north-east";
    if (const int status = parse_azimuth(azimuth); status >= 0) return status;
    if (options.format == DataFormat::Report && options.azimuth == AzimuthConvention::NorthEast)
        return Bad("--azimuth north-east needs --format csv or json; the report counts azimuths "
                   "from north towards west");
    return -1;
}

namespace {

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
