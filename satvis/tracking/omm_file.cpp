// Orbit mean-element message reader: the three forms are brought to one
// list of named text fields per satellite, then every satellite is checked
// and converted as the two-line reader does it.
#include "tracking/omm_file.h"

#include "base/input_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

#include <expat.h>
#include <nlohmann/json.hpp>

namespace {

// Turns orbit mean-element messages in JSON, CSV or XML into the TleRecord sets that the two-line
// reader also yields. ElementFileFormOf picks the form from the first characters; the reader for
// that form fills a list of OmmRecord, text fields by name, and Converter checks each one and
// changes its units. Strict entry points stop at the first fault. Lenient ones carry a record's
// fault in OmmRecord::fault or take it from Converter, and list that record as skipped. A text
// that cannot be read in its form as a whole fails both ways. Both file readers look at a prefix
// first and hand two-line files to their own reader.
constexpr double MINUTES_PER_DAY = 1440.0;
constexpr double DEG = M_PI / 180.0;
// Nine digits, the most ParseCount takes, and below 2147483647, so the cast to a 32-bit catalogue
// number in Convert cannot overflow.
constexpr long HIGHEST_CATALOGUE_NUMBER = 999999999;
constexpr size_t LONGEST_NAME = 64;
constexpr size_t LONGEST_DESIGNATOR = 16;
// Passed to the parser callback in JsonRecords, which ends the parse at the first event nested
// deeper than this.
constexpr int JSON_DEPTH_LIMIT = 8;
constexpr size_t FORM_PREFIX_BYTES = 65536;  // enough for a CSV header line

// One field of a message: its text and where it stands.
struct Field {
    std::string text;
    int line;  // 0 where the form has no lines (JSON)
};

// The fields of one satellite.
struct OmmRecord {
    int line;    // CSV, XML: the line it starts on; JSON: 0
    int number;  // 1, 2, ... in the file
    // Keyed by the field's name in the file: the JSON key, the trimmed CSV heading or the XML
    // element name without its prefix. Names that Converter does not ask for stay here unread, so
    // extra fields do no harm.
    std::map<std::string, Field> fields;
    // A fault of the record's shape (not an object, a field given twice, a
    // row of the wrong length), found where the reading leaves a damaged
    // record out rather than stopping: the message, "" when none.
    std::string fault = {};
};

// Takes off a UTF-8 byte order mark, which would otherwise become part of the first CSV heading or
// stand before the first character that decides the form. Text shorter than three bytes compares
// unequal and comes back as it is.
std::string StripBom(const std::string& text) {
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
}

// Where a record's messages point to.
std::string Place(const std::string& file, const OmmRecord& r, const Field* field) {
    // The field's own line is the most exact place. Without one the record's starting line is
    // used, and JSON, which has 0 for both, falls through to the record number, as in "file,
    // record 3".
    const int line = field && field->line > 0 ? field->line : r.line;
    if (line > 0) return file + ", line " + std::to_string(line);
    return file + ", record " + std::to_string(r.number);
}

// A decimal number: an optional sign, digits with at most one point, an
// optional exponent; nothing else.
bool ParseNumber(const std::string& raw, double& value) {
    const std::string t = TrimmedText(raw);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int digits = 0, points = 0;
    for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.'); ++i) {
        if (t[i] == '.')
            ++points;
        else
            ++digits;
    }
    if (digits == 0 || points > 1) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        int exponent_digits = 0;
        for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ++exponent_digits;
        if (exponent_digits == 0 || exponent_digits > 4) return false;
    }
    if (i != t.size()) return false;
    errno = 0;
    value = std::strtod(t.c_str(), nullptr);
    // A well-shaped number can still be beyond a double: "1e999" gives infinity and ERANGE, and is
    // refused here. errno is cleared before the call because strtod sets it on failure but does
    // not reset it on success.
    return std::isfinite(value) && errno != ERANGE;
}

