// Relative (differential) phase keying: the symbols are differentially
// encoded, the encoded stream goes through an inner channel model, and the
// detector compares each inner output with the previous one: the same sign
// means +1, opposite signs -1. The decided value keeps the magnitude of the
// inner output, so the decoder still sees a soft value.
//
// DifferentialCoherentChannel (type 6) uses the coherent window channel,
// DifferentialLimiterChannel (type 7) the limiter channel. Both keep the
// encoder in S[11] (encoded current symbol) and S[12] (encoded next
// symbol) and the previous inner output in S[13], across blocks.
#include <cmath>

#include "channel/channel_models.h"

namespace {

// Product of two symbol values in 32-bit arithmetic, wrapping instead of
// overflowing.
int32_t SymbolProduct(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) * b));
}

// Encodes the symbols of this call into the inner model's symbols and
// records the encoder state. The first symbol of the run starts afresh from
// the reference +1; after it, the encoded current symbol is the previous
// one times the current symbol value, so that a consistent symbol stream
// gives, at symbol n, the product of the symbol values 1..n.
ChannelSymbol Encode(const ChannelSymbol& sym, ModelState& S) {
    ChannelSymbol encoded = sym;
    if (sym.n == 1) {
        encoded.prev = 1;
        encoded.cur = sym.cur;
    } else {
        const int32_t p = RoundToInt32(S[slot::kDifferentialCurrent]);
        encoded.prev = p;
        encoded.cur = SymbolProduct(p, sym.cur);
    }
    encoded.next = SymbolProduct(sym.next, encoded.cur);
    S[slot::kDifferentialCurrent] = Store6(encoded.cur);
    S[slot::kDifferentialNext] = Store6(encoded.next);
    return encoded;
}

// Sign decision against the previous inner output; the inner output of
// the first symbol passes through. The output sample is written last.
void Decide(int32_t n, Real6 inner, Real6& y, ModelState& S) {
    Real6 out = inner;
    if (n != 1) {
        const long double product = inner * S[slot::kDifferentialOutput];
        const long double magnitude = fabsl(inner);
        out = Store6(product <= 0.0L ? -magnitude : magnitude);
    }
    S[slot::kDifferentialOutput] = inner;
    y = out;
}

}  // namespace

void DifferentialCoherentChannel(const ChannelSymbol& sym, const ChannelContext& context,
                                 Real6& y) {
    const ChannelSymbol encoded = Encode(sym, context.S);
    Real6 inner;
    CoherentWindowChannel(encoded, context, inner);
    Decide(sym.n, inner, y, context.S);
}

// The encoded current symbol is worked out as in type 6 (the previous
// encoded symbol times the current symbol value), not taken over from the
// encoded next symbol of the previous call: with signal type 2 the next
// symbol is passed as 0, and that would turn every encoded symbol from the
// second on into 0. With a consistent symbol stream both give the same
// sequence.
void DifferentialLimiterChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y) {
    const ChannelSymbol encoded = Encode(sym, context.S);
    Real6 inner;
    LimiterChannel(encoded, context, inner);
    Decide(sym.n, inner, y, context.S);
}

// The encoder runs as in the channel, since it carries the encoded symbols;
// the previous inner output is left as it is: the block before a chunk's
// first block is sent in full, which leaves it as the run does.
void DifferentialCoherentChannelState(const ChannelSymbol& sym, const ChannelContext& context) {
    WindowChannelState(Encode(sym, context.S), context);
}

void DifferentialLimiterChannelState(const ChannelSymbol& sym, const ChannelContext& context) {
    LimiterChannelState(Encode(sym, context.S), context);
}
