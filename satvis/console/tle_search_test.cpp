/*
 * Checks the pass search for a satellite given as an element set, the scan step derived from its
 * mean motion, and the window checks that turn a distant epoch or a decay into a message. The
 * helpers parse literal element lines and initialise the propagator data, so a broken fixture
 * shows up before the search does. The search tests pair that satellite with one site and a
 * one-day window, then hand FindTlePasses a query together with a propagator, a source and an
 * error slot that the caller owns.
 */
#include "console/tle_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

#include "base/termination.h"

#include "tracking/tle_file.h"
#include "tracking/earth.h"
#include "tracking/utc_time.h"

namespace {

// The two element lines carry no name, so it is set on the record after parsing and before
// TleSatelliteInit; the labels checked below take it from satellite.record. EXPECT_ is used
// because ASSERT_ would need a function returning void.
TleSatellite Satellite(const std::string& name, const std::string& line1, const std::string& line2) {
    TleRecord record;
    std::string error;
    EXPECT_TRUE(ParseTle({"test", 1, line1, line2}, TleReadOptions{}, record, error)) << error;
    record.name = name;
    TleSatellite satellite;
    EXPECT_EQ(TleSatelliteInit(record, satellite), Sgp4Error::None);
    return satellite;
}

TleSatellite Cbers() {
    return Satellite("CBERS 2", "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
                     "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550");
}

TimePoint Utc(const std::string& text) {
    TimePoint t{};
    std::string error;
    EXPECT_TRUE(ParseUtc(text, t, error)) << error;
    return t;
}

}  // namespace

// The passes of the command line's pass list of CBERS 2 over Delft (the
// README's worked example), with their times to the millisecond.
TEST(TleSearch, FindsThePassesOfTheWorkedExample) {
    const TleSatellite satellite = Cbers();
    const std::string label = SatelliteLabel(satellite.record);
    EXPECT_EQ(label, "satellite 28057 (CBERS 2)");
    GroundSite site{};
    MakeSite(52.0, 4.5, 10.0, site);
    const TimePoint from = Utc("2006-06-26T00:00:00Z");
    // The query holds the addresses of the satellite, label and site, so all three must outlive
    // the search.
    const TlePassQuery query{&satellite, &label, &site, from, 86400.0, 5.0};
    TlePropagator propagator;
    SatelliteSource source;
    Sgp4Error error = Sgp4Error::None;
    const TlePassResult result = FindTlePasses(query, propagator, source, error);
    ASSERT_EQ(result.status, 0) << result.message;
    // Stops the test on a wrong count, since front() below needs at least one pass.
    ASSERT_EQ(result.passes.size(), 6u);
    const Pass& first = result.passes.front();
    // Pass times are seconds from the start of the window: 09:20:15.223 stands for 33615.223 s
    // after midnight.
    EXPECT_EQ(FormatUtc(AddSeconds(from, first.entry.look.time), 3), "2006-06-26T09:20:15.223Z");
    EXPECT_EQ(FormatUtc(AddSeconds(from, first.exit.look.time), 3), "2006-06-26T09:31:14.394Z");
    // Half a unit of the sixth decimal, so the elevation must agree in each digit written here.
    EXPECT_NEAR(first.culmination.look.elevation, 25.629505, 5e-7);
    EXPECT_EQ(error, Sgp4Error::None);
}

// A termination signal that came before the search ends the process by it
// (the search stops at its first step, not after the window).
TEST(TleSearchDeathTest, ATerminationSignalEndsTheSearch) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TleSatellite satellite = Cbers();
    const std::string label = SatelliteLabel(satellite.record);
    GroundSite site{};
    MakeSite(52.0, 4.5, 10.0, site);
    const TlePassQuery query{&satellite, &label, &site, Utc("2006-06-26T00:00:00Z"), 86400.0, 5.0};
    // The block runs in a child process, so neither the handlers nor the signal reach the test
    // runner. The watch must be set before the raise: with the default action SIGTERM would end
    // the child at once and the search would never be entered.
    EXPECT_EXIT(
        {
            WatchTerminationSignals();
            std::raise(SIGTERM);
            TlePropagator propagator;
            SatelliteSource source;
            Sgp4Error error = Sgp4Error::None;
            FindTlePasses(query, propagator, source, error);
            std::_Exit(0);  // the search went on: the signal was not seen
        },
        testing::KilledBySignal(SIGTERM), "");
}