// Digits only, at most nine of them.
bool ParseCount(const std::string& raw, long& value) {
    const std::string t = TrimmedText(raw);
    if (t.empty() || t.size() > 9) return false;
    for (char ch : t)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    value = std::strtol(t.c_str(), nullptr, 10);
    return true;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1950-01-01 00:00 to year-01-01 00:00.
long DaysFrom1950(int year) {
    long days = 0;
    for (int y = 1950; y < year; ++y) days += IsLeap(y) ? 366 : 365;
    return days;
}

// Reads the digits of t at i (exactly count of them) into value.
bool Digits(const std::string& t, size_t& i, int count, int& value) {
    value = 0;
    for (int k = 0; k < count; ++k, ++i) {
        if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        value = value * 10 + (t[i] - '0');
    }
    return true;
}

// The epoch: YYYY-MM-DDTHH:MM:SS[.f] or YYYY-DDDTHH:MM:SS[.f], optional Z.
// year, day of the year (1 = 1 January) and seconds of that day.
bool ParseEpoch(const std::string& raw, int& year, int& day_of_year, double& seconds,
                std::string& reason) {
    const std::string t = TrimmedText(raw);
    reason = "is not a UTC time of the form YYYY-MM-DDTHH:MM:SS[.fraction] or YYYY-DDDTHH:MM:SS";
    size_t i = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(t, i, 4, year) || i >= t.size() || t[i++] != '-') return false;
    const size_t dash = t.find('-', i);
    const size_t tee = t.find('T', i);
    // After the year, a calendar date has another dash before the T and an ordinal date has none.
    // In "2024-02-14T00:00:00" the dash at 7 comes before the T at 10; in "2024-045T00:00:00"
    // there is no second dash, so three digits of day are read.
    const bool ordinal = tee != std::string::npos && (dash == std::string::npos || dash > tee);
    if (ordinal) {
        if (!Digits(t, i, 3, day_of_year)) return false;
    } else {
        if (!Digits(t, i, 2, month) || i >= t.size() || t[i++] != '-' || !Digits(t, i, 2, day))
            return false;
    }
    if (i >= t.size() || t[i++] != 'T' || !Digits(t, i, 2, hour) || i >= t.size() || t[i++] != ':' ||
        !Digits(t, i, 2, minute) || i >= t.size() || t[i++] != ':' || !Digits(t, i, 2, second))
        return false;
    double fraction = 0.0;
    if (i < t.size() && t[i] == '.') {
        const size_t start = i;
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        // A point has to be followed by at least one digit: "12:00:00." is refused.
        if (i == start + 1) return false;
        // The substring starts at the point, and strtod stops at a closing Z, so ".25Z" gives
        // 0.25.
        fraction = std::strtod(t.substr(start).c_str(), nullptr);
    }
    if (i < t.size() && t[i] == 'Z') ++i;
    // Whatever is left after the optional Z, such as an offset "+02:00", makes the epoch
    // unreadable instead of being dropped.
    if (i != t.size()) return false;
    if (year < 1957 || year > 2099) {
        reason = "lies outside the years 1957 .. 2099";
        return false;
    }
    static const int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year_days = IsLeap(year) ? 366 : 365;
    if (ordinal) {
        if (day_of_year < 1 || day_of_year > year_days) {
            reason = "has no day " + std::to_string(day_of_year) + " in " + std::to_string(year);
            return false;
        }
    } else {
        if (month < 1 || month > 12) {
            reason = "has no month " + std::to_string(month);
            return false;
        }
        // The month is known to be 1 .. 12 here, which the table lookup relies on. The leap day is
        // added for February alone.
        const int length = month_days[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
        if (day < 1 || day > length) {
            reason = "has no such day of the month";
            return false;
        }
        day_of_year = day;
        // Adds the lengths of the months before this one: 5 March 2024 is 5 + 31 + 29 = day 65.
        for (int m = 1; m < month; ++m) day_of_year += month_days[m - 1] + (m == 2 && IsLeap(year) ? 1 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59) {
        reason = "has no such time of day (a leap second is not taken: element sets count days of 86400 s)";
        return false;
    }
    // Counted from midnight: 12:30:15.25 gives 43200 + 1800 + 15.25 = 45015.25. With the checks
    // above it stays below 86400, so the epoch cannot spill into the next day.
    seconds = hour * 3600.0 + minute * 60.0 + second + fraction;
    return true;
}

// Checks one record and turns it into an element set.
class Converter {
public:
    // Keeps references, not copies, so the file name, the record and the error string have to
    // outlive the converter. The callers use it within a single expression.
    Converter(const std::string& file, const OmmRecord& record, std::string& error)
        : file_(file), record_(record), error_(error) {}

    // Checks go in a fixed order and the first that fails writes the one message. The output
    // record is not touched until every check has passed, so a false result leaves it as it was.
    bool Convert(TleRecord& rec) {
        long catalogue = 0;
        if (!Count("NORAD_CAT_ID", true, 0, HIGHEST_CATALOGUE_NUMBER, catalogue)) return false;
        std::string name, designator;
        if (!Text("OBJECT_NAME", LONGEST_NAME, name) || !Text("OBJECT_ID", LONGEST_DESIGNATOR, designator))
            return false;
        // These four fields say what the elements mean. An absent one passes; one that is present
        // has to match exactly, case included, since elements for another centre, frame, time
        // scale or theory would give wrong positions without any error.
        if (!Matches("CENTER_NAME", {"EARTH"}) || !Matches("REF_FRAME", {"TEME"}) ||
            !Matches("TIME_SYSTEM", {"UTC"}) || !Matches("MEAN_ELEMENT_THEORY", {"SGP4", "SGP/SGP4"}))
            return false;
        long ephemeris_type = 0, ignored = 0;
        if (!Count("EPHEMERIS_TYPE", false, 0, 9, ephemeris_type)) return false;
        // Types 0, 2 and 3 go on to the same conversion. Type 4 is refused like the rest, with a
        // further hint in the message.
        if (Has("EPHEMERIS_TYPE") && ephemeris_type != 0 && ephemeris_type != 2 && ephemeris_type != 3)
            return Fail("EPHEMERIS_TYPE", "EPHEMERIS_TYPE " + std::to_string(ephemeris_type) +
                                              " is not an element set of SGP4/SDP4 (0, 2 or 3)" +
                                              (ephemeris_type == 4 ? ": SGP4-XP elements need their own propagator" : ""));
        // Both counts are checked for their form when present, but their values are not carried
        // into the set.
        if (!Count("ELEMENT_SET_NO", false, 0, HIGHEST_CATALOGUE_NUMBER, ignored) ||
            !Count("REV_AT_EPOCH", false, 0, HIGHEST_CATALOGUE_NUMBER, ignored))
            return false;

        const Field* epoch = Find("EPOCH");
        if (!epoch) return Missing("EPOCH");
        int year = 0, day_of_year = 0;
        double seconds = 0.0;
        std::string reason;
        if (!ParseEpoch(epoch->text, year, day_of_year, seconds, reason))
            return Fail("EPOCH", "EPOCH \"" + TrimmedText(epoch->text) + "\" " + reason);

        double motion = 0.0, eccentricity = 0.0, angle[4] = {0.0, 0.0, 0.0, 0.0};
        double ndot = 0.0, nddot = 0.0, bstar = 0.0;
        // The order fixes the meaning of each index: angle[0] is the inclination, for which the
        // loop allows 180 degrees instead of 360, and angle[1] to angle[3] are assigned by index
        // to node, perigee and mean anomaly below.
        const char* angle_names[4] = {"INCLINATION", "RA_OF_ASC_NODE", "ARG_OF_PERICENTER", "MEAN_ANOMALY"};
        if (!Number("MEAN_MOTION", motion)) return false;
        if (!(motion > 0.0 && motion < 20.0))
            return Fail("MEAN_MOTION", "MEAN_MOTION " + Shown("MEAN_MOTION") +
                                           " is outside 0 .. 20 revolutions a day (exclusive)");
        if (!Number("ECCENTRICITY", eccentricity)) return false;
        if (!(eccentricity >= 0.0 && eccentricity < 1.0))
            return Fail("ECCENTRICITY", "ECCENTRICITY " + Shown("ECCENTRICITY") + " is outside 0 .. 1 (1 excluded)");
        for (int k = 0; k < 4; ++k) {
            if (!Number(angle_names[k], angle[k])) return false;
            const double top = k == 0 ? 180.0 : 360.0;
            if (!(angle[k] >= 0.0 && angle[k] <= top))
                return Fail(angle_names[k], std::string(angle_names[k]) + " " + Shown(angle_names[k]) +
                                                " is outside 0 .. " + (k == 0 ? "180" : "360") + " degrees");
        }
        // The ranges the two-line set can hold: the first derivative in
        // " .12345678", the second and B* in the packed " 12345-9".
        if (!Number("MEAN_MOTION_DOT", ndot)) return false;
        if (!(std::fabs(ndot) < 1.0))
            return Fail("MEAN_MOTION_DOT", "MEAN_MOTION_DOT " + Shown("MEAN_MOTION_DOT") + " is outside -1 .. 1 (exclusive)");
        for (const char* packed : {"MEAN_MOTION_DDOT", "BSTAR"}) {
            // The first letter tells the two names apart, so another name beginning with B could
            // not be added to this list without changing the choice.
            double& value = packed[0] == 'B' ? bstar : nddot;
            if (!Number(packed, value)) return false;
            if (!(std::fabs(value) < 1.0e9))
                return Fail(packed, std::string(packed) + " " + Shown(packed) + " is outside -1e9 .. 1e9 (exclusive)");
        }

        rec.name = name;
        rec.designator = Designator(designator);
        // JSON records have no line, so their place in the file stands in for it.
        rec.first_line = record_.line > 0 ? record_.line : record_.number;
        rec.epoch_year = year;
        // Day of the year with its fraction, counted from 1: noon on day 177 is 177 + 43200 /
        // 86400 = 177.5.
        rec.epoch_day = day_of_year + seconds / 86400.0;
        // 2433281.5 is the midnight before 1950-01-01, one day early because the day of the year
        // starts at 1. For 2000-01-01 the sum is 2433281.5 + 18262 + 1 = 2451544.5.
        rec.epoch_jd_day = 2433281.5 + static_cast<double>(DaysFrom1950(year)) + day_of_year;
        // Held apart from the whole day because a double near 2.4 million resolves about 4.7e-10
        // day, some 40 microseconds; the fraction alone is far finer.
        rec.epoch_jd_fraction = seconds / 86400.0;
        rec.revolutions_per_day = motion;
        Sgp4Elements& e = rec.elements;
        e = Sgp4Elements{};
        e.catalogue_number = static_cast<std::int32_t>(catalogue);
        // As for a two-line set: one Julian date counted from 1950.
        e.epoch_days = (rec.epoch_jd_day + rec.epoch_jd_fraction) - 2433281.5;
        // Radians a minute for one revolution a day, so 15 revolutions a day become about 0.0654
        // rad/min.
        const double per_minute = 2.0 * M_PI / MINUTES_PER_DAY;
        e.mean_motion = motion * per_minute;
        // The derivatives are per day squared and per day cubed. One factor of 1440 is already in
        // per_minute, so the first needs one more and the second needs two more.
        e.ndot = ndot * per_minute / MINUTES_PER_DAY;
        e.nddot = nddot * per_minute / (MINUTES_PER_DAY * MINUTES_PER_DAY);
        e.bstar = bstar;
        e.inclination = angle[0] * DEG;
        e.node = angle[1] * DEG;
        e.eccentricity = eccentricity;
        e.perigee = angle[2] * DEG;
        e.mean_anomaly = angle[3] * DEG;
        return true;
    }

private:
    // A blank field counts as absent, which suits CSV, where a column without a value still has a
    // cell. Required fields then report as missing, and optional ones pass. The pointer leads into
    // the record's map.
    const Field* Find(const char* name) const {
        const auto it = record_.fields.find(name);
        if (it == record_.fields.end() || TrimmedText(it->second.text).empty()) return nullptr;
        return &it->second;
    }
    bool Has(const char* name) const { return Find(name) != nullptr; }
    std::string Shown(const char* name) const {
        const Field* f = Find(name);
        return f ? TrimmedText(f->text) : "";
    }
    // Returns false so that a check can report and leave in one statement. The message points to
    // the field's line if the field is there, otherwise to the record.
    bool Fail(const char* name, const std::string& text) {
        error_ = Place(file_, record_, Find(name)) + ": " + PrintableText(text);
        return false;
    }
    bool Missing(const char* name) {
        error_ = Place(file_, record_, nullptr) + ": " + name + " is missing";
        return false;
    }
    bool Number(const char* name, double& value) {
        const Field* f = Find(name);
        if (!f) return Missing(name);
        if (!ParseNumber(f->text, value))
            return Fail(name, std::string(name) + " \"" + TrimmedText(f->text) + "\" is not a number");
        return true;
    }
    // An absent optional field returns true and leaves value alone, so the caller has to set a
    // default first.
    bool Count(const char* name, bool required, long low, long high, long& value) {
        const Field* f = Find(name);
        if (!f) return required ? Missing(name) : true;
        if (!ParseCount(f->text, value) || value < low || value > high)
            return Fail(name, std::string(name) + " \"" + TrimmedText(f->text) + "\" is not a whole number of " +
                                  std::to_string(low) + " .. " + std::to_string(high));
        return true;
    }
    // Printable ASCII text of at most longest bytes ("" when absent): it
    // goes into text tables and JSON as it stands.
    bool Text(const char* name, size_t longest, std::string& value) {
        const Field* f = Find(name);
        value = f ? TrimmedText(f->text) : "";
        if (value.size() > longest)
            return Fail(name, std::string(name) + " is longer than " + std::to_string(longest) + " characters");
        for (unsigned char ch : value)
            if (ch < 0x20 || ch >= 0x7f)
                return Fail(name, std::string(name) + " \"" + value +
                                      "\" holds a character that is not printable ASCII");
        return true;
    }
    // Compares with each accepted value in turn and gathers them on the way, so that a mismatch
    // can list them, as in "is not SGP4 or SGP/SGP4".
    bool Matches(const char* name, std::initializer_list<const char*> accepted) {
        const Field* f = Find(name);
        if (!f) return true;
        const std::string value = TrimmedText(f->text);
        std::string list;
        for (const char* a : accepted) {
            if (value == a) return true;
            list += std::string(list.empty() ? "" : " or ") + a;
        }
        return Fail(name, std::string(name) + " \"" + value + "\" is not " + list +
                              ": these elements are not for this propagator");
    }
    // "1998-067A" as a two-line set writes it: "98067A".
    static std::string Designator(const std::string& id) {
        if (id.size() >= 9 && id[4] == '-' && std::isdigit(static_cast<unsigned char>(id[0])))
            return id.substr(2, 2) + id.substr(5);
        return id;
    }

    const std::string& file_;
    const OmmRecord& record_;
    std::string& error_;
};

// ---------------------------------------------------------------- JSON

bool JsonRecords(const std::string& file, const std::string& text, bool lenient,
                 std::vector<OmmRecord>& records, std::string& error) {
    using Json = nlohmann::json;
    Json document;
    try {
        // The callback runs during the parse, so too deep a nesting ends it there, before the
        // whole document is built. The exception thrown passes out of parse and is caught apart
        // from the library's own errors.
        document = Json::parse(StripBom(text), [](int depth, Json::parse_event_t, Json&) {
            if (depth > JSON_DEPTH_LIMIT) throw std::length_error("nested too deeply");
            return true;
        });
    } catch (const Json::exception& e) {  // a syntax error, or a number out of range
        std::string what = e.what();
        // The library starts its messages with a bracketed tag such as
        // "[json.exception.parse_error.101] "; the text after it is what the user needs.
        const size_t bracket = what.find("] ");
        if (what.compare(0, 1, "[") == 0 && bracket != std::string::npos) what = what.substr(bracket + 2);
        error = file + ": not valid JSON: " + PrintableText(what);
        return false;
    } catch (const std::length_error&) {
        error = file + ": not an OMM file: JSON nested more than " + std::to_string(JSON_DEPTH_LIMIT) + " deep";
        return false;
    }
    // One bare object is treated as a list of one, so the loop below serves both shapes.
    if (document.is_object()) document = Json::array({document});
    if (!document.is_array()) {
        error = file + ": not an OMM file: the JSON is neither an array of objects nor an object";
        return false;
    }
    int number = 0;
    for (const Json& item : document) {
        ++number;
        if (!item.is_object()) {
            const std::string fault = file + ", record " + std::to_string(number) + ": not an object of OMM fields";
            if (!lenient) {
                error = fault;
                return false;
            }
            // The record is kept, without fields, so that the lenient caller can list it; its
            // number is used up, and the records after it keep their true positions.
            records.push_back(OmmRecord{0, number, {}, fault});
            continue;
        }
        OmmRecord r{0, number, {}};
        for (const auto& [key, value] : item.items()) {
            // A null is left out of the map and so counts as an absent field.
            if (value.is_null()) continue;
            if (value.is_string())
                r.fields[key] = Field{value.get<std::string>(), 0};
            else if (value.is_number())
                r.fields[key] = Field{value.dump(), 0};
            else
                r.fields[key] = Field{"(" + std::string(value.type_name()) + ")", 0};
        }
        records.push_back(std::move(r));
    }
    return true;
}

// ----------------------------------------------------------------- CSV

// The rows of RFC 4180 text, each with the line it starts on.
bool CsvRows(const std::string& file, const std::string& text,
             std::vector<std::pair<int, std::vector<std::string>>>& rows, std::string& error) {
    int line = 1, row_line = 1;
    std::vector<std::string> row;
    std::string field;
    // field_started says that the current field has content, row_started that the row has a field
    // or a comma. The second makes "a," give two fields, the last one empty, and makes a row
    // holding just "" count as a row.
    bool quoted = false, field_started = false, row_started = false;
    auto end_field = [&]() {
        row.push_back(field);
        field.clear();
        field_started = false;
    };
    auto end_row = [&]() {
        if (row_started || field_started || !TrimmedText(field).empty()) {
            end_field();
            rows.emplace_back(row_line, row);
        }
        field.clear();
        row.clear();
        row_started = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"') {
                // Two quotes in a row inside a quoted field stand for one; the second is skipped.
                // A single one closes the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line ends inside quotes belong to the field but still count, so that later rows
                // report their true line.
                if (ch == '\n') ++line;
                field += ch;
            }
            continue;
        }
        if (!row_started && !field_started) row_line = line;
        // A quote opens a quoted field if nothing but blanks came before it, and those blanks are
        // dropped. Further into a field it is an ordinary character.
        if (ch == '"' && TrimmedText(field).empty()) {
            field.clear();
            quoted = field_started = row_started = true;
        } else if (ch == ',') {
            end_field();
            row_started = true;
        } else if (ch == '\n') {
            end_row();
            ++line;
        } else if (ch == '\r') {
            // Dropped outside quotes, so CRLF and LF files give the same rows.
            continue;
        } else {
            field += ch;
            if (!std::isspace(static_cast<unsigned char>(ch))) field_started = row_started = true;
        }
    }
    if (quoted) {
        error = file + ", line " + std::to_string(row_line) + ": a quoted field does not end";
        return false;
    }
    // The last row may have no line end, so it is closed here; after a final line end there is
    // nothing left and no row is added.
    end_row();
    return true;
}

