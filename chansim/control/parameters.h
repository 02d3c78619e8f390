// The parameter store of the link simulator and its real type.
//
// Real6 is the storage form of every real value of chansim: a 40-bit
// mantissa (39-bit fraction plus the hidden bit), binary exponent from
// 2^-128 up to just below 2^127. Arithmetic between stores is done in
// long double (x87 extended, 64-bit mantissa); a value is rounded to Real6
// only where it is stored, and only through Store6(), so every store point
// is visible in the code. Reading a Real6 gives its exact long double value.
#pragma once

#include <cstdint>

struct Real6 {
    long double v;  // always a value representable in 40 bits (or 0)
    operator long double() const { return v; }
};

// Rounds x to the 40-bit mantissa, half away from zero on the first dropped
// bit; a rounded magnitude below 2^-128 gives 0; one above the largest Real6
// stops the run with the floating-point overflow status 205 (an infinity
// too; a NaN stops with the invalid-operation status 207). Defined inline
// below.

// The rare cases of Store6: zero, values near or beyond the ends of the
// range, a carry out of the mantissa, infinities and NaNs.
Real6 Store6Slow(long double x);

// Store6 is on every path of the simulation, so the common case (a value
// well inside the range) is done inline on the bits of the extended format:
// 64-bit mantissa with explicit integer bit, then sign and 15-bit exponent.
inline Real6 Store6(long double x) {
    union {
        long double f;
        struct {
            uint64_t mant;
            uint16_t sign_exp;
        } bits;
    } u;
    u.f = x;
    const uint32_t exp = u.bits.sign_exp & 0x7fffu;
    // Exponents 2^-128 .. 2^126 are inside the Real6 range whatever the rounding.
    if (exp - (16383u - 128u) <= 254u) {
        const uint64_t rounded = u.bits.mant + (uint64_t{1} << 23);
        if (rounded >= u.bits.mant) {  // no carry out of the top bit
            u.bits.mant = rounded & ~((uint64_t{1} << 24) - 1);
            return Real6{u.f};
        }
    }
    return Store6Slow(x);
}

// The six-byte form: byte 0 exponent with bias 129 (0 for the value 0),
// bytes 1..5 the 39-bit fraction least significant first, sign in the top
// bit of byte 5.
void Real6Bytes(Real6 x, unsigned char out[6]);

// Conversions from a real to a 32-bit integer: to the nearest integer with
// halves to the even neighbour, or dropping the fraction. A value that does
// not fit stops the run with status 207.
int32_t RoundToInt32(long double x);
int32_t TruncToInt32(long double x);

// 1-based arrays of the store: element 0 is never used.
using Selectors = int32_t[21];   // V[1..20]
using RealParams = Real6[251];   // A[1..250]
using Results = Real6[21];       // B[1..20]

struct ParameterStore {
    int32_t NS;  // codeword length in symbols
    int32_t JU;  // number of messages (codewords in the code table)
    int32_t M;   // number of blocks to simulate
    int32_t IX;  // generator seed, then its running state
    Selectors V;
    RealParams A;
    Results B;
};

// The one parameter store of the run.
extern ParameterStore Params;
