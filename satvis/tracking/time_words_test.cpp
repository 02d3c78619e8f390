// Short forms of times and durations, the countdown, and the element sets'
// ages.
#include <gtest/gtest.h>

#include <string>

#include "tracking/tle_file.h"
#include "tracking/element_age.h"
#include "tracking/time_words.h"

namespace {

// Uses EXPECT because the ASSERT macros need a function that returns void. A text that does not
// parse therefore marks the test as failed, but the test goes on with whatever t holds.
TimePoint Utc(const std::string& text) {
    TimePoint t{};
    std::string error;
    EXPECT_TRUE(ParseUtc(text, t, error)) << text << ": " << error;
    return t;
}

TEST(TimeWords, Durations) {
    // Covers both a plain number and numbers with units, alone or summed: 2h30m15s is 7200 + 1800
    // + 15 = 9015.
    const struct {
        const char* text;
        double seconds;
    } good[] = {{"90", 90.0},       {"90s", 90.0},     {"45m", 2700.0}, {"2h", 7200.0},
                {"1d", 86400.0},    {"1d12h", 129600.0}, {"1.5h", 5400.0}, {"2h30m15s", 9015.0},
                {"0.25s", 0.25}};
    for (const auto& c : good) {
        double s = 0.0;
        std::string error;
        EXPECT_TRUE(ParseDuration(c.text, s, error)) << c.text << ": " << error;
        EXPECT_DOUBLE_EQ(s, c.seconds) << c.text;
    }
    // Two messages are told apart: a fault of form and a value out of range. 99999999999999d has
    // 14 digits, so it passes the length limit and fails on its size; the 22 digits of the last
    // case are refused by their length, before any value is formed.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"", "'' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number of seconds"},
        {"2w", "'2w' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number of seconds"},
        {"-2h", "'-2h' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number of seconds"},
        {"1h30", "'1h30' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number of seconds"},
        {"1e3", "'1e3' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number of seconds"},
        {"1..2h", "'1..2h' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number of seconds"},
        {"0h", "'0h' is not a duration above 0 and at most 100 years"},
        {"99999999999999d", "'99999999999999d' is not a duration above 0 and at most 100 years"},
        {"9999999999999999999999d",
         "'9999999999999999999999d' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number of seconds"},
    };
    for (const auto& c : bad) {
        double s = 0.0;
        std::string error;
        EXPECT_FALSE(ParseDuration(c.text, s, error)) << c.text;
        // The whole message is compared, so a change of wording in ParseDuration must be made here
        // too.
        EXPECT_EQ(error, c.message);
    }
}