bool CsvRecords(const std::string& file, const std::string& text, bool lenient,
                std::vector<OmmRecord>& records, std::string& error) {
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    if (!CsvRows(file, StripBom(text), rows, error)) return false;
    // No rows is not an error at this point: the caller finds no sets and says so, as it does for
    // a header line without data.
    if (rows.empty()) return true;
    std::vector<std::string> names;
    for (const std::string& n : rows[0].second) names.push_back(TrimmedText(n));
    int number = 0;
    for (size_t k = 1; k < rows.size(); ++k) {
        const auto& [line, cells] = rows[k];
        // Cells are matched to names by position, so with a different count there is no telling
        // which cell belongs to which name; the whole row is at fault.
        if (cells.size() != names.size()) {
            const std::string fault = file + ", line " + std::to_string(line) + ": " +
                                      std::to_string(cells.size()) + " fields, the header line has " +
                                      std::to_string(names.size());
            if (!lenient) {
                error = fault;
                return false;
            }
            records.push_back(OmmRecord{line, ++number, {}, fault});
            continue;
        }
        OmmRecord r{line, ++number, {}};
        // Each field gets the line its row starts on, even if a quoted cell before it spans
        // several lines.
        for (size_t c = 0; c < cells.size(); ++c) r.fields[names[c]] = Field{cells[c], line};
        records.push_back(std::move(r));
    }
    return true;
}

