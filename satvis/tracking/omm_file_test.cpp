// Orbit mean-element messages: the three forms, the equivalence with the
// element set they come from, and every field's checks.
#include "tracking/omm_file.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The last digit of each line is the set's checksum, so a changed digit here needs the checksum
// changed too. The fields before it are what CbersJson repeats: 35940-4 is 0.35940e-4, written
// there as 3.594e-05, and day 177.78615833 of 2006 is 26 June, 18:52:04.079712, as 0.78615833 of
// 86400 s is 67924.079712 s.
const char* CBERS_1 = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
const char* CBERS_2 = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";

// CBERS 2 as a message, with the epoch and numbers of its element set.
std::string CbersJson(const std::string& replace_key = "", const std::string& value = "") {
    // Each value is a raw JSON token, with its own quotes where it is text, and is pasted in
    // unchanged. A replacement must be such a token too: "25.3" gives a JSON number, "\"fast\"" a
    // JSON string and "true" a boolean. The default key "" matches no field, so a call without
    // arguments gives the sound message.
    std::vector<std::pair<std::string, std::string>> fields = {
        {"OBJECT_NAME", "\"CBERS 2\""},        {"OBJECT_ID", "\"2003-049A\""},
        {"CENTER_NAME", "\"EARTH\""},          {"REF_FRAME", "\"TEME\""},
        {"TIME_SYSTEM", "\"UTC\""},            {"MEAN_ELEMENT_THEORY", "\"SGP4\""},
        {"EPOCH", "\"2006-06-26T18:52:04.079712\""},
        {"MEAN_MOTION", "14.3547808"},         {"ECCENTRICITY", "0.0000884"},
        {"INCLINATION", "98.4283"},            {"RA_OF_ASC_NODE", "247.6961"},
        {"ARG_OF_PERICENTER", "88.1964"},      {"MEAN_ANOMALY", "271.9322"},
        {"EPHEMERIS_TYPE", "0"},               {"CLASSIFICATION_TYPE", "\"U\""},
        {"NORAD_CAT_ID", "28057"},             {"ELEMENT_SET_NO", "183"},
        {"REV_AT_EPOCH", "14055"},             {"BSTAR", "3.594e-05"},
        {"MEAN_MOTION_DOT", "6e-07"},          {"MEAN_MOTION_DDOT", "0"},
    };
    std::string t = "[{";
    // The comma hangs on this flag and not on the position in the list, so the text stays valid
    // JSON when a field is left out, whichever one it is.
    bool first = true;
    for (const auto& [key, v] : fields) {
        const bool replaced = key == replace_key;
        if (replaced && value.empty()) continue;  // the field left out
        t += std::string(first ? "" : ", ") + "\"" + key + "\": " + (replaced ? value : v);
        first = false;
    }
    return t + "}]";
}

// Strict reading under the file name "f", which is why the expected messages in these tests begin
// with "f". Callers pass the form themselves, so the tests of the three readers do not depend on
// ElementFileFormOf.
bool Parse(ElementFileForm form, const std::string& text, std::vector<TleRecord>& sets,
           std::string& error) {
    // OmmText holds references. The temporary string made from "f" lives until the end of this
    // return statement, so it is still there while ParseOmmText runs; an OmmText kept beyond that
    // statement would refer to a string that is gone.
    return ParseOmmText({"f", text, form}, sets, error);
}

}  // namespace

