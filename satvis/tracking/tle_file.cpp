// Two-line element set reader: fixed columns, each field checked for its
// form and range before it is converted.
#include "tracking/tle_file.h"

#include "base/input_text.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unordered_map>

namespace {

constexpr int TLE_LINE_LENGTH = 69;
// The layout of the packed fields (second derivative of the mean motion, B*).
const std::string PACKED_FORM = "-12345-6 (sign or blank, five digits, exponent sign and digit)";
constexpr double MINUTES_PER_DAY = 1440.0;
constexpr double DEG = M_PI / 180.0;

struct LineContext {
    const std::string& file;
    int line;
    std::string& error;
};

bool Fail(const LineContext& c, const std::string& text) {
    c.error = c.file + ", line " + std::to_string(c.line) + ": " + PrintableText(text);
    return false;
}

// Columns first..last (1-based, inclusive) of a line.
std::string Columns(const std::string& line, int first, int last) {
    return line.substr(first - 1, last - first + 1);
}

int Checksum(const std::string& line) {
    int sum = 0;
    for (int i = 0; i < TLE_LINE_LENGTH - 1; ++i) {
        const char ch = line[i];
        if (ch >= '0' && ch <= '9') sum += ch - '0';
        if (ch == '-') sum += 1;
    }
    return sum % 10;
}

// A decimal number in a fixed field: optional blanks, optional sign, digits
// with at most one point, optional trailing blanks; nothing else.
bool ParseDecimal(const std::string& field, double& value) {
    const std::string t = TrimmedText(field);
    if (t.empty()) return false;
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    int digits = 0, points = 0;
    for (; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i])))
            ++digits;
        else if (t[i] == '.' && points == 0)
            ++points;
        else
            return false;
    }
    if (digits == 0) return false;
    value = std::strtod(t.c_str(), nullptr);
    return std::isfinite(value);
}

// Digits only (blanks allowed before them): a non-negative integer.
bool ParseUnsigned(const std::string& field, long& value) {
    const std::string t = TrimmedText(field);
    if (t.empty()) return false;
    for (char ch : t)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    value = std::strtol(t.c_str(), nullptr, 10);
    return true;
}

// The packed form " 12345-5" = 0.12345e-5: a sign or blank, five digits
// (blanks may stand for leading zeros), an exponent sign and one digit.
bool ParsePackedExponent(const std::string& field, double& value) {
    const std::string& f = field;
    // An all-blank field stands for zero.
    if (TrimmedText(f).empty()) {
        value = 0.0;
        return true;
    }
    const char sign = f[0];
    if (sign != ' ' && sign != '+' && sign != '-') return false;
    long mantissa = 0;
    for (int i = 1; i <= 5; ++i) {
        const char ch = f[i];
        if (ch != ' ' && !std::isdigit(static_cast<unsigned char>(ch))) return false;
        mantissa = mantissa * 10 + (ch == ' ' ? 0 : ch - '0');
    }
    const char esign = f[6];
    const char edigit = f[7];
    if ((esign != '-' && esign != '+' && esign != ' ') || !std::isdigit(static_cast<unsigned char>(edigit)))
        return false;
    int exponent = edigit - '0';
    if (esign == '-') exponent = -exponent;
    value = (sign == '-' ? -1.0 : 1.0) * (mantissa * 1.0e-5) * std::pow(10.0, exponent);
    return true;
}

// Catalogue number: five digits (leading blanks allowed) or the alpha-5 form
// of numbers from 100000 on (a letter, I and O excluded, then four digits).
bool ParseCatalogue(const std::string& field, long& number) {
    const char first = field[0];
    if (std::isupper(static_cast<unsigned char>(first)) && first != 'I' && first != 'O') {
        long rest = 0;
        if (!ParseUnsigned(field.substr(1), rest) || TrimmedText(field.substr(1)).size() != 4) return false;
        int letter = first - 'A' + 10;
        if (first > 'I') --letter;
        if (first > 'O') --letter;
        number = letter * 10000L + rest;
        return true;
    }
    return ParseUnsigned(field, number);
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1950-01-01 00:00 to year-01-01 00:00.
long DaysFrom1950(int year) {
    long days = 0;
    for (int y = 1950; y < year; ++y) days += IsLeap(y) ? 366 : 365;
    return days;
}

struct FieldColumns {
    const char* name;
    int first, last;
};

}  // namespace

