// Fuzz target: satvis's command line. The input is an argument vector (its
// arguments ended by 0 bytes, after the program's name), parsed as the
// program parses it; for arguments it accepts, the checks that come before
// a command reads its files follow: the UTC times and the site of a real
// satellite. Nothing is run.
// Promises: the parsing ends with going on (-1), 0 (help, version) or 2 (a
// bad argument); what it accepts is one command with its values in range:
// a table of 1..6, a window whose start is before its end, a plot of one
// pass (1, 2, ...) into an .svg or .png file or of every pass into a folder,
// a positive finite track step, an element-set window and site, a lowest
// elevation of -90..90 deg; a time or site that is refused gives a reason.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "argument_vector.h"
#include "console/command_line.h"
#include "fuzz_support.h"
#include "tracking/earth.h"
#include "tracking/utc_time.h"

namespace {

// The one call into the program's parsing.
int Parse(ArgumentVector& arguments, CommandOptions& options) {
    return ParseCommandLine(arguments.argc(), arguments.argv(), options);
}

size_t LineBreaks(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A reason, which may quote the value as given (up to twice) but adds no
// line break of its own.
void CheckReason(const std::string& error, const std::string& value) {
    FUZZ_CHECK(!error.empty() && LineBreaks(error) <= 2 * LineBreaks(value), error.size());
}

void CheckAccepted(const CommandOptions& o) {
    switch (o.kind) {
        case CommandKind::Menu: break;
        case CommandKind::Table: FUZZ_CHECK(o.table >= 1 && o.table <= 6, o.table); break;
        case CommandKind::Passes: break;
        case CommandKind::Plot:
            FUZZ_CHECK(o.image == "svg" || o.image == "png", o.image.size());
            FUZZ_CHECK(o.all_passes_folder.empty() ? o.pass >= 1 && !o.out.empty() : o.out.empty(),
                       o.pass);
            break;
        case CommandKind::Track:
            FUZZ_CHECK(!o.tle_path.empty(), 0);
            FUZZ_CHECK(std::isfinite(o.step) && o.step > 0.0, o.step);
            break;
        case CommandKind::Next: FUZZ_CHECK(!o.tle_path.empty(), 0); break;
    }
    if (o.from_given && o.to_given) FUZZ_CHECK(o.from < o.to, o.to - o.from);
    if (o.from_given) FUZZ_CHECK(std::isfinite(o.from), o.from);
    if (o.to_given) FUZZ_CHECK(std::isfinite(o.to), o.to);
    if (!o.tle_path.empty()) {
        // Sites come from --site (its text is read later, an empty one
        // refused then) or from a sites file; the window's end from --to or
        // --for.
        FUZZ_CHECK(!o.satellite.empty() && (!o.sites.empty() || !o.sites_path.empty()), 0);
        FUZZ_CHECK(!o.from_utc.empty() && (!o.to_utc.empty() || !o.for_text.empty()), 0);
        FUZZ_CHECK(o.min_elevation >= -90.0 && o.min_elevation <= 90.0, o.min_elevation);
    }
}

// The times and the site of a real satellite, as the commands check them
// before reading the element-set file.
void CheckRealSatellite(const CommandOptions& o) {
    if (o.tle_path.empty()) return;
    std::string error;
    TimePoint from{}, to{};
    const bool from_read = ParseUtc(o.from_utc, from, error);
    if (!from_read) CheckReason(error, o.from_utc);
    error.clear();
    const bool to_read = ParseUtc(o.to_utc, to, error);
    if (!to_read) CheckReason(error, o.to_utc);
    if (from_read) {
        FUZZ_CHECK(std::isfinite(from.tai1 + from.tai2), from.tai1);
        (void)FormatUtc(from, 3);
    }
    if (from_read && to_read) (void)SecondsBetween(from, to);
    error.clear();
    GroundSite site{};
    if (ParseSite(o.site, site, error)) {
        FUZZ_CHECK(site.latitude >= -90.0 && site.latitude <= 90.0, site.latitude);
        FUZZ_CHECK(site.longitude >= -180.0 && site.longitude <= 360.0, site.longitude);
        FUZZ_CHECK(site.height >= -1000.0 && site.height <= 100000.0, site.height);
    } else {
        CheckReason(error, o.site);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp();
    ArgumentVector arguments("satvis", data, size);
    CommandOptions options;
    const int status = Parse(arguments, options);
    FUZZ_CHECK(status == -1 || status == 0 || status == 2, status);
    if (status != -1) return 0;
    CheckAccepted(options);
    CheckRealSatellite(options);
    return 0;
}
