// The element set reader: fields, checksums, ranges, names and the choice
// of one satellite.
#include "tracking/tle_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Exercises the element set reader from single fields up to whole files. L1 and L2 are a sound set
// that the tests share; the tests damage or edit copies of them and pass these straight to
// ParseTle, or write them to a temporary file for the strict and lenient readings. The records
// read then go on to SelectSatellite and SelectSatellites, the latter also taking the list of sets
// left out. Error messages are mostly compared as whole strings, so their wording and line numbers
// are part of what is tested.
const std::string L1 = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
const std::string L2 = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";

// The line with columns first..last replaced by text and its checksum
// made right again.
std::string Edit(std::string line, int first, const std::string& text) {
    // Columns count from 1 and string positions from 0, hence the minus one. As many characters
    // are taken out as are put in, so the later columns stay where they are.
    line.replace(first - 1, text.size(), text);
    int sum = 0;
    // Sums columns 1 to 68 and leaves out the checksum itself in column 69. Letters, blanks,
    // points and plus signs count nothing. For L1 the sum is 146, so column 69 is 6.
    for (int i = 0; i < 68; ++i) {
        if (line[i] >= '0' && line[i] <= '9') sum += line[i] - '0';
        if (line[i] == '-') sum += 1;
    }
    // Writes position 68 directly, so the line passed in must have its full 69 characters.
    line[68] = static_cast<char>('0' + sum % 10);
    return line;
}

TEST(TleFields, ReadInTheirUnits) {
    TleRecord r;
    std::string error;
    ASSERT_TRUE(ParseTle({"f", 3, L1, L2}, TleReadOptions{}, r, error)) << error;
    const Sgp4Elements& e = r.elements;
    EXPECT_EQ(e.catalogue_number, 28057);
    EXPECT_EQ(r.designator, "03049A");
    EXPECT_EQ(r.first_line, 3);
    EXPECT_EQ(r.epoch_year, 2006);
    // Year and day share one field: 06177.78615833 is year 06 and day 177.78615833.
    EXPECT_DOUBLE_EQ(r.epoch_day, 177.78615833);
    // 2006-06-26 is day 177: JD 2453912.5 at its start.
    EXPECT_DOUBLE_EQ(r.epoch_jd_day, 2453912.5);
    // The day is split at midnight: the whole days go into epoch_jd_day and only .78615833 remains
    // here, which keeps digits that a single Julian date of about 2.4 million would round away.
    EXPECT_NEAR(r.epoch_jd_fraction, 0.78615833, 1e-12);
    // The elements count their epoch in days from JD 2433281.5, the start of 31 December 1949, so
    // this set is at 20631.78615833.
    EXPECT_NEAR(e.epoch_days, 2453912.5 + 0.78615833 - 2433281.5, 1e-9);
    EXPECT_NEAR(e.inclination, 98.4283 * M_PI / 180.0, 1e-15);
    EXPECT_NEAR(e.node, 247.6961 * M_PI / 180.0, 1e-15);
    // The field holds only the digits 0000884; the decimal point before them is assumed.
    EXPECT_DOUBLE_EQ(e.eccentricity, 0.0000884);
    EXPECT_NEAR(e.perigee, 88.1964 * M_PI / 180.0, 1e-15);
    EXPECT_NEAR(e.mean_anomaly, 271.9322 * M_PI / 180.0, 1e-15);
    // The mean motion ends after eight decimals; the digits that follow it directly in L2, 14055
    // and the checksum 0, must not be read into it. Revolutions a day become radians a minute by 2
    // pi / 1440.
    EXPECT_NEAR(e.mean_motion, 14.35478080 * 2.0 * M_PI / 1440.0, 1e-15);
    EXPECT_NEAR(e.bstar, 0.35940e-4, 1e-18);
    // A rate per day squared needs a second division by 1440. The number is taken as printed, with
    // no factor of two applied.
    EXPECT_NEAR(e.ndot, 0.00000060 * 2.0 * M_PI / (1440.0 * 1440.0), 1e-20);
}