// ----------------------------------------------------------------- XML

struct XmlState {
    // Shared by the expat callbacks through the user-data pointer. It points to the caller's file
    // name and record list and lives on the stack of XmlRecords, so it is valid just for the
    // length of that call.
    XML_Parser parser;
    const std::string* file;
    std::vector<std::string> path;  // local names of the open elements
    std::vector<OmmRecord>* records;
    bool lenient = false;  // a fault of a segment's shape leaves the segment out
    bool in_segment = false;
    bool in_field = false;
    std::string field_name, field_text;
    int field_line = 0;
    std::string error;
};

// Drops a namespace prefix, so that "ndm:segment" and "segment" are handled alike.
std::string LocalName(const XML_Char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

void XmlStop(XmlState& s, const std::string& message) {
    // The first message is kept, because expat may still make a callback or two after it has been
    // told to stop. The stop cannot be resumed and makes XML_Parse return an error, upon which
    // XmlRecords uses this message.
    if (s.error.empty())
        s.error = *s.file + ", line " + std::to_string(XML_GetCurrentLineNumber(s.parser)) + ": " + message;
    XML_StopParser(s.parser, XML_FALSE);
}

// A fault inside a segment: the reading stops, or (lenient) the segment is
// marked and left out.
void XmlSegmentFault(XmlState& s, const std::string& message) {
    if (!s.lenient) {
        XmlStop(s, message);
        return;
    }
    // Works on the last record, so it may be called only after a segment has opened; both callers
    // have a field open or just closed, which implies that. The first fault is kept and the
    // reading goes on.
    std::string& fault = s.records->back().fault;
    if (fault.empty())
        fault = *s.file + ", line " + std::to_string(XML_GetCurrentLineNumber(s.parser)) + ": " + message;
}

void XMLCALL XmlStart(void* data, const XML_Char* name, const XML_Char**) {
    XmlState& s = *static_cast<XmlState*>(data);
    const std::string local = LocalName(name);
    const std::string parent = s.path.empty() ? "" : s.path.back();
    // Pushed before any early return, since XmlEnd pops one name for every element that closes; a
    // path left unpushed would shift the parent of everything after it.
    s.path.push_back(local);
    if (local == "segment") {
        s.in_segment = true;
        const int line = static_cast<int>(XML_GetCurrentLineNumber(s.parser));
        // A segment holds one satellite, so its start adds the record that the fields after it go
        // into.
        s.records->push_back(OmmRecord{line, static_cast<int>(s.records->size()) + 1, {}});
        return;
    }
    if (s.in_field) {
        XmlSegmentFault(s, "element <" + PrintableText(local) + "> inside the field " + s.field_name);
        return;
    }
    // Only direct children of these three elements are fields; others are passed over. COMMENT is
    // left out because it may be repeated, which the check in XmlEnd would take for a field given
    // twice.
    if (s.in_segment && local != "COMMENT" &&
        (parent == "metadata" || parent == "meanElements" || parent == "tleParameters")) {
        s.in_field = true;
        s.field_name = local;
        s.field_text.clear();
        s.field_line = static_cast<int>(XML_GetCurrentLineNumber(s.parser));
    }
}

void XMLCALL XmlEnd(void* data, const XML_Char*) {
    XmlState& s = *static_cast<XmlState*>(data);
    const std::string local = s.path.empty() ? "" : s.path.back();
    if (!s.path.empty()) s.path.pop_back();
    if (local == "segment") s.in_segment = false;
    // The name check keeps the end of a differently named element inside a field, possible in the
    // lenient reading, from closing the field early.
    if (s.in_field && local == s.field_name) {
        s.in_field = false;
        auto& fields = s.records->back().fields;
        // Covers the whole segment, whichever of the three parents the name stood under. In the
        // lenient reading the first value stays, so that SkippedRecord can still name the
        // satellite.
        if (fields.count(s.field_name) != 0) {
            XmlSegmentFault(s, s.field_name + " is given twice in one segment");
            return;
        }
        fields[s.field_name] = Field{s.field_text, s.field_line};
    }
}

void XMLCALL XmlText(void* data, const XML_Char* text, int length) {
    XmlState& s = *static_cast<XmlState*>(data);
    // Expat may hand over the text of one element in several pieces, around an entity or a line
    // end for instance, so it is appended. The piece is not null-terminated, hence the length.
    if (s.in_field) s.field_text.append(text, static_cast<size_t>(length));
}

void XMLCALL XmlDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Stops the whole file in the lenient reading too. The callback comes before the declaration's
    // contents are read, so no entity defined there is ever expanded.
    XmlStop(*static_cast<XmlState*>(data), "a document type declaration is not accepted in an OMM file");
}