// The cases sit on both sides of each rule. A byte order mark and white space are passed over
// before the first character counts. "[D" and "{P" are names, as no JSON text of records goes on
// that way. "EPOCHS, AND MORE" has a comma and begins with a field name, but only a whole name
// equal to EPOCH or NORAD_CAT_ID makes a header line. Empty text falls through to element sets.
TEST(OmmForm, FromTheFirstCharacters) {
    struct Case {
        const char* text;
        ElementFileForm form;
    } cases[] = {
        {"[{\"EPOCH\": 1}]", ElementFileForm::OmmJson},
        {"\xEF\xBB\xBF  \n {\"EPOCH\": 1}", ElementFileForm::OmmJson},
        {"[]", ElementFileForm::OmmJson},
        {"<?xml version=\"1.0\"?><ndm/>", ElementFileForm::OmmXml},
        {"OBJECT_NAME,OBJECT_ID,EPOCH\r\nX,Y,Z\r\n", ElementFileForm::OmmCsv},
        {"\"NORAD_CAT_ID\",\"EPOCH\"\n", ElementFileForm::OmmCsv},
        // Element sets, also with names that begin as JSON would.
        {"ISS (ZARYA)\n1 25544U ...", ElementFileForm::Tle},
        {"[DEB] SAT\n1 00001U", ElementFileForm::Tle},
        {"{PLUS} SAT\n1 00001U", ElementFileForm::Tle},
        {"1 00005U 58002B   00179.78495062", ElementFileForm::Tle},
        {"EPOCHS, AND MORE\n", ElementFileForm::Tle},
        {"", ElementFileForm::Tle},
    };
    // The text is added to a failure's output because the form alone would not tell which case
    // failed.
    for (const Case& c : cases) EXPECT_EQ(ElementFileFormOf(c.text), c.form) << c.text;
}

// The message gives the element set's satellite: every element the same
// to the last bits that decimal text can carry.
TEST(OmmJson, EqualsTheElementSet) {
    TleRecord tle;
    std::string error;
    // The two-line set goes through ParseTle and the message through ParseOmmText, so the
    // comparisons below set two separate readers against each other. An assertion, as the rest
    // means nothing if this side did not read.
    ASSERT_TRUE(ParseTle({"t", 1, CBERS_1, CBERS_2}, TleReadOptions{}, tle, error)) << error;
    std::vector<TleRecord> sets;
    ASSERT_TRUE(Parse(ElementFileForm::OmmJson, CbersJson(), sets, error)) << error;
    // Stops the test before sets[0] is touched if the reading gave no record.
    ASSERT_EQ(sets.size(), 1u);
    const TleRecord& omm = sets[0];
    EXPECT_EQ(omm.name, "CBERS 2");
    // OBJECT_ID "2003-049A" is brought to the short form of the two-line set: two digits of the
    // year, no hyphen.
    EXPECT_EQ(omm.designator, "03049A");
    EXPECT_EQ(omm.epoch_year, 2006);
    // The whole day must agree exactly. The time of day is held apart in epoch_jd_fraction, so
    // rounding there cannot reach this value.
    EXPECT_EQ(omm.epoch_jd_day, tle.epoch_jd_day);
    // The day of the year in 12 digits leaves the fraction a few 1e-15 off.
    EXPECT_NEAR(omm.epoch_jd_fraction, tle.epoch_jd_fraction, 1e-13);
    // A wider bound than for the fraction: near 177.8 neighbouring doubles lie about 2.8e-14
    // apart, so the day of the year cannot be held as finely as a number below 1.
    EXPECT_NEAR(omm.epoch_day, tle.epoch_day, 1e-12);
    const Sgp4Elements& a = omm.elements;
    const Sgp4Elements& b = tle.elements;
    EXPECT_EQ(a.catalogue_number, b.catalogue_number);
    EXPECT_EQ(a.epoch_days, b.epoch_days);
    // The first pair names its type and the braces after it take the same one. The bound is
    // relative, a few units in the last place of a double. Where the expected value is 0, as the
    // second derivative is here, the bound is 0 as well and the two must be equal.
    for (auto [x, y] : {std::pair{a.mean_motion, b.mean_motion}, {a.ndot, b.ndot}, {a.nddot, b.nddot},
                        {a.bstar, b.bstar}, {a.inclination, b.inclination}, {a.node, b.node},
                        {a.eccentricity, b.eccentricity}, {a.perigee, b.perigee},
                        {a.mean_anomaly, b.mean_anomaly}})
        EXPECT_NEAR(x, y, 1e-15 * std::fabs(y));
    // Exact, as 14.35478080 and 14.3547808 are the same decimal number and so must read to the
    // same double.
    EXPECT_EQ(omm.revolutions_per_day, tle.revolutions_per_day);
}

