#include "engine/config.h"

#include "modem/parameter_names.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "base/screen_text.h"
#include "base/input_file.h"
#include "base/stops.h"
#include "modem/parameter_names.h"

namespace {

const char kReadingLabel[] = "Считывается значение параметра : ";
const char kAllRead[] = "Значения всех параметров были считаны успешно!";
const char kBadValue[] = "Направильно задано значение параметра : ";
const char kBadName[] = "Направильно задано Имя параметра : ";
const char kPressKey[] = "Для выхода нажмите любую клавишу";
const char kFileMissingStart[] = "Ошибка! Не найден файл \"";
const char kFileMissingEnd[] = "\".";

constexpr int kExponentLimit = 5000;

// Where the reading writes for the screen: the caller's record, or (none
// given) a record of the reading's own that nobody reads.
struct Screen {
    ConsoleText& text;
    bool ErrorsShown() const { return text.errors_shown; }
    void Clear() const { text.Clear(); }
    void Goto(int column, int row) const { text.Goto(column, row); }
    void Write(const char* utf8) const { text.Write(utf8); }
    void WriteCp866(const char* bytes, int length) const { text.WriteCp866(bytes, length); }
    void LineBreak() const { text.LineBreak(); }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Byte-wise reading of the file through a small buffer.
struct ByteReader {
    int fd;
    const std::string* text = nullptr;  // read instead of fd when given
    size_t text_pos = 0;
    unsigned char buffer[1 << 14];
    int length;
    int pos;
};

// The next byte, or -1 at the end of the file (a read error ends it too).
int NextByte(ByteReader& r) {
    if (r.text != nullptr) {
        if (r.text_pos == r.text->size()) return -1;
        return static_cast<unsigned char>((*r.text)[r.text_pos++]);
    }
    if (r.pos == r.length) {
        ssize_t n;
        do {
            n = read(r.fd, r.buffer, sizeof r.buffer);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return -1;
        r.length = static_cast<int>(n);
        r.pos = 0;
    }
    return r.buffer[r.pos++];
}

// Shows the message with the record's name and the request for a key;
// the program waits for the key and ends with status 1.
[[noreturn]] void RecordError(const Screen& screen, const char* message, const ConfigRecord& r) {
    if (screen.ErrorsShown()) {
        screen.LineBreak();
        screen.Write(message);
        screen.WriteCp866(r.name, r.name_length);
        screen.LineBreak();
        screen.Write(kPressKey);
        screen.LineBreak();
    }
    std::string value(r.value, static_cast<size_t>(std::min(r.value_length, kConfigTextLength)));
    std::string reason = "\"" + PrintableName(r.name, r.name_length) + "\"";
    if (message == kBadValue)
        reason += " = \"" + PrintableName(value.data(), static_cast<int>(value.size())) +
                  "\": not a valid number";
    else
        reason += ": not a valid entry of V, A or B";
    RunStop stop;
    stop.status = 1;
    stop.message = message;
    stop.wait_for_key = true;
    stop.line = r.line;
    stop.reason = reason;
    stop.set_record = r.line == 0;
    stop.record.assign(r.name, r.name_length);
    throw EngineStop{stop};
}

// The descriptor of the file being read, closed on every way out of the
// reading.
struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) close(fd);
    }
};

bool IsScalarName(const char* name, int length, const char* scalar) {
    const int n = static_cast<int>(std::strlen(scalar));
    return length == n && std::memcmp(name, scalar, static_cast<size_t>(n)) == 0;
}

}  // namespace

