// The block encoder: code table constructions by code type.
#include "coding/encoder.h"

#include <cmath>
#include <string>

#include "base/screen_text.h"
#include "base/placeholders.h"
#include "coding/coding_tables.h"
#include "base/stops.h"

namespace {

// Each writes the dimension error into `out` (none: it is not kept).
void ParityCheck(int32_t NS, int32_t JU, CodeTableArray& CodeTable, ModelOutput* out);
void Hadamard(int32_t NS, int32_t JU, CodeTableArray& CodeTable, ModelOutput* out);
void TwoCheckSymbols(int32_t NS, int32_t JU, CodeTableArray& CodeTable, ModelOutput* out);

}  // namespace

void BuildCodeTable(int32_t code, int32_t NS, int32_t JU, CodeTableArray& CodeTable,
                    ModelOutput* out) {
    switch (code) {
        case 1: BinaryWords(NS, JU, CodeTable, out); break;
        case 2: ParityCheck(NS, JU, CodeTable, out); break;
        case 4: Hadamard(NS, JU, CodeTable, out); break;
        case 6: TwoCheckSymbols(NS, JU, CodeTable, out); break;
        default:
            if (const char* name = CodeFamily().PlaceholderOf(code))
                Placeholder(out, name);
            else
                SelectorError(out, CodeFamily().selector_message.data(), code);
    }
}

namespace {

// The code dimensions do not fit the construction: JU and the word length
// it was given, and the run ends.
[[noreturn]] void DimensionError(ModelOutput* out, int32_t JU, int32_t k) {
    StopOnArithmeticFault();
    if (out != nullptr && out->kept && out->errors_shown) {
        ModelText(*out, " Неверно заданы параметры JU= ", JU, false);
        ModelText(*out, " NS= ", k, true);
    }
    RaiseErrorWithReason(" Неверно заданы параметры JU= ",
                         "code dimensions JU = " + std::to_string(JU) + ", NS = " +
                             std::to_string(k) + ": the code construction does not take them");
}

// 2 to the power k, as exp(k ln 2) rounded to the nearest integer.
int32_t PowerOfTwo(int32_t k) {
    const long double k_ln2 = k * logl(2.0L);
    return RoundToInt32(expl(k_ln2));
}

// Single parity check: every codeword has an odd number of -1 symbols.
void ParityCheck(int32_t NS, int32_t JU, CodeTableArray& CodeTable, ModelOutput* out) {
    if (PowerOfTwo(NS - 1) != JU) DimensionError(out, JU, NS);
    BinaryWords(NS - 1, JU, CodeTable, out);
    for (int32_t i = 1; i <= JU; ++i) {
        int32_t product = 1;
        for (int32_t j = 1; j <= NS - 1; ++j) product *= CodeTable[i][j];
        CodeTable[i][NS] = -product;
    }
}

// Sylvester construction of the Hadamard matrix of order NS.
void Hadamard(int32_t NS, int32_t JU, CodeTableArray& CodeTable, ModelOutput* out) {
    const long double order = logl(static_cast<long double>(NS)) / logl(2.0L) + 0.2L;
    const int32_t m = TruncToInt32(order);
    if (JU != NS || PowerOfTwo(m) != NS) DimensionError(out, JU, NS);
    CodeTable[1][1] = 1;
    if (NS < 2) return;
    for (int32_t s = 1; s <= m; ++s) {
        const Real6 half = Power(Store6(2.0L), Store6(static_cast<long double>(s - 1)));
        const int32_t h = TruncToInt32(half + 0.5L);
        for (int32_t i = 1; i <= h; ++i) {
            for (int32_t j = 1; j <= h; ++j) {
                CodeTable[j + h][i] = CodeTable[j][i];
                CodeTable[j][i + h] = CodeTable[j][i];
                CodeTable[j + h][i + h] = -CodeTable[j][i];
            }
        }
    }
}

// Information symbols in columns 1..NS-2; column NS-1 checks the odd
// columns 1, 3, 5, ..., column NS the even ones 2, 4, ...: each check
// symbol is minus the product of its information symbols (an empty
// product is +1).
void TwoCheckSymbols(int32_t NS, int32_t JU, CodeTableArray& CodeTable, ModelOutput* out) {
    const int32_t k = NS - 2;
    BinaryWords(k, JU, CodeTable, out);
    for (int32_t i = 1; i <= JU; ++i) {
        int32_t odd = 1;
        int32_t even = 1;
        for (int32_t j = 1; j <= k; j += 2) odd *= CodeTable[i][j];
        for (int32_t j = 2; j <= k; j += 2) even *= CodeTable[i][j];
        CodeTable[i][NS - 1] = -odd;
        CodeTable[i][NS] = -even;
    }
}

}  // namespace

void BinaryWords(int32_t k, int32_t JU, CodeTableArray& CodeTable, ModelOutput* out) {
    if (PowerOfTwo(k) != JU) DimensionError(out, JU, k);
    for (int32_t j = 1; j <= k; ++j) CodeTable[1][j] = -1;
    for (int32_t i = 2; i <= JU; ++i) {
        for (int32_t j = 1; j <= k; ++j) CodeTable[i][j] = CodeTable[i - 1][j];
        // Count up by one: flip from the last column until a -1 becomes +1.
        for (int32_t p = k; p >= 1; --p) {
            CodeTable[i][p] = -CodeTable[i][p];
            if (CodeTable[i][p] == 1) break;
        }
    }
}

Real6 Power(Real6 x, Real6 y) {
    if (x > 0.0L) return Store6(expl(y * logl(x)));
    if (x < 0.0L) return Store6(expl(y * logl(-x)));
    return Store6(y == 0.0L ? 1.0L : 0.0L);
}
