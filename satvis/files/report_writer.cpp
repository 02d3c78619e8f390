/*
 * Lays out report lines from text, integer and real items in fixed columns and writes them to a
 * file. Numbers are formatted here digit by digit without printf, the reals from their exact
 * decimal expansion. ReportOpen must succeed before ReportWriteLine, which lays out a whole line
 * in memory, writes it and counts its bytes; ReportClose ends the work. The report object carries
 * the descriptor, the last error number and the length of the complete lines, to which the file is
 * cut back when a write fails midway.
 */
#include "files/report_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/cp866.h"
#include "base/termination.h"

// The item borrows the pointer, so the text must outlive the item. With an explicit length it
// needs no terminating zero.
ReportItem TextItem(const char* cp866, int length) {
    return ReportItem{ReportItemKind::Text, cp866, length, 0, 0.0f};
}
ReportItem TextItem(const char* cp866) {
    return TextItem(cp866, static_cast<int>(std::strlen(cp866)));
}
ReportItem IntegerItem(int32_t value) {
    return ReportItem{ReportItemKind::Integer, nullptr, 0, value, 0.0f};
}
ReportItem RealItem(float value) {
    return ReportItem{ReportItemKind::Real, nullptr, 0, 0, value};
}

// Returns the length without the terminating zero. The longest result, -2147483648, takes 11
// characters.
int FormatInteger(int32_t value, char (&out)[16]) {
    char digits[16];
    int count = 0;
    // Work on the negative side so that the most negative value needs no
    // special case.
    int64_t v = value;
    const bool negative = v < 0;
    if (!negative) v = -v;
    // Runs at least once, so that 0 gives the digit 0.
    do {
        // The remainder takes the sign of v, which is never positive here: for -37 it is -7, and
        // '0' - -7 is '7'. Digits come out last first and are reversed below.
        digits[count++] = static_cast<char>('0' - v % 10);
        v /= 10;
    } while (v != 0);
    int length = 0;
    if (negative) out[length++] = '-';
    while (count > 0) out[length++] = digits[--count];
    out[length] = '\0';
    return length;
}