bool ParseConfigValue(const char* text, int length, long double& value) {
    if (length > kConfigTextLength) return false;
    int i = 0;
    while (i < length && text[i] == ' ') ++i;
    // The checked number is copied into a plain C string for the
    // conversion: sign, digits, point, digits, exponent.
    char clean[kConfigTextLength + 1];
    int c = 0;
    if (i < length && (text[i] == '+' || text[i] == '-')) clean[c++] = text[i++];
    int digits = 0;
    while (i < length && IsDigit(text[i])) {
        clean[c++] = text[i++];
        ++digits;
    }
    if (i < length && text[i] == '.') {
        clean[c++] = text[i++];
        while (i < length && IsDigit(text[i])) {
            clean[c++] = text[i++];
            ++digits;
        }
    }
    if (digits == 0) return false;
    if (i < length && (text[i] == 'E' || text[i] == 'e')) {
        clean[c++] = 'e';
        ++i;
        if (i < length && (text[i] == '+' || text[i] == '-')) clean[c++] = text[i++];
        int exponent_digits = 0;
        int exponent = 0;
        while (i < length && IsDigit(text[i])) {
            if (exponent < kExponentLimit) exponent = exponent * 10 + (text[i] - '0');
            clean[c++] = text[i++];
            ++exponent_digits;
        }
        if (exponent_digits == 0 || exponent >= kExponentLimit) return false;
    }
    if (i != length) return false;
    clean[c] = '\0';
    // Correctly rounded decimal to extended conversion of the checked text.
    const long double x = std::strtold(clean, nullptr);
    if (std::isinf(x)) return false;  // beyond the extended range
    value = x;
    return true;
}

bool ParseConfigIndex(const char* text, int length, int limit, int& index) {
    int i = 0;
    while (i < length && text[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == length) return false;
    long long magnitude = 0;
    for (; i < length; ++i) {
        if (!IsDigit(text[i])) return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) return false;  // also keeps the sum from overflowing
    }
    if (negative || magnitude < 1) return false;
    index = static_cast<int>(magnitude);
    return true;
}