TEST(TleFields, PackedExponentsSignsAndAlphaFiveNumbers) {
    TleRecord r;
    std::string error;
    const std::string l1 = Edit(Edit(L1, 45, "-12345-3"), 54, "-13525-3");
    ASSERT_TRUE(ParseTle({"f", 1, l1, L2}, TleReadOptions{}, r, error)) << error;
    EXPECT_NEAR(r.elements.bstar, -0.13525e-3, 1e-18);
    EXPECT_NEAR(r.elements.nddot, -0.12345e-3 * 2.0 * M_PI / (1440.0 * 1440.0 * 1440.0), 1e-22);
    // Catalogue numbers from 100000 on: A = 10, ..., H = 17, J = 18 (no I), ...
    ASSERT_TRUE(ParseTle({"f", 1, Edit(L1, 3, "J0001"), Edit(L2, 3, "J0001")}, TleReadOptions{}, r, error))
        << error;
    // The letter stands for the leading two digits: J is 18, so J0001 is 18 * 10000 + 1.
    EXPECT_EQ(r.elements.catalogue_number, 180001);
    // Two-digit years from 57 on are of the 1900s.
    ASSERT_TRUE(ParseTle({"f", 1, Edit(L1, 19, "57001.50000000"), L2}, TleReadOptions{}, r, error));
    EXPECT_EQ(r.epoch_year, 1957);
}

TEST(TleFields, ABlankExponentSignIsPlusAndYear56IsOf2056) {
    // The packed fields (the second derivative at columns 45-52, B* at
    // 54-61): sign, five digits with an assumed point before them, the
    // exponent's sign and digit. A blank sign, of the mantissa or of the
    // exponent, is a plus.
    struct Case {
        const char* packed;
        double value;
    };
    // The value is the five digits behind an assumed point, times ten to the exponent: " 12345 1"
    // is 0.12345e1 = 1.2345, and "-50000 3" is -500. The second and third cases differ only in the
    // exponent's sign.
    const Case cases[] = {
        {" 12345 1", 0.12345e1}, {" 12345+1", 0.12345e1}, {" 12345-1", 0.12345e-1},
        {"-12345 2", -0.12345e2}, {" 50000 0", 0.5},      {"-50000 3", -0.5e3},
    };
    for (const Case& c : cases) {
        TleRecord r;
        std::string error;
        // The same text is tried in both packed fields, first as B* and then as the second
        // derivative.
        ASSERT_TRUE(ParseTle({"f", 1, Edit(L1, 54, c.packed), L2}, TleReadOptions{}, r, error))
            << c.packed << ": " << error;
        // The tolerance scales with the value, because the cases run from 0.012345 to 500 in size.
        EXPECT_NEAR(r.elements.bstar, c.value, 1e-12 * std::fabs(c.value)) << "B* " << c.packed;
        ASSERT_TRUE(ParseTle({"f", 1, Edit(L1, 45, c.packed), L2}, TleReadOptions{}, r, error))
            << c.packed << ": " << error;
        // Revolutions per day cubed to radians per minute cubed: one factor of 1440 for each power
        // of the day.
        const double per_minute3 = 2.0 * M_PI / (1440.0 * 1440.0 * 1440.0);
        EXPECT_NEAR(r.elements.nddot, c.value * per_minute3, 1e-12 * std::fabs(c.value) * per_minute3)
            << "second derivative " << c.packed;
    }
    // Two-digit years: 57..99 are 1957..1999, 00..56 are 2000..2056.
    const struct {
        const char* year;
        int full;
        double jd_day;  // the epoch's day, Jan 1 00:00 UTC of that year
    } years[] = {{"56", 2056, 2471998.5}, {"57", 1957, 2435839.5}, {"00", 2000, 2451544.5},
                 {"99", 1999, 2451179.5}};
    for (const auto& y : years) {
        TleRecord r;
        std::string error;
        // The two-digit year and the twelve characters of the day together fill columns 19 to 32.
        // Day 001.00000000 is midnight of 1 January, so the Julian date expected is a whole day
        // boundary.
        ASSERT_TRUE(ParseTle({"f", 1, Edit(L1, 19, std::string(y.year) + "001.00000000"), L2},
                             TleReadOptions{}, r, error))
            << y.year << ": " << error;
        EXPECT_EQ(r.epoch_year, y.full) << y.year;
        EXPECT_DOUBLE_EQ(r.epoch_jd_day + r.epoch_jd_fraction, y.jd_day) << y.year;
    }
}