namespace {

// Both lines: the line number in column 1, the length, the blank column 2
// and the checksum; trailing blanks and line ends are cut off first.
bool CheckLines(const std::string& file, int line_number, const TleReadOptions& options,
                std::string (&lines)[2], std::string& error) {
    for (int k = 0; k < 2; ++k) {
        std::string& l = lines[k];
        while (!l.empty() && (l.back() == '\r' || l.back() == '\n' || l.back() == ' ' || l.back() == '\t'))
            l.pop_back();
        LineContext c{file, line_number + k, error};
        if (l.empty() || l[0] != '1' + k)
            return Fail(c, std::string("line number: line ") + char('1' + k) +
                               " of an element set expected here");
        if (static_cast<int>(l.size()) < TLE_LINE_LENGTH)
            return Fail(c, "truncated: " + std::to_string(l.size()) +
                               " characters, an element set line has 69");
        if (l[1] != ' ') return Fail(c, "column 2 must be blank");
        if (options.check_checksums) {
            const char stated = l[TLE_LINE_LENGTH - 1];
            const int sum = Checksum(l);
            if (!std::isdigit(static_cast<unsigned char>(stated)))
                return Fail(c, "checksum: column 69 is not a digit");
            if (stated - '0' != sum)
                return Fail(c, "checksum: the line sums to " + std::to_string(sum) +
                                   ", column 69 says " + stated);
        }
    }
    return true;
}

// The catalogue number, the same on both lines.
bool ParseCatalogues(const std::string& l1, const std::string& l2, const LineContext& c1,
                     const LineContext& c2, long& catalogue) {
    long catalogue1 = 0, catalogue2 = 0;
    if (!ParseCatalogue(Columns(l1, 3, 7), catalogue1))
        return Fail(c1, "catalogue number \"" + Columns(l1, 3, 7) + "\" is not a number");
    if (!ParseCatalogue(Columns(l2, 3, 7), catalogue2))
        return Fail(c2, "catalogue number \"" + Columns(l2, 3, 7) + "\" is not a number");
    if (catalogue1 != catalogue2)
        return Fail(c2, "catalogue number " + std::to_string(catalogue2) + " differs from line 1's " +
                            std::to_string(catalogue1));
    catalogue = catalogue1;
    return true;
}

// The values of line 1 after the catalogue number.
struct Line1Values {
    int year;
    double day;
    double ndot, nddot, bstar;
};
bool ParseLine1(const std::string& l1, const LineContext& c1, Line1Values& v) {
    // Epoch: two-digit year and day of the year with its fraction.
    long yy = 0;
    double& day = v.day;
    day = 0.0;
    if (!ParseUnsigned(Columns(l1, 19, 20), yy) || Columns(l1, 19, 20).find(' ') != std::string::npos)
        return Fail(c1, "epoch year \"" + Columns(l1, 19, 20) + "\" is not two digits");
    const int year = yy < 57 ? 2000 + static_cast<int>(yy) : 1900 + static_cast<int>(yy);
    v.year = year;
    if (!ParseDecimal(Columns(l1, 21, 32), day) || Columns(l1, 21, 32).find('-') != std::string::npos)
        return Fail(c1, "epoch day \"" + TrimmedText(Columns(l1, 21, 32)) + "\" is not a number");
    const double year_days = IsLeap(year) ? 366.0 : 365.0;
    if (!(day >= 1.0 && day < year_days + 1.0))
        return Fail(c1, "epoch day " + TrimmedText(Columns(l1, 21, 32)) + " is outside 1 .. " +
                            std::to_string(static_cast<int>(year_days)) + ".99999999 of " +
                            std::to_string(year));

    v.ndot = v.nddot = v.bstar = 0.0;
    if (!ParseDecimal(Columns(l1, 34, 43), v.ndot))
        return Fail(c1, "first derivative of the mean motion \"" + TrimmedText(Columns(l1, 34, 43)) +
                            "\" is not a number");
    if (!ParsePackedExponent(Columns(l1, 45, 52), v.nddot))
        return Fail(c1, "second derivative of the mean motion \"" + Columns(l1, 45, 52) +
                            "\" is not of the form " + PACKED_FORM);
    if (!ParsePackedExponent(Columns(l1, 54, 61), v.bstar))
        return Fail(c1, "drag term (B*) \"" + Columns(l1, 54, 61) + "\" is not of the form " + PACKED_FORM);
    return true;
}

// The values of line 2 after the catalogue number: angles, eccentricity
// with its point assumed, mean motion.
struct Line2Values {
    double angle[4];  // inclination, node, perigee, mean anomaly, deg
    long ecc_digits;
    double motion;    // revolutions a day
};
bool ParseLine2(const std::string& l2, const LineContext& c2, Line2Values& v) {
    const FieldColumns angles[] = {{"inclination", 9, 16},
                                {"right ascension of the node", 18, 25},
                                {"argument of perigee", 35, 42},
                                {"mean anomaly", 44, 51}};
    double* angle = v.angle;
    for (int k = 0; k < 4; ++k) {
        const FieldColumns& f = angles[k];
        const std::string text = Columns(l2, f.first, f.last);
        if (!ParseDecimal(text, angle[k]))
            return Fail(c2, std::string(f.name) + " \"" + TrimmedText(text) + "\" is not a number");
        const double top = k == 0 ? 180.0 : 360.0;
        if (angle[k] < 0.0 || angle[k] > top)
            return Fail(c2, std::string(f.name) + " " + TrimmedText(text) + " is outside 0 .. " +
                                (k == 0 ? "180" : "360") + " degrees");
    }
    const std::string ecc_text = Columns(l2, 27, 33);
    v.ecc_digits = 0;
    if (!ParseUnsigned(ecc_text, v.ecc_digits) || TrimmedText(ecc_text).size() != ecc_text.size())
        return Fail(c2, "eccentricity \"" + ecc_text + "\" is not seven digits");
    double& motion = v.motion;
    motion = 0.0;
    const std::string motion_text = Columns(l2, 53, 63);
    if (!ParseDecimal(motion_text, motion))
        return Fail(c2, "mean motion \"" + TrimmedText(motion_text) + "\" is not a number");
    if (!(motion > 0.0 && motion < 20.0))
        return Fail(c2, "mean motion " + TrimmedText(motion_text) +
                            " is outside 0 .. 20 revolutions a day (exclusive)");
    long revolutions = 0;
    const std::string revs_text = Columns(l2, 64, 68);
    if (!TrimmedText(revs_text).empty() && !ParseUnsigned(revs_text, revolutions))
        return Fail(c2, "revolution number \"" + revs_text + "\" is not a number");
    return true;
}

}  // namespace

