// The pass search and track as values give what the command line prints:
// the passes of CBERS 2 from 52 N, 4.5 E written by the pass-list writer
// are the shipped example's bytes (text and JSON) and the program's own
// output; its track equals the program's track; the passes of the shipped
// orbit file are its pass list, and its track is in view just inside them;
// a cancel flag stops the work; a satellite that decays in
// the window gives the command line's status and message as a value.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/orbit_file.h"
#include "files/pass_writer.h"
#include "files/tle_writer.h"
#include "passes/pass_api.h"
#include "tracking/omm_file.h"
#include "tracking/tle_file.h"

namespace {

// These paths are relative to the working directory, so the tests must start in a folder whose
// parent holds examples and tests.
const char kExample[] = "../examples/satvis/tle/cbers-2.tle";
const char kDecaying[] = "../tests/satvis/tle/decaying.tle";

// A file that cannot be opened gives an empty string, not an error; the comparison with the
// expected text then fails. Binary mode keeps the bytes as they are.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard output of the program with these arguments, or nothing when the
// tests run without it (SATVIS_BIN unset).
bool ProgramOutput(const std::string& arguments, std::string& out) {
    const char* program = std::getenv("SATVIS_BIN");
    if (program == nullptr || *program == '\0') return false;
    // The quotes keep a program path with spaces in one piece, while the arguments are left for
    // the shell to split. Standard error is dropped, so only standard output is compared.
    const std::string command = std::string("'") + program + "' " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[4096];
    std::size_t n = 0;
    // The caller passes the same string for each format, so the text of the previous run must go
    // first.
    out.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose returns the wait status, which is 0 only when the command exited normally with status
    // 0.
    return ::pclose(pipe) == 0;
}

// One satellite of a file over 52 N, 4.5 E, 10 m above 5 deg.
struct Example {
    // After Load the view points at this member, so an Example must stay where it is: a copy's
    // view would still point into the first one.
    TleSatellite satellite;
    ElementSetView view;
};

// Fills e in the order the data needs: read the sets, select one by its catalogue number,
// initialise the propagator data, then build the view on top of it. It returns void because the
// ASSERT_ macros require that, so the result comes back through e. The view's cancel pointer is
// not touched here.
void Load(const char* path, const char* key, const char* from, const char* to, Example& e) {
    std::vector<TleRecord> sets;
    std::string error;
    ASSERT_TRUE(ReadElementSetFile(path, TleReadOptions{}, sets, error)) << error;
    TleRecord record;
    ASSERT_TRUE(SelectSatellite(sets, key, path, record, error)) << error;
    ASSERT_EQ(TleSatelliteInit(record, e.satellite), Sgp4Error::None);
    e.view.satellite = &e.satellite;
    e.view.label = SatelliteLabel(record);
    MakeSite(52.0, 4.5, 10.0, e.view.site);
    ASSERT_TRUE(ParseUtc(from, e.view.from, error)) << error;
    ASSERT_TRUE(ParseUtc(to, e.view.to, error)) << error;
    e.view.min_elevation = 5.0;
}

// The header points into e, which must outlive it. Step is 0.0 for a pass list, which has no
// sampling step, and the sampling step in seconds for a track.
TleOutputHeader Header(const Example& e, double step) {
    return TleOutputHeader{&e.satellite, &e.view.site, e.view.from, e.view.to,
                           e.view.min_elevation, AzimuthConvention::NorthEast, step};
}

// The same satellite, site, elevation and window that Load and its caller set as values; both must
// change together or the byte comparison fails.
const char kWindow[] = "--satellite 28057 --site 52.0,4.5,10 --min-elevation 5 "
                       "--from 2006-06-26T00:00:00Z --to 2006-06-27T00:00:00Z";

}  // namespace