// Numbers as text (one catalogue's way), a single object, the day-of-year
// epoch, nulls for fields not given, and the largest catalogue number.
TEST(OmmJson, TextNumbersAndOneObject) {
    // The optional fields CENTER_NAME, REF_FRAME, TIME_SYSTEM and MEAN_ELEMENT_THEORY are absent
    // and EPHEMERIS_TYPE is null; both must count as not given and not fail the checks of their
    // values. The object stands without an array around it and still counts as record 1.
    const std::string text =
        "{\"OBJECT_NAME\": \"NEW\", \"NORAD_CAT_ID\": \"999999999\", \"EPOCH\": \"2026-359T12:00:00Z\", "
        "\"MEAN_MOTION\": \"15.5\", \"ECCENTRICITY\": \"0.0001\", \"INCLINATION\": \"51.6\", "
        "\"RA_OF_ASC_NODE\": \"10\", \"ARG_OF_PERICENTER\": \"20\", \"MEAN_ANOMALY\": \"30\", "
        "\"BSTAR\": \"0.0001\", \"MEAN_MOTION_DOT\": \"0.00001\", \"MEAN_MOTION_DDOT\": \"0\", "
        "\"DECAYED\": null, \"EPHEMERIS_TYPE\": null}";
    std::vector<TleRecord> sets;
    std::string error;
    ASSERT_TRUE(Parse(ElementFileForm::OmmJson, text, sets, error)) << error;
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].elements.catalogue_number, 999999999);
    // Day 359 at 12:00 is 359 + 12/24 = 359.5: days of the year count from 1, and the time is
    // added as a fraction of the day.
    EXPECT_DOUBLE_EQ(sets[0].epoch_day, 359.5);
    EXPECT_EQ(sets[0].first_line, 1);  // the record
}

TEST(OmmCsv, QuotedNamesAndLineEnds) {
    const std::string text =
        "OBJECT_NAME,NORAD_CAT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
        "ARG_OF_PERICENTER,MEAN_ANOMALY,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n"
        "\r\n"
        "\"SAT, \"\"ONE\"\"\",123456,2020-02-29T23:59:59.5,15.5,0.001,51.6,10,20,30,0.0001,0.00001,0\r\n"
        "PLAIN,7,2021-01-01T00:00:00,1.0027,0.0002,0.1,0,0,0,0,0,0\n";
    std::vector<TleRecord> sets;
    std::string error;
    ASSERT_TRUE(Parse(ElementFileForm::OmmCsv, text, sets, error)) << error;
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "SAT, \"ONE\"");
    EXPECT_EQ(sets[0].elements.catalogue_number, 123456);
    // The blank line is passed over but counted: header 1, blank 2, first record 3. Messages built
    // on this number then point at the line an editor shows.
    EXPECT_EQ(sets[0].first_line, 3);
    // 29 February is day 31 + 29 = 60, and 23:59:59.5 is 86399.5 s of the day's 86400.
    EXPECT_NEAR(sets[0].epoch_day, 60.0 + 86399.5 / 86400.0, 1e-12);
    EXPECT_EQ(sets[1].name, "PLAIN");
    EXPECT_EQ(sets[1].first_line, 4);
}

TEST(OmmXml, NamespacesCommentsAndUnits) {
    // The name comes from the metadata and the elements from the data, and both must land in the
    // same record. COMMENT appears in two blocks without becoming a field, the units attributes
    // are passed over, and &amp; must come out as a plain "&" in the name.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<n:ndm xmlns:n=\"urn:example\"><n:omm version=\"2.0\"><n:header/><n:body><n:segment>\n"
        "<n:metadata><n:COMMENT>made by hand</n:COMMENT><n:OBJECT_NAME>A &amp; B</n:OBJECT_NAME>"
        "<n:MEAN_ELEMENT_THEORY>SGP/SGP4</n:MEAN_ELEMENT_THEORY></n:metadata>\n"
        "<n:data><n:meanElements><n:COMMENT>x</n:COMMENT>\n"
        "<n:EPOCH>2006-06-26T18:52:04.079712</n:EPOCH><n:MEAN_MOTION units=\"rev/day\">14.3547808</n:MEAN_MOTION>\n"
        "<n:ECCENTRICITY>0.0000884</n:ECCENTRICITY><n:INCLINATION units=\"deg\">98.4283</n:INCLINATION>\n"
        "<n:RA_OF_ASC_NODE>247.6961</n:RA_OF_ASC_NODE><n:ARG_OF_PERICENTER>88.1964</n:ARG_OF_PERICENTER>\n"
        "<n:MEAN_ANOMALY>271.9322</n:MEAN_ANOMALY></n:meanElements>\n"
        "<n:tleParameters><n:NORAD_CAT_ID>28057</n:NORAD_CAT_ID><n:BSTAR>3.594e-05</n:BSTAR>\n"
        "<n:MEAN_MOTION_DOT>6e-07</n:MEAN_MOTION_DOT><n:MEAN_MOTION_DDOT>0</n:MEAN_MOTION_DDOT>"
        "</n:tleParameters></n:data></n:segment></n:body></n:omm></n:ndm>\n";
    std::vector<TleRecord> sets;
    std::string error;
    ASSERT_TRUE(Parse(ElementFileForm::OmmXml, text, sets, error)) << error;
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, "A & B");
    EXPECT_EQ(sets[0].first_line, 2);
    EXPECT_EQ(sets[0].elements.catalogue_number, 28057);
}