bool ParseTle(const TleLines& given, const TleReadOptions& options, TleRecord& rec, std::string& error) {
    const std::string& file = given.file;
    const int line_number = given.first_line;
    std::string lines[2] = {given.line1, given.line2};
    if (!CheckLines(file, line_number, options, lines, error)) return false;
    const std::string& l1 = lines[0];
    const std::string& l2 = lines[1];
    LineContext c1{file, line_number, error};
    LineContext c2{file, line_number + 1, error};
    long catalogue1 = 0;
    Line1Values v1{};
    Line2Values v2{};
    if (!ParseCatalogues(l1, l2, c1, c2, catalogue1) || !ParseLine1(l1, c1, v1) ||
        !ParseLine2(l2, c2, v2))
        return false;
    const int year = v1.year;
    const double day = v1.day;
    const double motion = v2.motion;
    const double* angle = v2.angle;

    rec.designator = TrimmedText(Columns(l1, 10, 17));
    rec.first_line = line_number;
    rec.epoch_year = year;
    rec.epoch_day = day;
    const double epoch_1950 = static_cast<double>(DaysFrom1950(year));
    // 1950-01-01 00:00 is JD 2433282.5; day 1.0 is Jan 1 00:00.
    rec.epoch_jd_day = 2433281.5 + epoch_1950 + std::floor(day);
    rec.epoch_jd_fraction = day - std::floor(day);
    rec.revolutions_per_day = motion;

    Sgp4Elements& e = rec.elements;
    e.catalogue_number = static_cast<std::int32_t>(catalogue1);
    // The theory's operational code carries the epoch as one Julian date in a
    // double (a resolution of about 40 microseconds) and counts it from 1950
    // afterwards; the deep-space terms of near-parabolic orbits depend on that
    // rounding at the level of millimetres, so the epoch is formed the same way.
    e.epoch_days = (rec.epoch_jd_day + rec.epoch_jd_fraction) - 2433281.5;
    const double per_minute = 2.0 * M_PI / MINUTES_PER_DAY;  // rev/day -> rad/min
    e.mean_motion = motion * per_minute;
    e.ndot = v1.ndot * per_minute / MINUTES_PER_DAY;
    e.nddot = v1.nddot * per_minute / (MINUTES_PER_DAY * MINUTES_PER_DAY);
    e.bstar = v1.bstar;
    e.inclination = angle[0] * DEG;
    e.node = angle[1] * DEG;
    e.eccentricity = v2.ecc_digits * 1.0e-7;
    e.perigee = angle[2] * DEG;
    e.mean_anomaly = angle[3] * DEG;
    return true;
}