// One search result is compared twice: with the shipped files, which needs no program, and then
// with the program's output. The files come first because a skip ends the test at once.
TEST(PassApi, CbersPassesAreTheCommandLinesPasses) {
    Example e;
    Load(kExample, "28057", "2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z", e);
    const PassesOutcome found = ElementSetPasses(e.view);
    ASSERT_EQ(found.failure.status, 0) << found.failure.message;
    ASSERT_EQ(found.passes.size(), 6u);
    const std::string text = TlePassListText(Header(e, 0.0), found.passes, DataFormat::Text);
    const std::string json = TlePassListText(Header(e, 0.0), found.passes, DataFormat::Json);
    EXPECT_EQ(text, FileText("../examples/satvis/tle/expected/passes.txt"));
    EXPECT_EQ(json, FileText("../examples/satvis/tle/expected/passes.json"));
    std::string out;
    for (const char* format : {"text", "json"}) {
        if (!ProgramOutput(std::string("passes --tle ") + kExample + " " + kWindow +
                               " --format " + format,
                           out))
            GTEST_SKIP() << "the program is not at hand (SATVIS_BIN)";
        EXPECT_EQ(out, std::string(format) == "text" ? text : json) << format;
    }
}

TEST(PassApi, CbersTrackIsTheCommandLinesTrack) {
    Example e;
    Load(kExample, "28057", "2006-06-26T10:55:00Z", "2006-06-26T11:15:00Z", e);
    const ElementSetTrackOutcome track = ElementSetTrack(e.view, 60.0);
    ASSERT_EQ(track.failure.status, 0) << track.failure.message;
    // Twenty minutes at 60 s make 20 intervals and so 21 samples, counting both 10:55 and 11:15.
    ASSERT_GE(track.rows.size(), 21u);  // every minute, and the end of the window
    std::vector<TrackRow> rows;
    // The writer takes TrackRow, so the rows are converted; the last member has no counterpart
    // used here and stays value-initialised.
    for (const ElementSetRow& r : track.rows)
        rows.push_back(TrackRow{r.time, r.look, r.visible, {}});
    const std::string json = TleTrackText(Header(e, 60.0), rows, DataFormat::Json);
    std::string out;
    if (!ProgramOutput(std::string("track --tle ") + kExample +
                           " --satellite 28057 --site 52.0,4.5,10 --min-elevation 5 "
                           "--from 2006-06-26T10:55:00Z --to 2006-06-26T11:15:00Z --step 60 "
                           "--format json",
                       out))
        GTEST_SKIP() << "the program is not at hand (SATVIS_BIN)";
    EXPECT_EQ(out, json);
}

TEST(PassApi, FailuresComeBackAsValues) {
    // The command line's status and message (after "satvis: ") for each.
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        // True runs ElementSetTrack, false ElementSetPasses.
        bool track;
        int status;
        const char* message;
    };
    // The same decay is reported at two times. The pass search names 13:28:19, while the track
    // samples every 600 s from 13:00 and so fails at 13:30:00, its first sample after the decay.
    // Status 1 marks a failure of the propagator, 2 a window that cannot be used.
    const Case cases[] = {
        {"decay inside the window", "2006-06-19T00:00:00Z", "2006-06-20T00:00:00Z", false, 1,
         "satellite 29141 (SL-14 DEB): the propagator fails at 2006-06-19T13:28:19Z, inside the "
         "window: satellite has decayed (error 6)"},
        {"decay inside a track", "2006-06-19T13:00:00Z", "2006-06-19T14:00:00Z", true, 1,
         "satellite 29141 (SL-14 DEB): the propagator fails at 2006-06-19T13:30:00Z, inside the "
         "window: satellite has decayed (error 6)"},
        {"a window backwards", "2006-06-19T14:00:00Z", "2006-06-19T13:00:00Z", false, 2,
         "satellite 29141 (SL-14 DEB): the window does not run forward"},
    };
    for (const Case& c : cases) {
        Example e;
        Load(kDecaying, "29141", c.from, c.to, e);
        const PassFailure failure = c.track ? ElementSetTrack(e.view, 600.0).failure
                                            : ElementSetPasses(e.view).failure;
        EXPECT_EQ(failure.status, c.status) << c.what;
        EXPECT_EQ(failure.message, c.message) << c.what;
    }
}