// A caller's cancel flag stops the search between two passes and says so,
// without ending the process; a lowered one changes no pass.
TEST(TleSearch, ACallersCancelFlagStopsTheSearchAndReturns) {
    const TleSatellite satellite = Cbers();
    const std::string label = SatelliteLabel(satellite.record);
    GroundSite site{};
    MakeSite(52.0, 4.5, 10.0, site);
    std::atomic<bool> cancel{true};
    TlePassQuery query{&satellite, &label, &site, Utc("2006-06-26T00:00:00Z"), 86400.0, 5.0};
    query.cancel = &cancel;
    TlePropagator propagator;
    SatelliteSource source;
    Sgp4Error error = Sgp4Error::None;
    const TlePassResult stopped = FindTlePasses(query, propagator, source, error);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_TRUE(stopped.passes.empty());
    // The query points at the flag, so lowering it is enough to run the same query again.
    // Propagator and source are reused too, which shows that a stopped search does not spoil the
    // next one.
    cancel = false;
    const TlePassResult found = FindTlePasses(query, propagator, source, error);
    EXPECT_FALSE(found.cancelled);
    ASSERT_EQ(found.status, 0) << found.message;
    EXPECT_EQ(found.passes.size(), 6u);
}

// The step is a 200th of the period, held between 5 and 120 s. At 100 revolutions a day the period
// is 864 s and 4.32 s is raised to 5; at 1 a day 432 s is cut to 120; 3.6 a day gives 120 exactly.
TEST(TleSearch, ScanStepIsBoundedBySecondsAndMinutes) {
    TleSatellite satellite = Cbers();
    const struct {
        double revolutions_per_day, step;
    } cases[] = {{14.35478080, 86400.0 / 14.35478080 / 200.0}, {100.0, 5.0}, {1.0, 120.0}, {3.6, 120.0}};
    for (const auto& c : cases) {
        satellite.record.revolutions_per_day = c.revolutions_per_day;
        EXPECT_DOUBLE_EQ(ElementSetScanStep(satellite), c.step) << c.revolutions_per_day;
    }
}

TEST(TleSearch, AWindowFarFromTheEpochIsNamed) {
    const TleSatellite satellite = Cbers();
    std::string message;
    EXPECT_FALSE(
        EpochTooFar({satellite, "s", Utc("2006-06-26T00:00:00Z"), Utc("2006-06-27T00:00:00Z")}, message));
    // The epoch is day 177.786 of 2006, 26 June 18:52:04, so the end of this window lies 92.2 days
    // after it, beyond the limit of 60.
    EXPECT_TRUE(
        EpochTooFar({satellite, "s", Utc("2006-09-26T00:00:00Z"), Utc("2006-09-27T00:00:00Z")}, message));
    // Searching backwards from position 0 can match only at the start, so this compares a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(message.rfind("s: the window reaches 2006-09-27T00:00:00Z, 92.2 days after the element set's epoch "
                            "2006-06-26T18:52:04Z; a near-Earth set (period below 225 min) is propagated at most "
                            "60 days from its epoch",
                            0),
              0u)
        << message;
}

TEST(TleSearch, ADecayInsideTheWindowIsFound) {
    const TleSatellite satellite =
        Satellite("SL-14 DEB", "1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718",
                  "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828");
    std::string message;
    EXPECT_EQ(CheckTleWindow({satellite, SatelliteLabel(satellite.record), Utc("2006-06-19T00:00:00Z"),
                              Utc("2006-06-20T00:00:00Z")},
                             ElementSetScanStep(satellite), message),
              1);
    EXPECT_EQ(message, "satellite 29141 (SL-14 DEB): the propagator fails at 2006-06-19T13:28:19Z, inside the "
                       "window: satellite has decayed (error 6)");
}
