#include "engine/checks.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/screen_text.h"
#include "base/stops.h"
#include "base/model_table.h"

namespace {

const char kCheckFailed[] = " Ошибка в задании параметров модели";
const char kSymbolLabel[] = " Вероятность ошибки при приеме символа:        ";
const char kWordLabel[] = " Вероятность ошибки при приеме кодового слова: ";
const char kRefusalLabel[] = " Вероятность отказа от декодирования:          ";

constexpr long double kTolerance = 1E-08L;

// |ln JU - bits * ln 2| <= 1E-08: JU is 2 to the power bits.
bool PowerOfTwo(int32_t JU, int64_t bits) {
    const long double ln_ju = std::log(static_cast<long double>(JU));
    const long double ln_two = std::log(2.0L);
    return std::fabs(ln_ju - static_cast<long double>(bits) * ln_two) <= kTolerance;
}

RunStop ParameterError(const ParameterStore& P, ConsoleText& screen) {
    if (screen.errors_shown) {
        screen.Write(kCheckFailed);
        screen.LineBreak();
        screen.WriteInt(0);  // carries no information about the parameters
        screen.LineBreak();
    }
    RunStop stop;
    stop.status = 1;
    stop.message = kCheckFailed;
    stop.reason = "code dimensions NS = " + std::to_string(P.NS) + ", JU = " + std::to_string(P.JU) +
                  ", code type V[2] = " + std::to_string(P.V[selector::kCode]) +
                  ": refused by the checks";
    return stop;
}

// Decimal digits of an unsigned 128-bit value, most significant first.
int Digits(unsigned __int128 v, char* out) {
    char rev[48];
    int n = 0;
    do {
        rev[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    for (int i = 0; i < n; ++i) out[i] = rev[n - 1 - i];
    return n;
}

// Doubles a decimal digit string in place; returns its new length.
int DoubleDigits(char* d, int n) {
    int carry = 0;
    for (int i = n - 1; i >= 0; --i) {
        const int v = (d[i] - '0') * 2 + carry;
        d[i] = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    if (carry) {
        std::memmove(d + 1, d, static_cast<size_t>(n));
        d[0] = static_cast<char>('0' + carry);
        ++n;
    }
    return n;
}


}  // namespace

// The code types whose dimension check takes log2(JU) (PowerOfTwo below),
// which JU <= 0 makes a division by zero or an invalid operation.
namespace {
bool ChecksLogarithmOfJU(int32_t code) { return code == 1 || code == 2 || code == 6; }
}  // namespace

bool CodeDimensionsAccepted(const ParameterStore& P) {
    const int32_t NS = P.NS;
    const int32_t JU = P.JU;
    bool ok = NS <= 20;
    if (ok) ok = static_cast<int64_t>(NS) * JU <= 1024;
    if (ok) {
        switch (P.V[selector::kCode]) {
            case 1: ok = PowerOfTwo(JU, NS); break;
            case 2: ok = PowerOfTwo(JU, static_cast<int64_t>(NS) - 1); break;
            case 3: ok = false; break;
            case 4: ok = JU == NS; break;
            case 5:
                ok = static_cast<long double>(JU) - 2.0L * static_cast<long double>(NS) <= kTolerance;
                break;
            case 6: ok = PowerOfTwo(JU, static_cast<int64_t>(NS) - 2); break;
            default: break;  // the encoder deals with the other code types
        }
    }
    // Without a symbol and a message the driver has no word to send.
    if (ok) ok = NS >= 1 && JU >= 1;
    return ok;
}

void AdjustCodeDimensions(ParameterStore& P) {
    if (P.V[selector::kCode] == 5) {
        P.V[selector::kCode] = 4;
        P.NS = P.JU;
    }
    if (P.JU > 16) {
        switch (P.V[selector::kCode]) {
            case 1: P.NS = 4; break;
            case 2: P.NS = 5; break;
            case 4: P.NS = 16; break;
            case 6: P.NS = 6; break;
            default: break;
        }
        P.JU = 16;
    }
}

int CodeCheckStop(const ParameterStore& P, std::string& text) {
    const int32_t NS = P.NS, JU = P.JU;
    if (JU > 0 || NS > 20 || static_cast<int64_t>(NS) * JU > 1024) return 0;
    const int32_t code = P.V[selector::kCode];
    if (!ChecksLogarithmOfJU(code)) return 0;
    text = "in the code-dimension checks: the logarithm of JU = " + std::to_string(JU) +
           " (code type V[2] = " + std::to_string(code) + ")";
    return JU == 0 ? 200 : 207;
}

RunStop CheckParameters(ParameterStore& P, ConsoleText& screen) {
    // The logarithm of JU <= 0 raises a flag (division by zero for 0, an
    // invalid operation below): that is the stop, before the verdict.
    ClearArithmeticFaults();
    const bool accepted = CodeDimensionsAccepted(P);
    if (const int fault = ArithmeticFault(); fault != 0) {
        ClearArithmeticFaults();
        RunStop stop;
        stop.status = fault;
        stop.cause = PlainStopReason(fault);
        return stop;
    }
    if (!accepted) return ParameterError(P, screen);
    AdjustCodeDimensions(P);
    return RunStop{};
}

int FormatFixed15_7(long double x, char (&out)[kFixedTextSize]) {
    char body[kFixedTextSize];
    int n = 0;
    if (std::isnan(x) || std::isinf(x)) {
        const char* t = std::isnan(x) ? "NaN" : (x < 0.0L ? "-Inf" : "Inf");
        n = static_cast<int>(std::strlen(t));
        std::memcpy(body, t, static_cast<size_t>(n));
    } else {
        // |x| = m * 2^e exactly, m the 64-bit mantissa.
        const bool negative = std::signbit(x);
        int k = 0;
        const long double f = std::frexp(std::fabs(x), &k);
        const uint64_t m = static_cast<uint64_t>(std::ldexp(f, 64));
        const int e = k - 64;
        // q = |x| * 10^7 rounded half away from zero, as decimal digits.
        const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 10000000u;
        char digits[kFixedTextSize];
        int d = 0;
        if (m == 0) {
            d = Digits(0, digits);
        } else if (e < 0) {
            const int s = -e;
            unsigned __int128 q = 0;
            if (s < 127) q = (scaled + (static_cast<unsigned __int128>(1) << (s - 1))) >> s;
            d = Digits(q, digits);
        } else {
            d = Digits(scaled, digits);
            for (int i = 0; i < e && d < kFixedTextSize - 4; ++i) d = DoubleDigits(digits, d);
        }
        // At least one digit before the point.
        if (d < 8) {
            std::memmove(digits + (8 - d), digits, static_cast<size_t>(d));
            for (int i = 0; i < 8 - d; ++i) digits[i] = '0';
            d = 8;
        }
        bool zero = true;
        for (int i = 0; i < d; ++i) zero = zero && digits[i] == '0';
        if (negative && !zero) body[n++] = '-';
        for (int i = 0; i < d - 7; ++i) body[n++] = digits[i];
        body[n++] = '.';
        for (int i = d - 7; i < d; ++i) body[n++] = digits[i];
    }
    int len = 0;
    for (int i = n; i < 15; ++i) out[len++] = ' ';
    std::memcpy(out + len, body, static_cast<size_t>(n));
    len += n;
    out[len] = '\0';
    return len;
}

namespace {

// The three values the report prints: after a run they are shares of M
// blocks, and the rounding of the 40-bit additions can carry one a few
// units past 1 for large M.
void ReportValues(const ParameterStore& P, long double (&values)[3]) {
    values[0] = P.B[1];
    values[1] = P.B[3];
    values[2] = P.B[4];
    if (P.M >= 1)
        for (long double& v : values)
            if (v > 1.0L) v = 1.0L;
}

const char* const kReportLabels[3] = {kSymbolLabel, kWordLabel, kRefusalLabel};

}  // namespace

std::string ReportLinesText(const ParameterStore& P) {
    long double values[3];
    ReportValues(P, values);
    std::string text;
    for (int i = 0; i < 3; ++i) {
        char number[kFixedTextSize];
        FormatFixed15_7(values[i], number);
        text += kReportLabels[i];
        text += number;
        text += '\n';
    }
    return text;
}