// Every field's check: the message names the field, the value and the reason.
TEST(OmmJson, BadFields) {
    // Each case spoils one field of the sound CBERS 2 message, so the fault found can only be that
    // one. How the value is written matters to the message: 2e9 as a JSON number is held as a
    // double and shown as 2000000000.0, while "-1e10" as text is shown as it was written. The
    // escape character in OBJECT_NAME is shown as \x1B, so the message itself stays printable.
    struct Case {
        const char* key;
        const char* value;  // "" leaves the field out
        const char* message;
    } cases[] = {
        {"NORAD_CAT_ID", "", "f, record 1: NORAD_CAT_ID is missing"},
        {"NORAD_CAT_ID", "1000000000", "f, record 1: NORAD_CAT_ID \"1000000000\" is not a whole number of 0 .. 999999999"},
        {"NORAD_CAT_ID", "-5", "f, record 1: NORAD_CAT_ID \"-5\" is not a whole number of 0 .. 999999999"},
        {"NORAD_CAT_ID", "28057.5", "f, record 1: NORAD_CAT_ID \"28057.5\" is not a whole number of 0 .. 999999999"},
        {"EPOCH", "", "f, record 1: EPOCH is missing"},
        {"EPOCH", "\"2006-06-31T00:00:00\"", "f, record 1: EPOCH \"2006-06-31T00:00:00\" has no such day of the month"},
        {"EPOCH", "\"2006-366T00:00:00\"", "f, record 1: EPOCH \"2006-366T00:00:00\" has no day 366 in 2006"},
        {"EPOCH", "\"2016-12-31T23:59:60.5\"",
         "f, record 1: EPOCH \"2016-12-31T23:59:60.5\" has no such time of day (a leap second is not "
         "taken: element sets count days of 86400 s)"},
        {"EPOCH", "\"1956-01-01T00:00:00\"", "f, record 1: EPOCH \"1956-01-01T00:00:00\" lies outside the years 1957 .. 2099"},
        {"EPOCH", "\"2006-06-26 18:52:04\"",
         "f, record 1: EPOCH \"2006-06-26 18:52:04\" is not a UTC time of the form "
         "YYYY-MM-DDTHH:MM:SS[.fraction] or YYYY-DDDTHH:MM:SS"},
        {"MEAN_MOTION", "25.3", "f, record 1: MEAN_MOTION 25.3 is outside 0 .. 20 revolutions a day (exclusive)"},
        {"MEAN_MOTION", "0", "f, record 1: MEAN_MOTION 0 is outside 0 .. 20 revolutions a day (exclusive)"},
        {"MEAN_MOTION", "\"fast\"", "f, record 1: MEAN_MOTION \"fast\" is not a number"},
        {"MEAN_MOTION", "\"1e999\"", "f, record 1: MEAN_MOTION \"1e999\" is not a number"},
        {"MEAN_MOTION", "true", "f, record 1: MEAN_MOTION \"(boolean)\" is not a number"},
        {"ECCENTRICITY", "1.0", "f, record 1: ECCENTRICITY 1.0 is outside 0 .. 1 (1 excluded)"},
        {"ECCENTRICITY", "-0.1", "f, record 1: ECCENTRICITY -0.1 is outside 0 .. 1 (1 excluded)"},
        {"INCLINATION", "180.5", "f, record 1: INCLINATION 180.5 is outside 0 .. 180 degrees"},
        {"RA_OF_ASC_NODE", "-1", "f, record 1: RA_OF_ASC_NODE -1 is outside 0 .. 360 degrees"},
        {"ARG_OF_PERICENTER", "361", "f, record 1: ARG_OF_PERICENTER 361 is outside 0 .. 360 degrees"},
        {"MEAN_ANOMALY", "", "f, record 1: MEAN_ANOMALY is missing"},
        {"MEAN_MOTION_DOT", "1.5", "f, record 1: MEAN_MOTION_DOT 1.5 is outside -1 .. 1 (exclusive)"},
        {"MEAN_MOTION_DDOT", "2e9", "f, record 1: MEAN_MOTION_DDOT 2000000000.0 is outside -1e9 .. 1e9 (exclusive)"},
        {"BSTAR", "\"-1e10\"", "f, record 1: BSTAR -1e10 is outside -1e9 .. 1e9 (exclusive)"},
        {"BSTAR", "", "f, record 1: BSTAR is missing"},
        {"EPHEMERIS_TYPE", "4",
         "f, record 1: EPHEMERIS_TYPE 4 is not an element set of SGP4/SDP4 (0, 2 or 3): SGP4-XP "
         "elements need their own propagator"},
        {"MEAN_ELEMENT_THEORY", "\"SGP4-XP\"",
         "f, record 1: MEAN_ELEMENT_THEORY \"SGP4-XP\" is not SGP4 or SGP/SGP4: these elements are "
         "not for this propagator"},
        {"REF_FRAME", "\"GCRF\"", "f, record 1: REF_FRAME \"GCRF\" is not TEME: these elements are not for this propagator"},
        {"CENTER_NAME", "\"MOON\"", "f, record 1: CENTER_NAME \"MOON\" is not EARTH: these elements are not for this propagator"},
        {"TIME_SYSTEM", "\"TAI\"", "f, record 1: TIME_SYSTEM \"TAI\" is not UTC: these elements are not for this propagator"},
        {"OBJECT_NAME", "\"BAD\\u001bNAME\"", "f, record 1: OBJECT_NAME \"BAD\\x1BNAME\" holds a character that is not printable ASCII"},
        {"OBJECT_NAME", "\"0123456789012345678901234567890123456789012345678901234567890123456789\"",
         "f, record 1: OBJECT_NAME is longer than 64 characters"},
        {"REV_AT_EPOCH", "-1", "f, record 1: REV_AT_EPOCH \"-1\" is not a whole number of 0 .. 999999999"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that a message left by the case before cannot pass for this
        // one's.
        std::vector<TleRecord> sets;
        std::string error;
        EXPECT_FALSE(Parse(ElementFileForm::OmmJson, CbersJson(c.key, c.value), sets, error)) << c.key;
        // The whole message is compared, so a change of wording in the reader needs the same
        // change here. As an expectation and not an assertion it lets the remaining cases run.
        EXPECT_EQ(error, c.message);
    }
}

TEST(OmmFiles, BadDocuments) {
    // Faults of the text or of a record's shape, beside some of fields. The bare 1e999 is refused
    // by the JSON parser and so costs the whole text, while the quoted "1e999" in BadFields is
    // only a bad field of one record. In XML a bad or repeated field is reported at its own line,
    // a missing one at the line of its segment, as it has none of its own.
    struct Case {
        ElementFileForm form;
        const char* text;
        const char* message;
    } cases[] = {
        {ElementFileForm::OmmJson, "[{\"EPOCH\": }]",
         "f: not valid JSON: parse error at line 1, column 12: syntax error while parsing value - "
         "unexpected '}'; expected '[', '{', or a literal"},
        {ElementFileForm::OmmJson, "[{\"MEAN_MOTION\": 1e999}]",
         "f: not valid JSON: number overflow parsing '1e999'"},
        {ElementFileForm::OmmJson, "[[[[[[[[[[[[1]]]]]]]]]]]]", "f: not an OMM file: JSON nested more than 8 deep"},
        {ElementFileForm::OmmJson, "[1]", "f, record 1: not an object of OMM fields"},
        {ElementFileForm::OmmJson, "[]", "f: no element set in the file"},
        {ElementFileForm::OmmCsv, "NORAD_CAT_ID,EPOCH\n5\n", "f, line 2: 1 fields, the header line has 2"},
        {ElementFileForm::OmmCsv, "NORAD_CAT_ID,EPOCH\n\"5,x\n", "f, line 2: a quoted field does not end"},
        {ElementFileForm::OmmCsv, "NORAD_CAT_ID,EPOCH\n5,2006-01-01T00:00:00\n", "f, line 2: MEAN_MOTION is missing"},
        {ElementFileForm::OmmXml, "<ndm>\n<omm>\n</ndm>", "f, line 3: not well-formed XML: mismatched tag"},
        {ElementFileForm::OmmXml,
         "<?xml version=\"1.0\"?>\n<!DOCTYPE ndm [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>\n<ndm>&b;</ndm>",
         "f, line 2: a document type declaration is not accepted in an OMM file"},
        {ElementFileForm::OmmXml,
         "<ndm><segment><metadata>\n<OBJECT_NAME>A</OBJECT_NAME>\n<OBJECT_NAME>B</OBJECT_NAME></metadata></segment></ndm>",
         "f, line 3: OBJECT_NAME is given twice in one segment"},
        {ElementFileForm::OmmXml, "<ndm><segment><data><meanElements>\n<EPOCH><b/></EPOCH>",
         "f, line 2: element <b> inside the field EPOCH"},
        {ElementFileForm::OmmXml, "<ndm>\n<segment><data><meanElements>\n<MEAN_MOTION>15</MEAN_MOTION>"
                                  "</meanElements></data></segment></ndm>",
         "f, line 2: NORAD_CAT_ID is missing"},
        {ElementFileForm::OmmXml, "<ndm><segment><data><tleParameters>\n<NORAD_CAT_ID>12x</NORAD_CAT_ID>"
                                  "</tleParameters></data></segment></ndm>",
         "f, line 2: NORAD_CAT_ID \"12x\" is not a whole number of 0 .. 999999999"},
        {ElementFileForm::OmmXml, "<ndm/>", "f: no element set in the file"},
    };
    for (const Case& c : cases) {
        std::vector<TleRecord> sets;
        std::string error;
        EXPECT_FALSE(Parse(c.form, c.text, sets, error)) << c.text;
        // Where a text has several faults, this also fixes which is reported: the segment with
        // MEAN_MOTION alone lacks EPOCH too, yet NORAD_CAT_ID is named, and <b> inside EPOCH is
        // named although the document also breaks off unclosed.
        EXPECT_EQ(error, c.message);
    }
}

namespace {

// One record's fields as text, in order; a field set to "" is left out.
using OmmFields = std::vector<std::pair<std::string, std::string>>;

// A sound record under the given catalogue number, with one field changed if key names one. Values
// are plain text without JSON quotes, unlike those of CbersJson; the three writers below add what
// their form needs.
OmmFields Record(long catalogue, const std::string& key = "", const std::string& value = "") {
    OmmFields fields = {{"OBJECT_NAME", "SAT " + std::to_string(catalogue)},
                        {"NORAD_CAT_ID", std::to_string(catalogue)},
                        {"EPOCH", "2006-06-26T18:52:04.079712"},
                        {"MEAN_MOTION", "14.3547808"},
                        {"ECCENTRICITY", "0.0000884"},
                        {"INCLINATION", "98.4283"},
                        {"RA_OF_ASC_NODE", "247.6961"},
                        {"ARG_OF_PERICENTER", "88.1964"},
                        {"MEAN_ANOMALY", "271.9322"},
                        {"BSTAR", "3.594e-05"},
                        {"MEAN_MOTION_DOT", "6e-07"},
                        {"MEAN_MOTION_DDOT", "0"}};
    // An emptied field keeps its place in the list. CsvOf relies on that: the row still has as
    // many values as the header has names, so the fault is a missing field and not a short row.
    for (auto& [k, v] : fields)
        if (k == key) v = value;
    return fields;
}

// Writes all values as JSON strings and escapes nothing, so they must hold no quote or backslash.
std::string JsonOf(const std::vector<OmmFields>& records) {
    std::string t = "[";
    for (const OmmFields& r : records) {
        // A size above 1 means that something follows the opening bracket, so a comma is due
        // before this record.
        t += t.size() > 1 ? ",\n{" : "\n{";
        bool first = true;
        for (const auto& [k, v] : r) {
            if (v.empty()) continue;
            t += std::string(first ? "" : ", ") + "\"" + k + "\": \"" + v + "\"";
            first = false;
        }
        t += "}";
    }
    // The lenient test looks for this last "\n]" to insert an item before it; keep the line break
    // ahead of the bracket.
    return t + "\n]\n";
}

// The header holds the names of the first record; a later record gives a
// value per name ("" for one it leaves out).
std::string CsvOf(const std::vector<OmmFields>& records) {
    // Needs at least one record, as the names come from the first. Values are not quoted, so none
    // may hold a comma, a quote or a line break.
    std::string t;
    for (const auto& [k, v] : records.front()) t += (t.empty() ? "" : ",") + k;
    t += "\n";
    for (const OmmFields& r : records) {
        std::string row;
        // An empty row is the sign that no comma is due yet, so the first value of a record must
        // not be empty.
        for (const auto& [k, v] : r) row += (row.empty() ? "" : ",") + v;
        t += row + "\n";
    }
    return t;
}

// Each field on a line of its own, metadata and elements in one block.
std::string XmlOf(const std::vector<OmmFields>& records) {
    std::string t = "<ndm><omm><body>\n";
    for (const OmmFields& r : records) {
        t += "<segment><data><meanElements>\n";
        for (const auto& [k, v] : r)
            if (!v.empty()) t += "<" + k + ">" + v + "</" + k + ">\n";
        t += "</meanElements></data></segment>\n";
    }
    return t + "</body></omm></ndm>\n";
}

}  // namespace

// A damaged record (a field that is no number, one out of range, one
// missing, a record of the wrong shape) is left out of a lenient reading
// with the message the strict one stops at; the sound ones are read, in
// each of the three forms.
TEST(OmmLenient, EachFormLeavesOutTheDamagedRecords) {
    // Sound records stand first and last, so the reading must go on past several damaged ones to
    // reach the second.
    const std::vector<OmmFields> records = {
        Record(28057), Record(11, "MEAN_MOTION", "x"), Record(12, "ECCENTRICITY", "1.5"),
        Record(13, "EPOCH", ""), Record(14)};
    std::vector<OmmFields> short_row = records;
    short_row.insert(short_row.begin() + 4, OmmFields{{"OBJECT_NAME", "A"}, {"NORAD_CAT_ID", "15"}});
    std::vector<OmmFields> twice = records;
    twice[4].push_back({"INCLINATION", "10"});  // given twice: the last record is damaged too
    // With catalogue number 14 now damaged, this one takes its place as the sound record at the
    // end.
    twice.push_back(Record(16));
    std::string json = JsonOf(records);
    // After five records this item is the sixth, hence "record 6" in the expected message.
    json.insert(json.rfind("\n]"), ",\n5");  // an item that is no object
    // In left_out, -1 stands where no catalogue number was read: the item 5 has none, and the
    // short row's 15 is not taken because the row does not fit the header. The XML segment with a
    // field given twice still reports 14.
    struct Case {
        ElementFileForm form;
        std::string text;
        std::vector<long> read;
        std::vector<std::pair<long, std::string>> left_out;  // catalogue number, message
        std::string strict;  // where the strict reading stops: a fault of shape first
    } cases[] = {
        {ElementFileForm::OmmJson, json, {28057, 14},
         {{11, "f, record 2: MEAN_MOTION \"x\" is not a number"},
          {12, "f, record 3: ECCENTRICITY 1.5 is outside 0 .. 1 (1 excluded)"},
          {13, "f, record 4: EPOCH is missing"},
          {-1, "f, record 6: not an object of OMM fields"}},
         "f, record 6: not an object of OMM fields"},
        {ElementFileForm::OmmCsv, CsvOf(short_row), {28057, 14},
         {{11, "f, line 3: MEAN_MOTION \"x\" is not a number"},
          {12, "f, line 4: ECCENTRICITY 1.5 is outside 0 .. 1 (1 excluded)"},
          {13, "f, line 5: EPOCH is missing"},
          {-1, "f, line 6: 2 fields, the header line has 12"}},
         "f, line 6: 2 fields, the header line has 12"},
        {ElementFileForm::OmmXml, XmlOf(twice), {28057, 16},
         {{11, "f, line 20: MEAN_MOTION \"x\" is not a number"},
          {12, "f, line 35: ECCENTRICITY 1.5 is outside 0 .. 1 (1 excluded)"},
          {13, "f, line 44: EPOCH is missing"},
          {14, "f, line 70: INCLINATION is given twice in one segment"}},
         "f, line 70: INCLINATION is given twice in one segment"},
    };
    for (const Case& c : cases) {
        std::vector<TleRecord> sets;
        std::vector<TleSkipped> skipped;
        std::string error;
        ASSERT_TRUE(ParseOmmTextLenient({"f", c.text, c.form}, sets, skipped, error)) << error << "\n"
                                                                                      << c.text;
        std::vector<long> read;
        for (const TleRecord& r : sets) read.push_back(r.elements.catalogue_number);
        EXPECT_EQ(read, c.read) << c.text;
        // Both lists are indexed together below, so their sizes must agree first. The order is
        // checked as well: entries come in the order of the records in the text.
        ASSERT_EQ(skipped.size(), c.left_out.size()) << c.text;
        for (size_t k = 0; k < skipped.size(); ++k) {
            EXPECT_EQ(skipped[k].message, c.left_out[k].second);
            EXPECT_EQ(skipped[k].catalogue, c.left_out[k].first) << skipped[k].message;
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(skipped[k].left_out, "this set is left out");
        }
        // The strict reading of the same text must fail although the lenient one has just
        // succeeded. Only the error is looked at, since sets means nothing after a failure.
        EXPECT_FALSE(Parse(c.form, c.text, sets, error));
        // The strict reading stops at a record of the wrong shape before it
        // converts any record; without one, at the first damaged field.
        EXPECT_EQ(error, c.strict);
    }
    const std::vector<OmmFields> field_faults = {Record(28057), Record(11, "MEAN_MOTION", "x"),
                                                 Record(12, "ECCENTRICITY", "1.5")};
    std::vector<TleRecord> sets;
    std::string error;
    EXPECT_FALSE(Parse(ElementFileForm::OmmCsv, CsvOf(field_faults), sets, error));
    EXPECT_EQ(error, "f, line 3: MEAN_MOTION \"x\" is not a number");
}

// With no sound record the lenient reading fails with the first record's
// message; text that cannot be read in its form fails as the strict
// reading does.
TEST(OmmLenient, NothingSoundOrNoTextOfTheForm) {
    std::vector<TleRecord> sets;
    std::vector<TleSkipped> skipped;
    std::string error;
    EXPECT_FALSE(ParseOmmTextLenient(
        {"f", JsonOf({Record(11, "BSTAR", "2e9"), Record(12, "EPOCH", "")}), ElementFileForm::OmmJson}, sets,
        skipped, error));
    // The first record's fault, not the last one's. The value appears as 2e9 because JsonOf writes
    // it as text; a JSON number would show as 2000000000.0.
    EXPECT_EQ(error, "f, record 1: BSTAR 2e9 is outside -1e9 .. 1e9 (exclusive)");
    // The notes are filled in even though the call fails, so a caller can still list what was
    // wrong with each record.
    EXPECT_EQ(skipped.size(), 2u);
    // Without a record there is no first fault to give, so the fixed message stands in for it.
    EXPECT_FALSE(ParseOmmTextLenient({"f", "[]", ElementFileForm::OmmJson}, sets, skipped, error));
    EXPECT_EQ(error, "f: no element set in the file");
    EXPECT_FALSE(
        ParseOmmTextLenient({"f", "[{\"EPOCH\": 1},", ElementFileForm::OmmJson}, sets, skipped, error));
    // rfind with position 0 can match only at the start, so this tests the prefix alone. The rest
    // of the message comes from the JSON parser and is left open here.
    EXPECT_EQ(error.rfind("f: not valid JSON: ", 0), 0u) << error;
    EXPECT_FALSE(
        ParseOmmTextLenient({"f", "<ndm>\n<omm>\n</ndm>", ElementFileForm::OmmXml}, sets, skipped, error));
    // The same message as the strict reading gives for this text in BadDocuments: the lenient
    // reading leaves out records, but does not mend a document that is not well-formed.
    EXPECT_EQ(error, "f, line 3: not well-formed XML: mismatched tag");
}