TEST(TimeWords, NowMovedDatesAndFullTimes) {
    // One hour before the year ends, so that now+2h crosses the leap second 23:59:60. If that
    // second were counted, the result would be 00:59:59 instead of 01:00:00.
    const TimePoint now = Utc("2016-12-31T23:00:00Z");
    const struct {
        const char* text;
        const char* utc;
    } cases[] = {
        {"now", "2016-12-31T23:00:00Z"},
        // On the UTC clock: the leap second at the end of 2016 is not counted.
        {"now+2h", "2017-01-01T01:00:00Z"},
        {"now+7200", "2017-01-01T01:00:00Z"},
        {"now-1d", "2016-12-30T23:00:00Z"},
        {"now-30m", "2016-12-31T22:30:00Z"},
        {"2026-12-24", "2026-12-24T00:00:00Z"},
        {"2026-12-24T20:14:03Z", "2026-12-24T20:14:03Z"},
    };
    for (const auto& c : cases) {
        TimePoint t{};
        std::string error;
        // Stops at the first text that does not parse, since t would then hold no result worth
        // comparing.
        ASSERT_TRUE(ParseTimeWord(c.text, now, t, error)) << c.text << ": " << error;
        EXPECT_EQ(FormatUtc(t, 0), c.utc) << c.text;
    }
    // Each case takes another way out of ParseTimeWord: "now+" has nothing after its sign and
    // falls through to ParseUtc, "now+2x" puts the whole text before ParseDuration's message, and
    // 2026-02-30 must be quoted without the midnight that was added to it.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"now+", "'now+' is not a UTC time of the form YYYY-MM-DDTHH:MM:SSZ, with an optional fraction of the second"},
        {"now+2x", "'now+2x': '2x' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number of seconds"},
        {"2026-02-30", "'2026-02-30' has no such day of the month"},
        {"tomorrow", "'tomorrow' is not a UTC time of the form YYYY-MM-DDTHH:MM:SSZ, with an optional fraction of the second"},
    };
    for (const auto& c : bad) {
        TimePoint t{};
        std::string error;
        EXPECT_FALSE(ParseTimeWord(c.text, now, t, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

// Durations run on the UTC clock, as the element sets reckon time: a day is
// 86,400 UTC seconds whatever a leap second does, whichever unit writes it.
TEST(TimeWords, DurationsAcrossALeapSecond) {
    // The day 2015-06-30 ends with a second 23:59:60. Steps of one second from 23:59:59 forward
    // and from 00:00:00 back both pass over it, while a start on 23:59:60 counts like the 00:00:00
    // after it. In the last case 3660 days are 3652 up to 2026-12-31, with the leap days of 2020
    // and 2024, and 8 more to 2027-01-08.
    const struct {
        const char* from;
        double seconds;
        const char* to;
    } cases[] = {
        {"2015-06-30T20:00:00Z", 2 * 86400.0, "2015-07-02T20:00:00Z"},
        {"2015-06-30T23:59:59Z", 1.0, "2015-07-01T00:00:00Z"},
        {"2015-06-30T23:59:60Z", 1.0, "2015-07-01T00:00:01Z"},
        {"2015-07-01T00:00:00Z", -1.0, "2015-06-30T23:59:59Z"},
        {"2015-07-02T20:00:00Z", -2 * 86400.0, "2015-06-30T20:00:00Z"},
        {"2015-06-30T23:30:00.250Z", 3600.0, "2015-07-01T00:30:00.250Z"},
        {"2006-06-26T10:59:00Z", 60.0, "2006-06-26T11:00:00Z"},
        {"2016-12-31T00:00:00Z", 10.0 * 366 * 86400.0, "2027-01-08T00:00:00Z"},
    };
    for (const auto& c : cases) {
        const TimePoint to = AddUtcSeconds(Utc(c.from), c.seconds);
        // Both sides are formatted the same way, so the texts in the table need no fraction. The
        // check below it is finer: it also finds a difference too small to show in milliseconds.
        EXPECT_EQ(FormatUtc(to, 3), FormatUtc(Utc(c.to), 3)) << c.from << " + " << c.seconds;
        EXPECT_NEAR(SecondsBetween(to, Utc(c.to)), 0.0, 1e-6) << c.from << " + " << c.seconds;
    }
}

TEST(TimeWords, TheWallClockIsAfterThisCodeWasWritten) {
    TimePoint now{};
    std::string error;
    ASSERT_TRUE(WallClockNow(now, error)) << error;
    // SecondsBetween is positive when its second argument is the later one. The test reads the
    // real clock, so it fails on a machine whose date is set before 2026.
    EXPECT_GT(SecondsBetween(Utc("2026-01-01T00:00:00Z"), now), 0.0);
}

TEST(TimeWords, Countdowns) {
    // 0.9 gives "0s" and not "now", because the test for zero comes before the rounding down.
    // Units after the first keep two digits even when they are zero, as in 12m 00s, and from one
    // day on the seconds are dropped.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{-5.0, "now"},         {0.0, "now"},          {0.9, "0s"},
                 {45.7, "45s"},         {720.0, "12m 00s"},    {7509.0, "2h 05m 09s"},
                 {273600.0, "3d 04h 00m"}};
    for (const auto& c : cases) EXPECT_EQ(Countdown(c.seconds), c.text) << c.seconds;
}

TEST(ElementAge, AgesAndTheStaleLimitOfEachOrbitClass) {
    // ParseTle reads these lines by column, so the blanks must stay as they are. The last digit is
    // the checksum, compared when the options ask for it, and has to follow any change of a digit
    // or minus sign.
    const std::string low1 = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
    const std::string low2 = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";
    // About 2 revolutions a day, against more than 14 for the first set, which puts the two in
    // different orbit classes.
    const std::string high1 = "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813";
    const std::string high2 = "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656";
    TleRecord record;
    std::string error;
    TleSatellite low, high;
    ASSERT_TRUE(ParseTle({"f", 1, low1, low2}, TleReadOptions{}, record, error)) << error;
    // Must come before the next ParseTle, which fills the same record with the other set.
    TleSatelliteInit(record, low);
    ASSERT_TRUE(ParseTle({"f", 1, high1, high2}, TleReadOptions{}, record, error)) << error;
    TleSatelliteInit(record, high);
    // Epoch 2006-06-26T18:52:04.080Z (day 177.78615833).
    EXPECT_NEAR(ElementSetAgeDays(low, Utc("2006-06-27T18:52:04.080Z")), 1.0, 1e-6);
    // The age is signed: a time before the epoch gives a negative one.
    EXPECT_NEAR(ElementSetAgeDays(low, Utc("2006-06-24T18:52:04.080Z")), -2.0, 1e-6);
    EXPECT_EQ(StaleAgeDays(low), 7.0);
    EXPECT_EQ(StaleAgeDays(high), 30.0);
    // Compares the characters; EXPECT_EQ on C strings would compare their addresses.
    EXPECT_STREQ(OrbitClassName(low), "low orbit");
    EXPECT_STREQ(OrbitClassName(high), "high orbit");
    // The window's age is that of its farther end, either side of the epoch.
    EXPECT_NEAR(WindowAgeDays(low, Utc("2006-06-16T18:52:04.080Z"), Utc("2006-06-27T18:52:04.080Z")), 10.0, 1e-6);
    // Both ends lie after the epoch, by 1 and 9 days, so the later one counts. In the case before,
    // the ends are at -10 and 1 days and the result is 10: distance decides, without its sign.
    EXPECT_NEAR(WindowAgeDays(low, Utc("2006-06-27T18:52:04.080Z"), Utc("2006-07-05T18:52:04.080Z")), 9.0, 1e-6);
}

}  // namespace
