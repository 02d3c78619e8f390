// The parameter store of the link simulator and its real type.
//
// Real6 is the storage form of every real value of chansim: a 40-bit
// mantissa (39-bit fraction plus the hidden bit), binary exponent from
// 2^-128 up to just below 2^127. Arithmetic between stores is done in
// long double (x87 extended, 64-bit mantissa); a value is rounded to Real6
// only where it is stored, and only through Store6(), so every store point
// is visible in the code. Reading a Real6 gives its exact long double value.
//
// The value is kept in a double: every stored value has 40 significant bits
// and a magnitude from 2^-128 to below 2^127 (or is 0), which a double
// holds exactly, so keeping it there and reading it back as long double
// gives the same number. Doubles move between memory and registers far
// faster than the 80-bit extended format, and every stage passes stored
// values around.
#pragma once

#include <cstdint>

struct Real6 {
    double v;  // always a value representable in 40 bits (or 0)
    operator long double() const { return v; }
};

// Rounds x to the 40-bit mantissa, half away from zero on the first dropped
// bit; a rounded magnitude below 2^-128 gives 0; one above the largest Real6
// stops the run with the floating-point overflow status 205 (an infinity
// too; a NaN stops with the invalid-operation status 207). Defined inline
// below.

// The exact rounding on the bits of the extended format; Store6 takes it
// for zero and for values near or beyond the ends of the range.
Real6 Store6Slow(long double x);

// Store6 is on every path of the simulation, so the common case is done in
// registers, without taking the extended value apart in memory. Splitting x
// as (c * x) + (x - c * x) with c = 2^24 + 1 gives the nearest value of 40
// significant bits, and with c = 2^23 + 1 the nearest of 41 bits. When the
// 40-bit split differs from x but the 41-bit one equals it, x lies exactly
// halfway between two 40-bit values, and the split may have taken either:
// the other one is 2x minus it (exact), and the one away from zero is kept.
// Magnitudes from 2^-128 to the largest Real6 stay inside the range
// whatever the rounding.
inline Real6 Store6(long double x) {
    const long double kSplit40 = 16777217.0L;
    const long double kSplit41 = 8388609.0L;
    const long double kSmallest = 0x1p-128L;
    const long double kLargest = 0x1.fffffffffep126L;
    const long double magnitude = __builtin_fabsl(x);
    if (magnitude >= kSmallest && magnitude <= kLargest) {
        const long double scaled = kSplit40 * x;
        const long double nearest40 = scaled + (x - scaled);
        if (nearest40 == x) return Real6{static_cast<double>(x)};
        const long double scaled41 = kSplit41 * x;
        const long double nearest41 = scaled41 + (x - scaled41);
        if (nearest41 != x) return Real6{static_cast<double>(nearest40)};
        const long double other = (x + x) - nearest40;
        return Real6{static_cast<double>(__builtin_fabsl(other) > __builtin_fabsl(nearest40) ? other : nearest40)};
    }
    if (magnitude == 0.0L) return Real6{0.0};  // either zero stores as +0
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

// How every Gaussian number of a run is drawn: the sum of twelve uniform
// numbers (the program's own form, the default), or a true normal number
// by the Box-Muller transform of two successive states of the same
// generator (--noise normal).
enum class GaussianForm { kSum12 = 0, kNormal = 1 };

// 1-based arrays of the store: element 0 is never used.
using Selectors = int32_t[21];   // V[1..20]
using Results = Real6[21];       // B[1..20]

// The real parameters A[1..250] of the models, and the Gaussian form that
// every model drawing Gaussian numbers uses with them: part of the run's
// parameters, so that runs with different forms can go on side by side.
// A store of zero bytes (or a value-initialised one) holds the default
// form; the record stays trivial, so that stores can be cleared and copied
// as bytes.
struct ModelOutput;

struct RealParams {
    Real6 a[251];
    GaussianForm gaussian;
    // Where the models write and count their lines while the run's blocks
    // run (base/placeholders.h): the record of the run or of its chunk,
    // set by the run on its own copy of the store. Null in a store that no
    // run holds: a model then writes on the console directly.
    ModelOutput* output = nullptr;
    Real6& operator[](int i) { return a[i]; }
    const Real6& operator[](int i) const { return a[i]; }
};

struct ParameterStore {
    int32_t NS;  // codeword length in symbols
    int32_t JU;  // number of messages (codewords in the code table)
    int32_t M;   // number of blocks to simulate
    int32_t IX;  // generator seed, then its running state
    Selectors V;
    RealParams A;
    Results B;
};