bool XmlRecords(const std::string& file, const std::string& text, bool lenient,
                std::vector<OmmRecord>& records, std::string& error) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        error = file + ": cannot set up the XML reader";
        return false;
    }
    XmlState state;
    state.parser = parser;
    state.file = &file;
    state.records = &records;
    state.lenient = lenient;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, XmlStart, XmlEnd);
    XML_SetCharacterDataHandler(parser, XmlText);
    XML_SetStartDoctypeDeclHandler(parser, XmlDoctype);
    bool ok = true;
    // XML_Parse takes the length as an int, and a larger size would be cut by the cast below.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        error = file + ": too large for an OMM file";
        ok = false;
    } else if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
        // A message from a callback says more than expat's own, which for a stopped parse is just
        // that it was aborted. The parser's error and line are read here, before it is freed.
        error = !state.error.empty()
                    ? state.error
                    : file + ", line " + std::to_string(XML_GetCurrentLineNumber(parser)) +
                          ": not well-formed XML: " + XML_ErrorString(XML_GetErrorCode(parser));
        ok = false;
    }
    XML_ParserFree(parser);
    return ok;
}

// The file's text, or only its first prefix bytes (0: all of it).
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error, size_t prefix = 0) {
    return ReadInputText(InputFile{path, "element set file", ELEMENT_FILE_BYTES_AT_MOST, prefix}, text,
                         error);
}

}  // namespace