TEST(TleFields, EachFaultNamesTheFileLineAndField) {
    // Field faults are made with Edit so that the checksum still fits and the check of the field
    // itself is reached; the first two cases spoil column 69 alone. The upper limit for the day is
    // 365.99999999 because 2006 is not a leap year.
    const struct {
        std::string l1, l2;
        const char* message;
    } cases[] = {
        {L1.substr(0, 68) + "7", L2, "f.tle, line 4: checksum: the line sums to 6, column 69 says 7"},
        {L1, L2.substr(0, 68) + "1", "f.tle, line 5: checksum: the line sums to 0, column 69 says 1"},
        {L1.substr(0, 60), L2, "f.tle, line 4: truncated: 60 characters, an element set line has 69"},
        {L1, L2.substr(0, 64), "f.tle, line 5: truncated: 64 characters, an element set line has 69"},
        {L1, L1, "f.tle, line 5: line number: line 2 of an element set expected here"},
        {Edit(L1, 19, "0x"), L2, "f.tle, line 4: epoch year \"0x\" is not two digits"},
        {Edit(L1, 21, "177.7861583x"), L2, "f.tle, line 4: epoch day \"177.7861583x\" is not a number"},
        {Edit(L1, 21, "366.50000000"), L2,
         "f.tle, line 4: epoch day 366.50000000 is outside 1 .. 365.99999999 of 2006"},
        {Edit(L1, 21, "000.50000000"), L2,
         "f.tle, line 4: epoch day 000.50000000 is outside 1 .. 365.99999999 of 2006"},
        {Edit(L1, 54, " 3594x-4"), L2,
         "f.tle, line 4: drag term (B*) \" 3594x-4\" is not of the form -12345-6 (sign or blank, five digits, exponent sign and digit)"},
        {L1, Edit(L2, 9, "198.4283"), "f.tle, line 5: inclination 198.4283 is outside 0 .. 180 degrees"},
        {L1, Edit(L2, 27, "00008 4"), "f.tle, line 5: eccentricity \"00008 4\" is not seven digits"},
        {L1, Edit(L2, 53, " 0.00000000"),
         "f.tle, line 5: mean motion 0.00000000 is outside 0 .. 20 revolutions a day (exclusive)"},
        {L1, Edit(L2, 3, "28058"), "f.tle, line 5: catalogue number 28058 differs from line 1's 28057"},
    };
    for (const auto& c : cases) {
        TleRecord r;
        std::string error;
        EXPECT_FALSE(ParseTle({"f.tle", 4, c.l1, c.l2}, TleReadOptions{}, r, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

// Lines damaged at random (any byte in any column, cut short, lengthened):
// each either reads or gives one message naming the file and the line,
// never more than one line, never a crash (the sanitizer build runs this too).
TEST(TleFields, DamagedLinesGiveOneMessageOrRead) {
    // A fixed seed makes the damage the same from run to run, so that a failing trial can be
    // repeated.
    std::uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after very few steps; the lowest just
        // alternates. Dropping eight of them keeps the small remainders taken below from falling
        // into a pattern.
        return state >> 8;
    };
    int read = 0, refused = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        std::string lines[2] = {L1, L2};
        std::string& l = lines[next() % 2];
        switch (next() % 4) {
            case 0: l[next() % l.size()] = static_cast<char>(next() % 256); break;
            // Characters that do occur in number fields get further into the parsing than
            // arbitrary bytes do. The 14 is the length of this literal and must change with it.
            case 1: l[next() % l.size()] = "0123456789 .-+"[next() % 14]; break;
            // The new length is 0 to 68, so a cut line is always short of the 69 columns.
            case 2: l.resize(next() % l.size()); break;
            // Appends 0 to 39 copies of one printable character, blank to tilde. This lands after
            // column 69, where text is ignored.
            default: l += std::string(next() % 40, static_cast<char>(' ' + next() % 95)); break;
        }
        TleRecord r;
        std::string error;
        // Half of the trials skip the checksum, which would otherwise stop most of the damage
        // before the field checks see it.
        const TleReadOptions options{(next() % 2) == 0};
        if (ParseTle({"f", 7, lines[0], lines[1]}, options, r, error)) {
            ++read;
            // Damage that still reads must give values within range, since a set accepted here
            // goes on to the propagation.
            EXPECT_TRUE(std::isfinite(r.elements.mean_motion) && r.elements.mean_motion > 0.0);
            EXPECT_TRUE(r.elements.eccentricity >= 0.0 && r.elements.eccentricity < 1.0);
        } else {
            ++refused;
            EXPECT_TRUE(error.rfind("f, line 7: ", 0) == 0 || error.rfind("f, line 8: ", 0) == 0)
                << error;
            // The random byte may itself be a line break, and a message that quotes the field must
            // not pass it on.
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    // Guards the loop itself: if nearly every trial went the same way, the checks of the other
    // branch would prove nothing.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}

std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    // Binary mode keeps the \r\n and \n endings as the tests spell them. The stream is a
    // temporary, so it is flushed and closed at the end of this statement, before a reader opens
    // the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(TleFile, TwoAndThreeLineSetsNamesCommentsAndChoice) {
    const std::string other1 = "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813";
    const std::string other2 = "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656";
    // File lines: 1 comment behind a byte order mark, 2-3 the unnamed set, 4 blank, 5-7 the set
    // named with a leading "0 ", 8-10 the same satellite again with plain \n endings. Skipped
    // lines still count in first_line.
    const std::string path = WriteFile("sets.tle", "\xEF\xBB\xBF# a comment\r\n" + L1 + "\r\n" + L2 + "\r\n\r\n" +
                                                       "0 MOLNIYA 2-14\r\n" + other1 + "\r\n" + other2 +
                                                       "\r\n" + "Molniya 2-14\n" + other1 + "\n" + other2 + "\n");
    std::vector<TleRecord> sets;
    std::string error;
    ASSERT_TRUE(ReadTleFile(path, TleReadOptions{}, sets, error)) << error;
    ASSERT_EQ(sets.size(), 3u);
    const std::string bom_path = WriteFile("bom.tle", "\xEF\xBB\xBF" + L1 + "\n" + L2 + "\n");
    std::vector<TleRecord> bom_sets;
    EXPECT_TRUE(ReadTleFile(bom_path, TleReadOptions{}, bom_sets, error)) << error;
    EXPECT_EQ(sets[0].name, "");
    // The "0 " that marks a name line in some files is not part of the name.
    EXPECT_EQ(sets[1].name, "MOLNIYA 2-14");
    EXPECT_EQ(sets[1].first_line, 6);
    TleRecord chosen;
    EXPECT_TRUE(SelectSatellite(sets, "28057", path, chosen, error));
    EXPECT_EQ(chosen.elements.catalogue_number, 28057);
    // Without regard to case this matches two sets, but both are of satellite 8195, so the choice
    // is not ambiguous.
    EXPECT_TRUE(SelectSatellite(sets, "molniya 2-14", path, chosen, error));
    EXPECT_EQ(chosen.elements.catalogue_number, 8195);
    EXPECT_TRUE(SelectSatellite(sets, "Molniya 2-14", path, chosen, error));
    EXPECT_EQ(chosen.first_line, 9);  // the exact name first
    EXPECT_FALSE(SelectSatellite(sets, "25544", path, chosen, error));
    EXPECT_EQ(error, path + ": no satellite with the catalogue number or name \"25544\"");
}

TEST(TleFile, FaultsOfTheFileAsAWhole) {
    const struct {
        std::string text;
        std::string message;  // after the path
    } cases[] = {
        {"", ": no element set in the file"},
        {"# only a comment\n", ": no element set in the file"},
        {"ISS\n", ", line 1: name line \"ISS\" is not followed by line 1"},
        {"ISS\nNOT ISS\n" + L1 + "\n" + L2 + "\n", ", line 2: name line \"ISS\" is not followed by line 1"},
        {L1 + "\n", ", line 1: truncated element set: line 2 is missing"},
        {L2 + "\n", ", line 1: line 2 without its line 1"},
        {L1 + "\n" + L2.substr(0, 40) + "\n", ", line 2: truncated: 40 characters, an element set line has 69"},
    };
    for (const auto& c : cases) {
        const std::string path = WriteFile("bad.tle", c.text);
        std::vector<TleRecord> sets;
        std::string error;
        EXPECT_FALSE(ReadTleFile(path, TleReadOptions{}, sets, error)) << c.message;
        EXPECT_EQ(error, path + c.message);
    }
    std::vector<TleRecord> sets;
    std::string error;
    EXPECT_FALSE(ReadTleFile("/nonexistent/sets.tle", TleReadOptions{}, sets, error));
    // The last part is the system's own text for the error, so this expects a POSIX system with
    // English messages.
    EXPECT_EQ(error, "/nonexistent/sets.tle: cannot open the element set file: No such file or directory");
    // A device that never ends and a directory are refused before reading.
    for (const std::string path : {"/dev/zero", "/tmp"}) {
        EXPECT_FALSE(ReadTleFile(path, TleReadOptions{}, sets, error)) << path;
        EXPECT_EQ(error, path + ": not a regular file");
    }
}

// The lenient reading leaves each damaged set out with its message and
// reads the rest; the strict reading stops at the first of them.
TEST(TleFile, LenientReadingLeavesOutEachDamagedSet) {
    const std::string other1 = "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813";
    const std::string other2 = "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656";
    const std::string bad_sum = L1.substr(0, 68) + "7";
    const std::string text = "CBERS 2\n" + bad_sum + "\n" + L2 + "\n" +  // lines 1-3: checksum
                             "MIXED\n" + L1 + "\n" + other2 + "\n" +      // lines 4-6: another satellite's line 2
                             other2 + "\n" +                              // line 7: a stray line 2
                             "LONELY\n" + L1 + "\n" +                     // lines 8-9: line 2 missing, a set follows
                             "MOLNIYA 2-14\n" + other1 + "\n" + other2 + "\n" +  // lines 10-12: sound
                             L1 + "\n" + L2 + "\n";                       // lines 13-14: sound, no name
    const std::string path = WriteFile("mixed.tle", text);
    std::vector<TleRecord> sets;
    std::vector<TleSkipped> skipped;
    std::string error;
    // Sets left out do not make the reading fail as long as one sound set remains.
    ASSERT_TRUE(ReadTleFileLenient(path, TleReadOptions{}, sets, skipped, error)) << error;
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "MOLNIYA 2-14");
    EXPECT_EQ(sets[0].first_line, 11);
    EXPECT_EQ(sets[1].elements.catalogue_number, 28057);
    EXPECT_EQ(sets[1].first_line, 13);
    const struct {
        int line;
        long catalogue;
        const char* name;
        std::string message;  // after the path
    } want[] = {
        {2, 28057, "CBERS 2", ", line 2: checksum: the line sums to 6, column 69 says 7"},
        {5, 28057, "MIXED", ", line 6: catalogue number 8195 differs from line 1's 28057"},
        {7, 8195, "", ", line 7: line 2 without its line 1"},  // this line only
        {9, 28057, "LONELY", ", line 10: line number: line 2 of an element set expected here"},
    };
    // Stops the test on a different count, as the loop below indexes want by the entries of
    // skipped.
    ASSERT_EQ(skipped.size(), std::size(want));
    for (std::size_t k = 0; k < skipped.size(); ++k) {
        EXPECT_EQ(skipped[k].line, want[k].line) << k;
        EXPECT_EQ(skipped[k].catalogue, want[k].catalogue) << k;
        EXPECT_EQ(skipped[k].name, want[k].name) << k;
        EXPECT_EQ(skipped[k].message, path + want[k].message) << k;
        EXPECT_STREQ(skipped[k].left_out, k == 2 ? "this line is left out" : "this set is left out") << k;
    }
    // The strict reading refuses the file with the first fault.
    EXPECT_FALSE(ReadTleFile(path, TleReadOptions{}, sets, error));
    EXPECT_EQ(error, path + want[0].message);
    // A name too long is dropped and its set read without a name.
    const std::string long_name = WriteFile("long-name.tle", std::string(30, 'N') + "\n" + L1 + "\n" + L2 + "\n");
    // skipped still holds the four entries from before, so the count of one below also shows that
    // a reading starts the list afresh.
    ASSERT_TRUE(ReadTleFileLenient(long_name, TleReadOptions{}, sets, skipped, error)) << error;
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, "");
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].message, long_name + ", line 1: name line is longer than 24 characters");
    EXPECT_STREQ(skipped[0].left_out, "the set after it is read without a name");
    // A file of damaged sets only is refused with its first fault.
    const std::string all_bad = WriteFile("all-bad.tle", bad_sum + "\n" + L2 + "\n");
    EXPECT_FALSE(ReadTleFileLenient(all_bad, TleReadOptions{}, sets, skipped, error));
    EXPECT_EQ(error, all_bad + ", line 1: checksum: the line sums to 6, column 69 says 7");
}