namespace {

// The catalogue number a damaged line 1 or 2 names, or -1 when even that
// field does not read.
long DamagedCatalogue(const std::string& line) {
    long number = -1;
    if (line.size() < 7 || !ParseCatalogue(Columns(line, 3, 7), number)) return -1;
    return number;
}

// The walk over the lines of a file. Each fault is passed to fault(); when
// it returns false (the strict reading) the walk stops there. Otherwise the
// damaged set, or the stray line, is left out and the walk goes on with the
// next line that can start a set.
template <typename OnFault>
void WalkSets(const std::string& path, const std::vector<std::string>& lines,
              const TleReadOptions& options, std::vector<TleRecord>& sets, OnFault fault) {
    std::string name;
    int name_line = 0;
    auto report = [&](int line, const std::string& message, long catalogue, const std::string& who,
                      const char* left_out = "this set is left out") {
        return fault(TleSkipped{line, message, catalogue, who, left_out});
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const int number = static_cast<int>(i) + 1;
        if (TrimmedText(l).empty() || l[0] == '#') continue;
        const std::string set_name = name_line == number - 1 ? name : "";
        if (l[0] == '1' && l.size() > 1 && l[1] == ' ') {
            name.clear();
            if (i + 1 >= lines.size()) {
                report(number,
                       path + ", line " + std::to_string(number) +
                           ": truncated element set: line 2 is missing",
                       DamagedCatalogue(l), set_name);
                return;
            }
            const std::string& next = lines[i + 1];
            TleRecord rec;
            std::string error;
            if (!ParseTle(TleLines{path, number, l, next}, options, rec, error)) {
                if (!report(number, error, DamagedCatalogue(l), set_name)) return;
                // A line 2 (of this satellite or another) goes with the damaged
                // set; anything else is read again as the start of what follows.
                if (!next.empty() && next[0] == '2') ++i;
                continue;
            }
            rec.name = set_name;
            sets.push_back(rec);
            ++i;
            continue;
        }
        if (l[0] == '2' && l.size() > 1 && l[1] == ' ') {
            name.clear();
            if (!report(number, path + ", line " + std::to_string(number) + ": line 2 without its line 1",
                        DamagedCatalogue(l), "", "this line is left out"))
                return;
            continue;
        }
        // A name line; the "0 " prefix of some catalogues is dropped.
        if (name_line == number - 1 && !name.empty()) {
            if (!report(number,
                        path + ", line " + std::to_string(number) + ": name line \"" +
                            PrintableText(TrimmedText(lines[i - 1])) + "\" is not followed by line 1",
                        -1, name, "this line is left out"))
                return;
        }
        name = TrimmedText(l.compare(0, 2, "0 ") == 0 ? l.substr(2) : l);
        name_line = number;
        if (name.size() > 24) {
            if (!report(number, path + ", line " + std::to_string(number) +
                                    ": name line is longer than 24 characters",
                        -1, "", "the set after it is read without a name"))
                return;
            name.clear();
        }
    }
    if (!name.empty() && name_line != 0)
        report(name_line,
               path + ", line " + std::to_string(name_line) + ": name line \"" + PrintableText(name) +
                   "\" is not followed by line 1",
               -1, name, "this line is left out");
}

// The lines of the file, each without its line end and trailing blanks.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
    std::string text;
    if (!ReadInputText(InputFile{path, "element set file", ELEMENT_FILE_BYTES_AT_MOST}, text, error))
        return false;
    lines = InputLines(text);
    return true;
}

}  // namespace

