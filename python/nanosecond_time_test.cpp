#include "nanosecond_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::int64_t Ns(std::int64_t days, std::int64_t seconds, std::int64_t nanoseconds = 0) {
    return days * NS_PER_DAY + seconds * 1000000000LL + nanoseconds;
}

TimePoint Parsed(const std::string& text) {
    TimePoint t{};
    std::string error;
    EXPECT_TRUE(ParseUtc(text, t, error)) << error;
    return t;
}

}  // namespace

TEST(NanosecondTime, CivilDatesBothWays) {
    const struct {
        std::int64_t days;
        int year, month, day;
    } cases[] = {{0, 1970, 1, 1}, {-1, 1969, 12, 31}, {-3653, 1960, 1, 1}, {11016, 2000, 2, 29},
                 {13325, 2006, 6, 26}, {16617, 2015, 7, 1}, {17166, 2016, 12, 31}, {47541, 2100, 3, 1}};
    for (const auto& c : cases) {
        int y = 0, m = 0, d = 0;
        CivilFromDays(c.days, y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day) << c.days;
        EXPECT_EQ(DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)), c.days);
    }
}

TEST(NanosecondTime, SplitDayKeepsTheRestOfTheDayPositive) {
    std::int64_t day = 0, rest = 0;
    SplitDay(-1, day, rest);
    EXPECT_EQ(day, -1);
    EXPECT_EQ(rest, NS_PER_DAY - 1);
    SplitDay(Ns(13325, 3600, 5), day, rest);
    EXPECT_EQ(day, 13325);
    EXPECT_EQ(rest, Ns(0, 3600, 5));
}

// A time in nanoseconds is the command line's time point of the same text,
// to the last bit, and comes back to its nanoseconds.
TEST(NanosecondTime, TheSameTimePointAsTheCommandLine) {
    const struct {
        std::int64_t ns;
        const char* text;
    } cases[] = {{Ns(13325, 0), "2006-06-26T00:00:00Z"},
                 {Ns(13325, 33615, 223000000), "2006-06-26T09:20:15.223Z"},
                 {Ns(16616, 86399, 500000000), "2015-06-30T23:59:59.5Z"},
                 {Ns(16617, 0), "2015-07-01T00:00:00Z"},
                 {Ns(-3653, 1, 123456789), "1960-01-01T00:00:01.123456789Z"}};
    for (const auto& c : cases) {
        TimePoint t{};
        std::string error;
        ASSERT_TRUE(FromNanoseconds(c.ns, t, error)) << error;
        const TimePoint expected = Parsed(c.text);
        EXPECT_EQ(t.tai1, expected.tai1) << c.text;
        EXPECT_EQ(t.tai2, expected.tai2) << c.text;
        EXPECT_EQ(ToNanoseconds(t), c.ns) << c.text;
    }
}

// True seconds across the leap second at the end of 2015-06-30: the day
// after midnight is one second longer than its count of nanoseconds, and
// the leap second itself comes out as the next day's first second.
TEST(NanosecondTime, LeapSeconds) {
    TimePoint before{}, after{};
    std::string error;
    ASSERT_TRUE(FromNanoseconds(Ns(16616, 86399), before, error));
    ASSERT_TRUE(FromNanoseconds(Ns(16617, 0), after, error));
    EXPECT_NEAR(SecondsBetween(before, after), 2.0, 1e-9);
    EXPECT_EQ(ToNanoseconds(Parsed("2015-06-30T23:59:60.250Z")), Ns(16617, 0, 250000000));
    EXPECT_NEAR(SecondsBetween(Midnight(16616), Midnight(16617)), 86401.0, 1e-9);
}

TEST(NanosecondTime, RefusesWhatItCannotConvert) {
    TimePoint t{};
    std::string error;
    EXPECT_FALSE(FromNanoseconds(NAT, t, error));
    EXPECT_EQ(error, "the time is not a time (NaT)");
    EXPECT_FALSE(FromNanoseconds(Ns(-3654, 0), t, error));
    EXPECT_EQ(error, "years before 1960 have no leap-second table");
}