namespace {

// The exact decimal digits of a float: |x| = digits * 10^-shift, digits
// without leading zeros. A float is m * 2^e with m < 2^24, so the digits
// are m * 2^e (e >= 0) or m * 5^-e with the point moved -e places.
struct ExactDecimal {
    char digits[200];
    int count;
    int shift;
};

void ExpandExactly(float magnitude, ExactDecimal& out) {
    int exponent;
    // The fraction times 2^24 is a whole number, because a float has at most 24 significant bits.
    // For 1.5 the fraction is 0.75 and the exponent 1, giving the mantissa 12582912 and, after the
    // subtraction, the exponent -23.
    const float fraction = std::frexp(magnitude, &exponent);  // [0.5, 1)
    uint32_t mantissa = static_cast<uint32_t>(std::ldexp(fraction, 24));
    exponent -= 24;
    // Little-endian limbs of nine decimal digits.
    constexpr uint32_t BASE = 1000000000u;
    // The most digits come from the smallest float, 2^-149, which becomes 2^23 * 5^172. That has
    // 128 digits, or 15 limbs, so 20 limbs and the 200-byte buffers are enough.
    uint32_t limbs[20] = {mantissa % BASE, mantissa / BASE};
    int used = 2;
    // Halving is the same as multiplying by 5 and moving the point one place, so negative
    // exponents also stay in whole numbers and nothing is rounded.
    const uint32_t factor = exponent >= 0 ? 2u : 5u;
    for (int k = 0; k < (exponent >= 0 ? exponent : -exponent); ++k) {
        uint64_t carry = 0;
        for (int j = 0; j < used; ++j) {
            const uint64_t product = static_cast<uint64_t>(limbs[j]) * factor + carry;
            limbs[j] = static_cast<uint32_t>(product % BASE);
            carry = product / BASE;
        }
        // The carry is smaller than the factor, so one new limb always holds it.
        if (carry != 0) limbs[used++] = static_cast<uint32_t>(carry);
    }
    while (used > 1 && limbs[used - 1] == 0) --used;
    char text[200];
    int length = 0;
    for (int j = used - 1; j >= 0; --j) {
        char group[9];
        uint32_t v = limbs[j];
        for (int d = 8; d >= 0; --d) {
            // Each limb must give all nine digits, inner zeros included, or the digits of the
            // higher limbs would slip down. Only the zeros at the very front are dropped
            // afterwards.
            group[d] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        for (int d = 0; d < 9; ++d) text[length++] = group[d];
    }
    int first = 0;
    while (first < length - 1 && text[first] == '0') ++first;
    out.count = 0;
    for (int k = first; k < length && out.count < 199; ++k) out.digits[out.count++] = text[k];
    out.digits[out.count] = '\0';
    out.shift = exponent >= 0 ? 0 : -exponent;
}

}  // namespace

int FormatReal(float value, char (&out)[24]) {
    // Nan, infinity and zero are dealt with first, because the expansion needs a finite value with
    // a leading nonzero digit. Negative zero compares equal to 0 and so prints without a sign.
    if (std::isnan(value)) {
        std::strcpy(out, "NaN");
        return 3;
    }
    if (std::isinf(value)) {
        std::strcpy(out, value < 0 ? "-Inf" : "Inf");
        return value < 0 ? 4 : 3;
    }
    if (value == 0.0f) {
        std::strcpy(out, "0.000000E+00");
        return 12;
    }
    ExactDecimal exact;
    ExpandExactly(std::fabs(value), exact);
    // |x| = 0.d1d2d3... * 10^k
    const int k = exact.count - exact.shift;
    char d[8];
    for (int j = 0; j < 7; ++j) d[j] = j < exact.count ? exact.digits[j] : '0';
    int rounded_k = k;
    // The digits are exact, so the eighth alone decides, and a tie rounds away from zero. The
    // carry runs left through nines.
    if (exact.count > 7 && exact.digits[7] >= '5') {
        int j = 6;
        while (j >= 0 && d[j] == '9') d[j--] = '0';
        if (j >= 0) {
            ++d[j];
        } else {  // 9999999|5 -> 1000000, one decimal place more
            d[0] = '1';
            ++rounded_k;
        }
    }
    int length = 0;
    if (value < 0) out[length++] = '-';
    // Magnitudes from 1 to below 10^7 take the fixed form, the others the exponent form. The float
    // nearest 12345.678 has the digits 1234567|7..., rounds to 1234568 and, with k = 5, prints as
    // 12345.680000.
    if (k >= 1 && k <= 7) {
        // rounded_k integer digits, then 6 after the point; digits past the
        // seventh significant one are 0.
        int position = 0;
        for (; position < rounded_k; ++position) out[length++] = position < 7 ? d[position] : '0';
        out[length++] = '.';
        for (int j = 0; j < 6; ++j, ++position) out[length++] = position < 7 ? d[position] : '0';
    } else {
        // Moving the point behind the first digit lowers the power by one: 0.25 is 0.25 * 10^0 and
        // prints as 2.500000E-01.
        const int power = rounded_k - 1;
        out[length++] = d[0];
        out[length++] = '.';
        for (int j = 1; j < 7; ++j) out[length++] = d[j];
        out[length++] = 'E';
        out[length++] = power < 0 ? '-' : '+';
        const int magnitude = power < 0 ? -power : power;
        if (magnitude >= 100) out[length++] = static_cast<char>('0' + magnitude / 100);
        out[length++] = static_cast<char>('0' + magnitude / 10 % 10);
        out[length++] = static_cast<char>('0' + magnitude % 10);
    }
    out[length] = '\0';
    return length;
}

// Returns the number of bytes including the line ends, or -1 when they exceed the capacity; out
// gets no terminating zero. Along the way, pending is the number of blanks owed before the next
// item and free the number of columns left on the line.
long LayoutLine(const ReportItem* items, int count, char* out, std::size_t capacity) {
    std::size_t length = 0;
    bool overflow = false;
    auto put = [&](char c) {
        if (length < capacity) out[length++] = c;
        else overflow = true;
    };
    auto blanks = [&](int n) {
        for (int k = 0; k < n; ++k) put(' ');
    };
    auto end_line = [&]() {
        put('\r');
        put('\n');
    };

    // A line starts with one blank that is not counted in free. It is owed and not written at
    // once, so a number can merge it with its own padding.
    int pending = 1;
    int free = LINE_COLUMNS;
    bool last_was_number = false;
    bool written = false;  // anything written on the current line
    for (int i = 0; i < count; ++i) {
        const ReportItem& item = items[i];
        if (item.kind == ReportItemKind::Text) {
            const char* text = item.text;
            int rest = item.length;
            if (written) pending = 0;
            for (;;) {
                // The comparison is strict: a text that exactly fills the line goes through the
                // wrapping branch, and the next round, with rest 0, starts a new line holding only
                // its leading blank.
                if (rest < free) {
                    blanks(pending);
                    for (int k = 0; k < rest; ++k) put(text[k]);
                    pending = 0;
                    written = true;
                    free -= rest;
                    break;
                }
                blanks(pending);
                for (int k = 0; k < free; ++k) put(text[k]);
                text += free;
                rest -= free;
                end_line();
                pending = 1;
                free = LINE_COLUMNS;
                written = false;
            }
            last_was_number = false;
        } else {
            // A number directly after another gets one more column, so that two full fields do not
            // run together.
            const int width = (item.kind == ReportItemKind::Integer ? INTEGER_FIELD : REAL_FIELD) +
                              (last_was_number ? 1 : 0);
            last_was_number = true;
            char integer_text[16];
            char real_text[24];
            const char* number;
            int size;
            if (item.kind == ReportItemKind::Integer) {
                size = FormatInteger(item.integer, integer_text);
                number = integer_text;
            } else {
                size = FormatReal(item.real, real_text);
                number = real_text;
            }
            // Right-aligns the number in its field. If it is longer than the field the sum can
            // fall to zero or below, and then no blanks are written.
            pending += width - size;
            if (width < free) {
                free -= width;
            } else {
                // A number is never split: when its field would leave no free column, the whole
                // field moves to the next line. pending is not reset to 1 here.
                end_line();
                free = LINE_COLUMNS - width;
            }
            blanks(pending);
            for (int k = 0; k < size; ++k) put(number[k]);
            pending = 0;
            written = true;
        }
    }
    // Matters when there were no items: the blank owed from the start is written, so an empty line
    // is one blank and the line end.
    blanks(pending);
    end_line();
    return overflow ? -1 : static_cast<long>(length);
}

// ---------------------------------------------------------------------------
void ReportName(ReportFile& report, const char (&name)[REPORT_NAME_SIZE]) {
    // The name is a fixed-size field padded with blanks and without a terminating zero, so its end
    // is found from the back; blanks inside the name stay.
    int length = REPORT_NAME_SIZE;
    while (length > 0 && name[length - 1] == ' ') --length;
    Cp866ToUtf8(name, static_cast<std::size_t>(length), report.display_name,
                sizeof report.display_name, false);
    report.error_number = 0;
    report.whole_length = 0;
}

bool ReportOpen(ReportFile& report, const char (&name)[REPORT_NAME_SIZE]) {
    ReportName(report, name);
    // An existing file is emptied, which agrees with whole_length starting at 0.
    report.fd = ::open(report.display_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (report.fd < 0) {
        report.error_number = errno;
        return false;
    }
    return true;
}

bool ReportWriteLine(ReportFile& report, const ReportItem* items, int count) {
    // The longest line of the tables is under 90 bytes; a text item may wrap
    // onto further lines.
    char line[1024];
    // The line is laid out completely before the first write, so one that is too long leaves the
    // file untouched.
    const long length = LayoutLine(items, count, line, sizeof line);
    if (length < 0) {
        report.error_number = EOVERFLOW;
        return false;
    }
    // One write per line, so that an interrupted run leaves whole lines.
    long done = 0;
    // A write may take only part of the bytes, so the loop goes on from where it stopped.
    while (done < length) {
        const ssize_t n = ::write(report.fd, line + done, static_cast<std::size_t>(length - done));
        if (n < 0) {
            // An interrupted write is tried again unless a termination signal has arrived; then it
            // counts as a failure and the caller gets control back.
            if (errno == EINTR && TerminationSignal() == 0) continue;  // a signal ends the write
            // Saved before the truncation, which could change errno.
            report.error_number = errno;
            // Part of the line is in the file: take it out again. (Not
            // possible on a device or a pipe; those keep what they got.)
            if (done > 0) (void)::ftruncate(report.fd, static_cast<off_t>(report.whole_length));
            return false;
        }
        done += n;
    }
    // Grows only after a complete line, so it always marks a line end to which the file can be cut
    // back.
    report.whole_length += length;
    return true;
}

// Closing a report that is not open succeeds, so a second call does no harm.
bool ReportClose(ReportFile& report) {
    if (report.fd < 0) return true;
    const int fd = report.fd;
    // Cleared before the close, so that even after a failed one the descriptor is not closed
    // again, when its number might already belong to another file.
    report.fd = -1;
    if (::close(fd) != 0) {
        report.error_number = errno;
        return false;
    }
    return true;
}