TEST(PassApi, OrbitFilePassesAreTheShippedPassList) {
    OrbitRecords records{};
    char error[ORBIT_ERROR_SIZE];
    ASSERT_TRUE(ReadOrbitFile("../examples/satvis/orbita.dat", records, error)) << error;
    const OrbitElements& orbit = records.orbit;
    const AntennaSite& site = records.site;
    const AntennaPair& pair = records.pair;
    const RunSettings& settings = records.settings;
    SatelliteSource source;
    ElementsSource(orbit, site, pair, settings, source);
    // Window and search settings both come from the orbit file, so the expected list depends on
    // that file alone.
    const PassWindow window{settings.zone_start, settings.zone_end, settings};
    const PassesOutcome found = SourcePasses(source, window, "orbita.dat");
    ASSERT_EQ(found.failure.status, 0) << found.failure.message;
    // Passes carry azimuths counted from north towards west, so this convention prints them
    // unconverted, unlike the element-set tests above.
    const PassListHeader header{window.from, window.to, settings.min_elevation,
                                AzimuthConvention::NorthWest};
    EXPECT_EQ(PassListText(header, found.passes, DataFormat::Text),
              FileText("../examples/satvis/expected/passes.txt"));
}

// Checks two results of one source against each other: the boundaries found by the pass search and
// the visible flag of each track sample.
TEST(PassApi, OrbitFileTrackIsInViewExactlyWithinItsPasses) {
    OrbitRecords records{};
    char error[ORBIT_ERROR_SIZE];
    ASSERT_TRUE(ReadOrbitFile("../examples/satvis/orbita.dat", records, error)) << error;
    const OrbitElements& orbit = records.orbit;
    const AntennaSite& site = records.site;
    const AntennaPair& pair = records.pair;
    const RunSettings& settings = records.settings;
    SatelliteSource source;
    ElementsSource(orbit, site, pair, settings, source);
    const PassWindow window{settings.zone_start, settings.zone_end, settings};
    const PassesOutcome found = SourcePasses(source, window, "orbita.dat");
    ASSERT_EQ(found.failure.status, 0) << found.failure.message;
    ASSERT_FALSE(found.passes.empty());
    const SourceTrackOutcome track = SourceTrack(source, window, 30.0);
    ASSERT_EQ(track.failure.status, 0) << track.failure.message;
    ASSERT_GT(track.rows.size(), 2u);
    // The last sample time has been through single precision, so the expected end is rounded in
    // the same way; an end of 86400.01, for example, would become 86400.0078125.
    EXPECT_EQ(track.rows.back().time, static_cast<double>(static_cast<float>(window.to)));
    // A sample farther than the zone tolerance from every boundary is in
    // view exactly when it lies inside a pass.
    const double margin = 2.0 * settings.zone_tolerance + 1.0;
    int inside = 0;
    for (const LookAngleResult& row : track.rows) {
        bool in_pass = false, near_boundary = false;
        for (const Pass& pass : found.passes) {
            // A pass cut off by the window has no known entry or exit; the window's own limit
            // takes its place.
            const double entry = pass.entry.known ? pass.entry.look.time : window.from;
            const double exit = pass.exit.known ? pass.exit.look.time : window.to;
            in_pass = in_pass || (row.time > entry && row.time < exit);
            near_boundary = near_boundary || std::fabs(row.time - entry) < margin ||
                            std::fabs(row.time - exit) < margin;
        }
        // Close to a boundary the flag may fall on either side within the tolerance. With a
        // zone_tolerance of 0.5 the margin is 2, so samples less than 2 from an entry or exit are
        // not judged.
        if (near_boundary) continue;
        EXPECT_EQ(row.visible, in_pass) << row.time;
        inside += in_pass;
    }
    // Makes sure that some samples inside a pass were really compared; otherwise a track with each
    // such sample skipped would succeed.
    EXPECT_GT(inside, 0);
}

// The flag is up before either call, so both must return without results. Status 1 is also what a
// decay gives; the cancelled field tells the two apart.
TEST(PassApi, ACancelFlagStopsTheWorkWithAValue) {
    Example e;
    Load(kExample, "28057", "2006-06-26T00:00:00Z", "2006-06-27T00:00:00Z", e);
    const std::atomic<bool> stop{true};
    e.view.cancel = &stop;
    const PassesOutcome passes = ElementSetPasses(e.view);
    EXPECT_TRUE(passes.failure.cancelled);
    EXPECT_EQ(passes.failure.status, 1);
    EXPECT_TRUE(passes.passes.empty());
    const ElementSetTrackOutcome track = ElementSetTrack(e.view, 60.0);
    EXPECT_TRUE(track.failure.cancelled);
    EXPECT_EQ(track.failure.status, 1);
    EXPECT_TRUE(track.rows.empty());
}