bool ReadTleFile(const std::string& path, const TleReadOptions& options,
                 std::vector<TleRecord>& sets, std::string& error) {
    sets.clear();
    std::vector<std::string> lines;
    if (!ReadLines(path, lines, error)) return false;
    bool faulty = false;
    WalkSets(path, lines, options, sets, [&](const TleSkipped& skipped) {
        error = skipped.message;
        faulty = true;
        return false;
    });
    if (faulty) return false;
    if (sets.empty()) {
        error = path + ": no element set in the file";
        return false;
    }
    return true;
}

bool ReadTleFileLenient(const std::string& path, const TleReadOptions& options,
                        std::vector<TleRecord>& sets, std::vector<TleSkipped>& skipped,
                        std::string& error) {
    sets.clear();
    skipped.clear();
    std::vector<std::string> lines;
    if (!ReadLines(path, lines, error)) return false;
    WalkSets(path, lines, options, sets, [&](const TleSkipped& fault) {
        skipped.push_back(fault);
        return true;
    });
    if (sets.empty()) {
        error = skipped.empty() ? path + ": no element set in the file" : skipped.front().message;
        return false;
    }
    return true;
}

bool SelectSatellite(const std::vector<TleRecord>& sets, const std::string& key,
                     const std::string& path, TleRecord& chosen, std::string& error) {
    long number = 0;
    const bool numeric = ParseUnsigned(key, number) && key.size() <= 9;
    const TleRecord* found = nullptr;
    if (numeric) {
        for (const TleRecord& r : sets)
            if (r.elements.catalogue_number == number) {
                found = &r;  // the last set of a satellite is its newest in a file
            }
        if (found) {
            chosen = *found;
            return true;
        }
    }
    auto lower = [](std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (const TleRecord& r : sets) {
            const bool match = pass == 0 ? r.name == key : lower(r.name) == lower(key);
            if (!match || r.name.empty()) continue;
            if (found && found->elements.catalogue_number != r.elements.catalogue_number) {
                error = path + ": the name \"" + key + "\" fits catalogue numbers " +
                        std::to_string(found->elements.catalogue_number) + " and " +
                        std::to_string(r.elements.catalogue_number) + "; give the number";
                return false;
            }
            found = &r;
        }
    }
    if (!found) {
        error = path + ": no satellite with the catalogue number or name \"" + key + "\"";
        return false;
    }
    chosen = *found;
    return true;
}

bool SelectsSeveral(const std::string& key) {
    return key == "all" || key.find(',') != std::string::npos;
}

bool SelectSatellites(const ElementSetFile& file, const std::string& key, std::vector<TleRecord>& chosen,
                      std::string& error) {
    const std::vector<TleRecord>& sets = file.sets;
    const std::string& path = file.path;
    chosen.clear();
    auto taken = [&](long number) {
        for (const TleRecord& r : chosen)
            if (r.elements.catalogue_number == number) return true;
        return false;
    };
    if (key == "all") {
        // Each satellite once, where it first appears, with its last set:
        // one pass finds the last set of each number, the other keeps the order.
        std::unordered_map<long, size_t> last;
        for (size_t k = 0; k < sets.size(); ++k) last[sets[k].elements.catalogue_number] = k;
        for (const TleRecord& r : sets) {
            const auto found = last.find(r.elements.catalogue_number);
            if (found == last.end()) continue;  // already chosen
            chosen.push_back(sets[found->second]);
            last.erase(found);
        }
        if (chosen.empty()) {
            error = path + ": no element set in the file";
            return false;
        }
        return true;
    }
    size_t start = 0;
    for (;;) {
        const size_t comma = key.find(',', start);
        const std::string item =
            TrimmedText(key.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (item.empty()) {
            error = "--satellite: '" + key + "' has an empty item";
            return false;
        }
        TleRecord record;
        if (!SelectSatellite(sets, item, path, record, error)) {
            // A satellite whose only sets were left out: say what is wrong with them.
            long number = 0;
            const bool numeric = ParseUnsigned(item, number) && item.size() <= 9;
            for (const TleSkipped& s : file.skipped)
                if ((numeric && s.catalogue == number) || (!s.name.empty() && s.name == item)) {
                    error = s.message;
                    break;
                }
            return false;
        }
        if (!taken(record.elements.catalogue_number)) chosen.push_back(record);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}