namespace {

enum class NextResult { kRecord, kEnd, kEndsInside };

// The next record of the file: bytes up to an "@" are passed over, the name
// runs to the first "=", the value to the first ";". Lines are counted so
// that a listing can say where a record stands.
NextResult NextRecord(ByteReader& reader, int64_t& line, ConfigRecord& r) {
    int ch;
    for (;;) {
        ch = NextByte(reader);
        if (ch < 0) return NextResult::kEnd;
        if (ch == '\n') ++line;
        if (ch == '@') break;
    }
    r.line = line;
    r.name_length = 0;
    while ((ch = NextByte(reader)) != '=') {
        if (ch < 0) return NextResult::kEndsInside;
        if (ch == '\n') ++line;
        if (r.name_length < kConfigTextLength) r.name[r.name_length++] = static_cast<char>(ch);
    }
    // One byte more than a value may have, so that an over-long value is
    // seen and refused rather than cut.
    r.value_length = 0;
    while ((ch = NextByte(reader)) != ';') {
        if (ch < 0) return NextResult::kEndsInside;
        if (ch == '\n') ++line;
        if (r.value_length <= kConfigTextLength) r.value[r.value_length++] = static_cast<char>(ch);
    }
    return NextResult::kRecord;
}

// Opens the configuration for reading as the run does (a regular file
// only, without blocking); -1 with the reason when it cannot.
int OpenConfiguration(const char* path, std::string& error) {
    char reason[kInputReasonSize];
    bool missing = false;
    const int fd = OpenInputFile(path, reason, missing);
    if (fd < 0) error = reason;
    return fd;
}

// "JU = 1E10 does not fit a 32-bit integer": the stop line of an integer
// entry whose value does not round into 32 bits.
[[noreturn]] void NameIntegerStop(const ConfigRecord& r) {
    std::string value(r.value, static_cast<size_t>(r.value_length));
    const size_t first = value.find_first_not_of(' ');
    value = first == std::string::npos ? value : value.substr(first);
    const std::string text = PrintableName(r.name, r.name_length) + " = " + value +
                             " does not fit a 32-bit integer";
    RaiseStopWithCause(kInvalidOperation, text);
}

void WarnNearName(const ConfigInput& input, const ConfigRecord& r) {
    if (!input.warn_near_names) return;
    const std::string known = NearKnownName(r.name, r.name_length);
    if (known.empty()) return;
    std::string where = r.line > 0 ? std::string(input.path) + " line " + std::to_string(r.line)
                                   : std::string("--set");
    const std::string line = "chansim: warning: " + where + ": the record named \"" +
                             PrintableName(r.name, r.name_length) +
                             "\" is ignored; names are exact, the known name is \"" + known +
                             "\"\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

// Shows, checks and stores one record, as the reading loop does for each.
void ApplyRecord(ParameterStore& P, const ConfigInput& input, const ConfigRecord& r) {
    const Screen screen{*input.screen};
    if (input.show_reading) {
        screen.Goto(5, 1);
        screen.Write(kReadingLabel);
        screen.WriteCp866(r.name, r.name_length);
    }
    RecordMeaning m;
    ClassifyRecord(r, m);
    if (m.kind == RecordKind::kBadValue) RecordError(screen, kBadValue, r);
    if (m.kind == RecordKind::kBadName) RecordError(screen, kBadName, r);
    if (m.kind == RecordKind::kTooLarge) Store6(m.number);  // stops with the overflow status
    if (m.kind == RecordKind::kIgnored) {
        WarnNearName(input, r);
        return;
    }
    const bool integer = m.kind != RecordKind::kA && m.kind != RecordKind::kB;
    if (integer && !FitsInt32(m.value)) NameIntegerStop(r);
    switch (m.kind) {
        case RecordKind::kJU: P.JU = RoundToInt32(m.value); break;
        case RecordKind::kNS: P.NS = RoundToInt32(m.value); break;
        case RecordKind::kM: P.M = RoundToInt32(m.value); break;
        case RecordKind::kIX: P.IX = RoundToInt32(m.value); break;
        case RecordKind::kV: P.V[m.index] = RoundToInt32(m.value); break;
        case RecordKind::kA: P.A[m.index] = m.value; break;
        case RecordKind::kB: P.B[m.index] = m.value; break;
        default: break;
    }
}

}  // namespace

void ClassifyRecord(const ConfigRecord& r, RecordMeaning& m) {
    m = RecordMeaning{};
    long double number;
    if (r.value_length > kConfigTextLength || !ParseConfigValue(r.value, r.value_length, number)) {
        m.kind = RecordKind::kBadValue;
        return;
    }
    m.number = number;
    // The largest Real6 is (2 - 2^-39) 2^126; a magnitude from half a unit
    // of its last place above it rounds away from zero to 2^127.
    const long double kOverflow = 0x1p127L - 0x1p86L;
    if (std::fabs(number) >= kOverflow) {
        m.kind = RecordKind::kTooLarge;
        return;
    }
    m.value = Store6(number);
    const char* name = r.name;
    const int length = r.name_length;
    if (IsScalarName(name, length, "JU")) {
        m.kind = RecordKind::kJU;
    } else if (IsScalarName(name, length, "NS")) {
        m.kind = RecordKind::kNS;
    } else if (IsScalarName(name, length, "M")) {
        m.kind = RecordKind::kM;
    } else if (IsScalarName(name, length, "IX")) {
        m.kind = RecordKind::kIX;
    } else if (length > 0 && (name[0] == 'V' || name[0] == 'A' || name[0] == 'B')) {
        // The first character names the array, the second ("[") is passed
        // over, the index runs from the third to the first "]".
        const char* close_mark =
            static_cast<const char*>(std::memchr(name, ']', static_cast<size_t>(length)));
        const int limit = name[0] == 'A' ? 250 : 20;
        int index = 0;
        if (close_mark == nullptr || close_mark - name < 2 ||
            !ParseConfigIndex(name + 2, static_cast<int>(close_mark - name) - 2, limit, index)) {
            m.kind = RecordKind::kBadName;
            return;
        }
        m.kind = name[0] == 'V' ? RecordKind::kV : (name[0] == 'A' ? RecordKind::kA : RecordKind::kB);
        m.index = index;
    } else {
        m.kind = RecordKind::kIgnored;
    }
}

bool FitsInt32(long double value) {
    if (!(value >= -2147483648.5L && value <= 2147483647.5L)) return false;
    const long double r = std::nearbyintl(value);  // halves to even, as the store rounds
    return r >= -2147483648.0L && r <= 2147483647.0L;
}

std::string NearKnownName(const char* name, int length) {
    // Blanks out, letters in upper case; the result must then be a name the
    // reader takes.
    std::string folded;
    for (int i = 0; i < length; ++i) {
        const char c = name[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        folded += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (folded == "JU" || folded == "NS" || folded == "M" || folded == "IX") return folded;
    if (folded.size() >= 4 && (folded[0] == 'V' || folded[0] == 'A' || folded[0] == 'B') &&
        folded[1] == '[' && folded.back() == ']') {
        int index = 0;
        const int limit = folded[0] == 'A' ? 250 : 20;
        if (ParseConfigIndex(folded.data() + 2, static_cast<int>(folded.size()) - 3, limit, index))
            return std::string(1, folded[0]) + "[" + std::to_string(index) + "]";
    }
    return std::string();
}

bool RecordFromAssignment(const std::string& text, ConfigRecord& r) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return false;
    const ParameterName* named = FindParameterName(std::string_view(text).substr(0, eq));
    if (named != nullptr) {
        RecordFromAssignment(EntryText(*named) + text.substr(eq), r);
        r.named = named;
        return true;
    }
    r.named = nullptr;
    // Kept as the reader keeps a record: the name cut to its longest text,
    // the value to one byte more, so that an over-long value is refused.
    const size_t name_length = std::min(eq, static_cast<size_t>(kConfigTextLength));
    const size_t value_length =
        std::min(text.size() - eq - 1, static_cast<size_t>(kConfigTextLength + 1));
    r.name_length = static_cast<int>(name_length);
    std::memcpy(r.name, text.data(), name_length);
    r.value_length = static_cast<int>(value_length);
    std::memcpy(r.value, text.data() + eq + 1, value_length);
    r.line = 0;
    return true;
}

std::string ArrayFormOfAssignment(const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return text;
    const ParameterName* named = FindParameterName(std::string_view(text).substr(0, eq));
    return named != nullptr ? EntryText(*named) + text.substr(eq) : text;
}

std::string PrintableName(const char* name, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// Every record of the reader with its line, until the end of its bytes.
void ListRecords(ByteReader& reader, std::vector<ConfigRecord>& records, bool& ends_inside) {
    reader.length = 0;
    reader.pos = 0;
    int64_t line = 1;
    ends_inside = false;
    ConfigRecord r;
    for (;;) {
        const NextResult next = NextRecord(reader, line, r);
        if (next == NextResult::kEnd) break;
        if (next == NextResult::kEndsInside) {
            ends_inside = true;
            break;
        }
        records.push_back(r);
    }
}

}  // namespace

bool ReadRecordList(const char* path, std::vector<ConfigRecord>& records, bool& ends_inside,
                    std::string& error) {
    auto reader = std::make_unique<ByteReader>();
    OpenFile file;
    file.fd = reader->fd = OpenConfiguration(path, error);
    if (reader->fd < 0) return false;
    ListRecords(*reader, records, ends_inside);
    return true;
}

void ReadRecordList(const std::string& text, std::vector<ConfigRecord>& records, bool& ends_inside) {
    auto reader = std::make_unique<ByteReader>();
    reader->text = &text;
    reader->fd = -1;
    ListRecords(*reader, records, ends_inside);
}

bool ReadRecordList(const ConfigInput& input, std::vector<ConfigRecord>& records, bool& ends_inside,
                    std::string& error) {
    if (input.text == nullptr) return ReadRecordList(input.path, records, ends_inside, error);
    ReadRecordList(*input.text, records, ends_inside);
    return true;
}

bool ReadingScreenText(const ConfigInput& input, std::string& text, std::string& error) {
    auto reader = std::make_unique<ByteReader>();
    OpenFile file;
    reader->text = input.text;
    reader->fd = -1;
    if (input.text == nullptr) {
        file.fd = reader->fd = OpenConfiguration(input.path, error);
        if (reader->fd < 0) return false;
    }
    reader->length = 0;
    reader->pos = 0;
    // Going to column 5 of row 1 in the fixed form: a carriage return and four blanks.
    const std::string row_start = "\r    ";
    const std::string label = Cp866FromUtf8(kReadingLabel);
    text.clear();
    ConfigRecord r;
    int64_t line = 1;
    for (;;) {
        const NextResult next = NextRecord(*reader, line, r);
        if (next == NextResult::kEnd) break;
        if (next == NextResult::kEndsInside) {
            error = "the file ends inside a record";
            return false;
        }
        text += row_start + label + std::string(r.name, static_cast<size_t>(r.name_length));
    }
    if (input.extra != nullptr) {
        for (const std::string& assignment : *input.extra) {
            if (!RecordFromAssignment(assignment, r)) continue;
            text += row_start + label + std::string(r.name, static_cast<size_t>(r.name_length));
        }
    }
    text += row_start + Cp866FromUtf8(kAllRead);
    return true;
}

RunStop ReadConfiguration(ParameterStore& P) {
    ConfigInput plain;
    plain.name_missing_file = false;
    return ReadConfiguration(P, plain);
}

namespace {

void ReadRecords(ParameterStore& P, const ConfigInput& input) {
    for (int i = 1; i <= 20; ++i) P.V[i] = 0;
    for (int i = 1; i <= 20; ++i) P.B[i] = Real6{0.0};
    for (int i = 1; i <= 250; ++i) P.A[i] = Real6{0.0};
    P.A.gaussian = input.gaussian;
    P.A.output = nullptr;       // a run sets its own record on its copy
    const Screen screen{*input.screen};
    if (input.show_reading) screen.Clear();  // a quiet run leaves the screen as it is

    // A missing file, and anything that is not a regular file (a directory,
    // a FIFO without a writer, a device that never ends), gives the message
    // and the file-not-open stop; the stop line on standard error names the
    // file and the reason (a missing file in the plain run keeps its bare
    // line).
    auto reader = std::make_unique<ByteReader>();
    OpenFile file;
    char reason[kInputReasonSize];
    bool missing = false;
    reader->text = input.text;
    reader->fd = -1;
    if (input.text == nullptr) file.fd = reader->fd = OpenInputFile(input.path, reason, missing);
    if (input.text == nullptr && reader->fd < 0) {
        if (screen.ErrorsShown()) {
            screen.Write(kFileMissingStart);
            screen.Write(input.path);
            screen.Write(kFileMissingEnd);
            screen.LineBreak();
        }
        RaiseStop(kFileNotOpen, missing && !input.name_missing_file ? nullptr : reason);
    }
    reader->length = 0;
    reader->pos = 0;

    ConfigRecord record;
    int64_t line = 1;
    for (;;) {
        const NextResult next = NextRecord(*reader, line, record);
        if (next == NextResult::kEnd) break;
        if (next == NextResult::kEndsInside) RaiseStop(kReadPastEnd);
        ApplyRecord(P, input, record);
    }
    if (input.extra != nullptr) {
        for (const std::string& text : *input.extra) {
            // The command line checks the form before the run starts.
            if (!RecordFromAssignment(text, record)) continue;
            ApplyRecord(P, input, record);
        }
    }
    if (input.show_reading) {
        screen.Goto(5, 1);
        screen.Write(kAllRead);
    }
}

}  // namespace

RunStop ReadConfiguration(ParameterStore& P, const ConfigInput& given) {
    // No record given: the reading writes into one of its own, which goes
    // with it (nothing reaches the console from here).
    ConsoleText unread;
    ConfigInput input = given;
    if (input.screen == nullptr) input.screen = &unread;
    ClearArithmeticFaults();
    try {
        ReadRecords(P, input);
    } catch (const EngineStop& e) {
        ClearArithmeticFaults();
        return e.stop;
    }
    return RunStop{};
}