// Anything not recognised as an OMM form is called Tle, empty text included, which leaves the
// complaint to the two-line reader. It needs just the start of a file, but for CSV that has to
// reach one of the two telling column names.
ElementFileForm ElementFileFormOf(const std::string& raw) {
    const std::string text = StripBom(raw);
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) return ElementFileForm::Tle;
    if (text[i] == '<') return ElementFileForm::OmmXml;
    if (text[i] == '[' || text[i] == '{') {
        size_t j = i + 1;
        while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        // A satellite's name line in a two-line file can also begin with a bracket, so the next
        // character that is not blank decides: "[{" is JSON, "[ABC]" is not.
        if (j < text.size() && (text[j] == '{' || text[j] == '"' || text[j] == ']' || text[j] == '}'))
            return ElementFileForm::OmmJson;
        return ElementFileForm::Tle;
    }
    const size_t end = text.find('\n', i);
    const std::string first = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    std::stringstream names(first);
    for (std::string name; std::getline(names, name, ',');) {
        std::string n = TrimmedText(name);
        if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
        // Either name, quoted or not, marks the line as a CSV header. The match is on a whole
        // column name, so a title line that merely contains the word does not count.
        if (n == "EPOCH" || n == "NORAD_CAT_ID") return ElementFileForm::OmmCsv;
    }
    return ElementFileForm::Tle;
}

