#include "control/config.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "control/console.h"
#include "control/input_file.h"
#include "control/stops.h"

namespace {

const char kReadingLabel[] = "Считывается значение параметра : ";
const char kAllRead[] = "Значения всех параметров были считаны успешно!";
const char kBadValue[] = "Направильно задано значение параметра : ";
const char kBadName[] = "Направильно задано Имя параметра : ";
const char kPressKey[] = "Для выхода нажмите любую клавишу";
const char kFileMissing[] = "Ошибка! Не найден файл \"diplom.ini\".";

constexpr int kExponentLimit = 5000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Byte-wise reading of the file through a small buffer.
struct ByteReader {
    int fd;
    unsigned char buffer[1 << 14];
    int length;
    int pos;
};

// The next byte, or -1 at the end of the file (a read error ends it too).
int NextByte(ByteReader& r) {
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

[[noreturn]] void RecordError(const char* message, const char* name, int name_length) {
    ConsoleLineBreak();
    ConsoleWrite(message);
    ConsoleWriteCp866(name, name_length);
    ConsoleLineBreak();
    ConsoleWrite(kPressKey);
    ConsoleLineBreak();
    ConsoleWaitKey();
    EndProgram(1);
}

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

void ReadConfiguration(ParameterStore& P) {
    for (int i = 1; i <= 20; ++i) P.V[i] = 0;
    for (int i = 1; i <= 20; ++i) P.B[i] = Real6{0.0L};
    for (int i = 1; i <= 250; ++i) P.A[i] = Real6{0.0L};
    ConsoleClear();

    static ByteReader reader;
    // A missing file, and anything that is not a regular file (a directory,
    // a FIFO without a writer, a device that never ends), gives the message
    // and the file-not-open stop; the kind of refusal is named on standard
    // error.
    char reason[kInputReasonSize];
    bool missing = false;
    reader.fd = OpenInputFile("diplom.ini", reason, missing);
    if (reader.fd < 0) {
        ConsoleWrite(kFileMissing);
        ConsoleLineBreak();
        if (missing) RunTimeStop(kFileNotOpen);
        RunTimeStopBecause(kFileNotOpen, reason);
    }
    reader.length = 0;
    reader.pos = 0;

    char name[kConfigTextLength];
    char value[kConfigTextLength + 1];
    for (;;) {
        int ch = NextByte(reader);
        if (ch < 0) break;
        if (ch != '@') continue;

        int name_length = 0;
        while ((ch = NextByte(reader)) != '=') {
            if (ch < 0) RunTimeStop(kReadPastEnd);
            if (name_length < kConfigTextLength) name[name_length++] = static_cast<char>(ch);
        }
        // One byte more than a value may have, so that an over-long value
        // is seen and refused rather than cut.
        int value_length = 0;
        while ((ch = NextByte(reader)) != ';') {
            if (ch < 0) RunTimeStop(kReadPastEnd);
            if (value_length <= kConfigTextLength) value[value_length++] = static_cast<char>(ch);
        }

        ConsoleGoto(5, 1);
        ConsoleWrite(kReadingLabel);
        ConsoleWriteCp866(name, name_length);

        long double number;
        if (value_length > kConfigTextLength || !ParseConfigValue(value, value_length, number))
            RecordError(kBadValue, name, name_length);
        const Real6 x = Store6(number);

        if (IsScalarName(name, name_length, "JU")) {
            P.JU = RoundToInt32(x);
        } else if (IsScalarName(name, name_length, "NS")) {
            P.NS = RoundToInt32(x);
        } else if (IsScalarName(name, name_length, "M")) {
            P.M = RoundToInt32(x);
        } else if (IsScalarName(name, name_length, "IX")) {
            P.IX = RoundToInt32(x);
        } else if (name_length > 0 && (name[0] == 'V' || name[0] == 'A' || name[0] == 'B')) {
            // The first character names the array, the second ("[") is
            // passed over, the index runs from the third to the first "]".
            const char* close_mark =
                static_cast<const char*>(std::memchr(name, ']', static_cast<size_t>(name_length)));
            const int limit = name[0] == 'A' ? 250 : 20;
            int index = 0;
            if (close_mark == nullptr || close_mark - name < 2 ||
                !ParseConfigIndex(name + 2, static_cast<int>(close_mark - name) - 2, limit, index))
                RecordError(kBadName, name, name_length);
            if (name[0] == 'V')
                P.V[index] = RoundToInt32(x);
            else if (name[0] == 'A')
                P.A[index] = x;
            else
                P.B[index] = x;
        }
    }
    close(reader.fd);
    ConsoleGoto(5, 1);
    ConsoleWrite(kAllRead);
}