TEST(TleFile, SeveralSatellitesByListOrAll) {
    const std::string other1 = "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813";
    const std::string other2 = "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656";
    // The same satellite with a slightly later epoch, day 178 instead of 177.786, to tell its
    // second set from its first.
    const std::string newer1 = Edit(L1, 21, "178.00000000");
    const std::string path = WriteFile("list.tle", "CBERS 2\n" + L1 + "\n" + L2 + "\nMOLNIYA 2-14\n" +
                                                       other1 + "\n" + other2 + "\nCBERS 2\n" + newer1 +
                                                       "\n" + L2 + "\n");
    std::vector<TleRecord> sets, chosen;
    std::vector<TleSkipped> skipped;
    std::string error;
    ASSERT_TRUE(ReadTleFileLenient(path, TleReadOptions{}, sets, skipped, error)) << error;
    EXPECT_TRUE(SelectsSeveral("all"));
    EXPECT_TRUE(SelectsSeveral("5,6"));
    EXPECT_FALSE(SelectsSeveral("28057"));
    EXPECT_FALSE(SelectsSeveral("CBERS 2"));
    // All: one set a satellite, its last, in the order of the first sets.
    ASSERT_TRUE(SelectSatellites({path, sets, skipped}, "all", chosen, error)) << error;
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].elements.catalogue_number, 28057);
    EXPECT_EQ(chosen[0].first_line, 8);
    EXPECT_EQ(chosen[1].elements.catalogue_number, 8195);
    // A list in its own order, a satellite named twice taken once.
    ASSERT_TRUE(SelectSatellites({path, sets, skipped}, "molniya 2-14, 28057,8195", chosen, error)) << error;
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].elements.catalogue_number, 8195);
    EXPECT_EQ(chosen[1].elements.catalogue_number, 28057);
    // An empty item is a fault of the key and not of the file, so its message names the option
    // instead of the path.
    const struct {
        const char* key;
        std::string message;
    } faults[] = {
        {"28057,,8195", "--satellite: '28057,,8195' has an empty item"},
        {"28057,25544", path + ": no satellite with the catalogue number or name \"25544\""},
    };
    for (const auto& f : faults) {
        EXPECT_FALSE(SelectSatellites({path, sets, skipped}, f.key, chosen, error)) << f.key;
        EXPECT_EQ(error, f.message);
    }
    // A satellite whose every set was left out: the reason, by number or name.
    const std::string damaged =
        WriteFile("damaged.tle", "CBERS 2\n" + L1.substr(0, 68) + "7\n" + L2 + "\n" + other1 + "\n" + other2 + "\n");
    ASSERT_TRUE(ReadTleFileLenient(damaged, TleReadOptions{}, sets, skipped, error)) << error;
    // In the last key the sound 8195 comes first, but one damaged item fails the whole list.
    for (const char* key : {"28057", "CBERS 2", "8195,28057"}) {
        EXPECT_FALSE(SelectSatellites({damaged, sets, skipped}, key, chosen, error)) << key;
        EXPECT_EQ(error, damaged + ", line 2: checksum: the line sums to 6, column 69 says 7");
    }
}

}  // namespace