namespace {

// The records of the text in its form; false, with the message, when the
// text as a whole cannot be read in that form.
bool OmmRecords(const OmmText& omm, bool lenient, std::vector<OmmRecord>& records, std::string& error) {
    const std::string& file = omm.file;
    const std::string& text = omm.text;
    switch (omm.form) {
        case ElementFileForm::OmmJson: return JsonRecords(file, text, lenient, records, error);
        case ElementFileForm::OmmCsv: return CsvRecords(file, text, lenient, records, error);
        case ElementFileForm::OmmXml: return XmlRecords(file, text, lenient, records, error);
        case ElementFileForm::Tle: break;
    }
    // Reached for the Tle form, which has a reader of its own.
    error = file + ": not an OMM file";
    return false;
}

// What the lenient reading says of a record it leaves out: its catalogue
// number where that field reads, and its name.
TleSkipped SkippedRecord(const OmmRecord& r, const std::string& message) {
    // The catalogue number stays -1 and the name empty unless found below. JSON and CSV records
    // with a fault of shape have no fields; an XML segment keeps those it did read.
    TleSkipped skipped{r.line, message, -1, "", "this set is left out"};
    const auto number = r.fields.find("NORAD_CAT_ID");
    long catalogue = 0;
    if (number != r.fields.end() && ParseCount(number->second.text, catalogue)) skipped.catalogue = catalogue;
    const auto name = r.fields.find("OBJECT_NAME");
    if (name != r.fields.end()) skipped.name = TrimmedText(name->second.text);
    return skipped;
}

}  // namespace

// One faulty record fails the whole text. The vector may then hold the sets converted before it,
// so callers have to go by the result and not by the vector.
bool ParseOmmText(const OmmText& omm, std::vector<TleRecord>& sets, std::string& error) {
    const std::string& file = omm.file;
    sets.clear();
    std::vector<OmmRecord> records;
    // Without leniency a fault of shape already ends the reading here, so the loop need not look
    // at r.fault.
    if (!OmmRecords(omm, false, records, error)) return false;
    for (const OmmRecord& r : records) {
        TleRecord rec;
        if (!Converter(file, r, error).Convert(rec)) return false;
        sets.push_back(rec);
    }
    if (sets.empty()) {
        error = file + ": no element set in the file";
        return false;
    }
    return true;
}

bool ParseOmmTextLenient(const OmmText& omm, std::vector<TleRecord>& sets, std::vector<TleSkipped>& skipped,
                         std::string& error) {
    const std::string& file = omm.file;
    sets.clear();
    skipped.clear();
    std::vector<OmmRecord> records;
    if (!OmmRecords(omm, true, records, error)) return false;
    for (const OmmRecord& r : records) {
        TleRecord rec;
        std::string fault = r.fault;
        // The local string starts as the fault of shape, if there is one, and otherwise receives
        // the converter's message, so either way it holds the reason for leaving the record out. A
        // record with a fault of shape is not converted at all.
        if (fault.empty() && Converter(file, r, fault).Convert(rec)) {
            sets.push_back(rec);
            continue;
        }
        skipped.push_back(SkippedRecord(r, fault));
    }
    if (sets.empty()) {
        // With no set left the reading fails, and the first record's message explains more than a
        // bare count would. If even one set is good, the result is true and the faults are found
        // in skipped alone.
        error = skipped.empty() ? file + ": no element set in the file" : skipped.front().message;
        return false;
    }
    return true;
}

bool ReadElementSetFile(const std::string& path, const TleReadOptions& options,
                        std::vector<TleRecord>& sets, std::string& error) {
    // The form from the first bytes; an element-set file is then read by
    // its own reader, line by line.
    std::string text;
    if (!ReadWholeFile(path, text, error, FORM_PREFIX_BYTES)) return false;
    const ElementFileForm form = ElementFileFormOf(text);
    if (form == ElementFileForm::Tle) return ReadTleFile(path, options, sets, error);
    // The prefix may end in the middle of a record, so the file is read again in full before it is
    // parsed.
    if (!ReadWholeFile(path, text, error)) return false;
    return ParseOmmText(OmmText{path, text, form}, sets, error);
}

bool ReadElementSetFileLenient(const std::string& path, const TleReadOptions& options,
                               std::vector<TleRecord>& sets, std::vector<TleSkipped>& skipped,
                               std::string& error) {
    std::string text;
    if (!ReadWholeFile(path, text, error, FORM_PREFIX_BYTES)) return false;
    const ElementFileForm form = ElementFileFormOf(text);
    // The options apply to two-line files alone; the OMM path below takes none.
    if (form == ElementFileForm::Tle) return ReadTleFileLenient(path, options, sets, skipped, error);
    if (!ReadWholeFile(path, text, error)) return false;
    return ParseOmmTextLenient(OmmText{path, text, form}, sets, skipped, error);
}
