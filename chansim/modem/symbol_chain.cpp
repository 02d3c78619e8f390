// The symbol chain: every symbol of a block goes through fading, the
// detector reference, the timing offset and the radio channel, in this
// fixed order, since all of them draw from the one generator state.
#include "modem/symbol_chain.h"

#include "channel/channel_models.h"
#include "channel/radio_channel.h"
#include "base/screen_text.h"
#include "base/placeholders.h"
#include "base/stops.h"
#include "modem/decisions_ahead.h"
#include "modem/detector.h"
#include "modem/fading.h"
#include "modem/sync_errors.h"
#include "base/model_table.h"
#include "modem/modem_tables.h"

void TransmitBlock(int32_t t, const ModelContext& context, const BlockSymbols& block,
                   RealBlock& Received) {
    const Word& SentWord = block.SentWord;
    const int32_t NS = block.NS;
    const int32_t PrevSymbol = block.PrevSymbol;
    const Word& NextWord = block.NextWord;
    // Symbol numbers count on in 32 bits, wrapping like the run's counters.
    const int64_t first = static_cast<int64_t>(t - 1) * NS;
    for (int32_t k = 1; k <= NS; ++k) {
        const int32_t n = static_cast<int32_t>(first + k);
        const int32_t prev = k == 1 ? PrevSymbol : SentWord[k - 1];
        const int32_t next = k == NS ? NextWord[1] : SentWord[k + 1];
        TransmitSymbol(n, context, {prev, SentWord[k], next}, Received[k]);
    }
}

void TransmitSymbol(int32_t n, const ModelContext& context, SymbolTriple symbols, Real6& received) {
    const Selectors& V = context.V;
    ModelState& S = context.S;
    const int32_t prev = symbols.prev;
    const int32_t cur = symbols.cur;
    const int32_t next = symbols.next;
    Real6 fading;
    Fading(n, context, fading);
    Real6 cos_phi;
    Real6 sin_phi;
    SyncDetector(n, context, fading, cos_phi, sin_phi);
    // With decoder type 5 one timing offset, found at the first symbol of
    // the run, holds for the whole run.
    Real6& tau = S[slot::kHeldOffset];
    if (V[selector::kDecoder] != 5 || n == 1) {
        Real6 offset = tau;
        SyncErrors(n, context, fading, offset);
        tau = offset;
    }

    ChannelSymbol sym{n, prev, cur, next, tau, cos_phi, sin_phi, fading};
    switch (V[selector::kSignal]) {
        case 1:
            break;
        case 2:
            // Neighbours do not spill into the symbol.
            sym.prev = 0;
            sym.next = 0;
            break;
        default:
            // Announced for every symbol; the symbol goes on as signal type 1.
            // A fault before the announcement stops the run without it.
            ModelLine(context.A.output, " K= ", V[selector::kSignal]);
            ModelLine(context.A.output, " Неверно задан тип сигнала V[9]= ", V[selector::kSignal]);
            break;
    }
    RadioChannel(sym, context, received);
}

void TransmitBlockState(int32_t t, const ModelContext& context, const BlockSymbols& block,
                        const SymbolChain& chain, const PassSteps& steps) {
    const int64_t channel_skip = steps.channel_skip;
    const Word& SentWord = block.SentWord;
    const int32_t NS = block.NS;
    const int64_t first = static_cast<int64_t>(t - 1) * NS;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    const Real6 one = Store6(1.0L);
    const Real6 zero = Store6(0.0L);
    for (int32_t k = 1; k <= NS; ++k) {
        const int32_t n = static_cast<int32_t>(first + k);
        // Read by the lock loops alone; the channel's state-only forms do not
        // read it. Without them the amplitude is not formed (1 stands in).
        Real6 fading = one;
        if (chain.fading_read)
            Fading(n, context, fading, steps.ahead);
        else
            FadingState(n, context, steps.ahead);
        SyncDetectorState(n, context, fading, steps.ahead);
        Real6& tau = S[slot::kHeldOffset];
        if (context.V[selector::kDecoder] != 5 || n == 1) {
            Real6 offset = tau;
            if (steps.ahead)
                SyncErrorsState(n, context, fading, offset, *steps.ahead);
            else
                SyncErrors(n, context, fading, offset);
            tau = offset;
        }
        if (channel_skip > 0) {
            // The channel's draws: the generator as UniformRandom leaves it
            // (the remainder takes the sign of the state).
            const int64_t magnitude = IX < 0 ? -static_cast<int64_t>(IX) : IX;
            const int64_t next = channel_skip * magnitude % 2147483647;
            IX = static_cast<int32_t>(IX < 0 ? -next : next);
            continue;
        }
        // The symbols as TransmitSymbol hands them on (signal type 1 or 2:
        // the others write while running and never reach the pass); the
        // reference is not formed, and no state-only channel reads it.
        ChannelSymbol sym{n,     k == 1 ? block.PrevSymbol : SentWord[k - 1],
                          SentWord[k], k == NS ? block.NextWord[1] : SentWord[k + 1],
                          tau,   one,
                          zero,  fading};
        if (chain.silent_neighbours) {
            sym.prev = 0;
            sym.next = 0;
        }
        chain.channel_state(sym, ChannelContext{context.A, context.V, IX, S});
    }
}

void BuildSymbolChain(const Selectors& V, SymbolChain& chain) {
    chain = SymbolChain{};
    chain.constant_modem = V[selector::kFading] == 1 &&
                           (V[selector::kDetector] == 0 || V[selector::kDetector] == 1) &&
                           V[selector::kTiming] == 1;
    chain.silent_neighbours = V[selector::kSignal] == 2;
    chain.announced_signal = V[selector::kSignal] != 1 && V[selector::kSignal] != 2;
    chain.channel = ChannelModelOf(V[selector::kChannel]);
    chain.channel_state = ChannelStateOf(V[selector::kChannel]);
    chain.fading_read = V[selector::kDetector] == 3 || V[selector::kTiming] == 4;
}

void SendBlock(const SymbolChain& chain, int32_t t, ParameterStore& P, TrialStorage& T) {
    const int32_t NS = P.NS;
    T.DecisionsAhead = 0;
    if (!chain.constant_modem || chain.announced_signal || chain.channel == nullptr) {
        TransmitBlock(t, ModelContext{P.A, P.V, P.IX, T.S},
                      BlockSymbols{T.SentWord, NS, T.PrevSymbol, T.NextWord}, T.Received);
        return;
    }
    // What Fading, SyncDetector and SyncErrors give for every symbol here:
    // Store6(1.0) and Store6(0.0) are 1 and 0 exactly, and the offset is
    // A[131], held in S[17] as the chain holds it.
    const Real6 one = Store6(1.0L);
    const Real6 zero = Store6(0.0L);
    T.S[slot::kHeldOffset] = P.A[entry::kTimingOffset];
    if (chain.channel == CoherentWindowChannel) {
        // A decoder that needs only the hard decisions gets them without
        // the samples or the symbol records (decisions_ahead.h).
        const ChannelSymbol modem{0, 0, 0, 0, T.S[slot::kHeldOffset], one, zero, one};
        if (DecideBlockAhead({modem, &T.SentWord[1], NS, T.PrevSymbol, T.NextWord[1], chain.silent_neighbours},
                             P, T))
            return;
    }
    const int64_t first = static_cast<int64_t>(t - 1) * NS;
    ChannelSymbol block[20];
    for (int32_t k = 1; k <= NS; ++k) {
        ChannelSymbol& sym = block[k - 1];
        sym.n = static_cast<int32_t>(first + k);
        sym.prev = k == 1 ? T.PrevSymbol : T.SentWord[k - 1];
        sym.cur = T.SentWord[k];
        sym.next = k == NS ? T.NextWord[1] : T.SentWord[k + 1];
        if (chain.silent_neighbours) {
            sym.prev = 0;
            sym.next = 0;
        }
        sym.tau = T.S[slot::kHeldOffset];
        sym.cos_phi = one;
        sym.sin_phi = zero;
        sym.fading = one;
    }
    // The coherent window channel takes the whole block at once where it
    // can prove the same samples (Gaussian noise only, and so on); the
    // symbols go one by one otherwise.
    if (chain.channel == CoherentWindowChannel) {
        Real6 y[20];
        if (CoherentWindowBlock(block, NS, P.A, P.IX, y)) {
            for (int32_t k = 1; k <= NS; ++k) T.Received[k] = y[k - 1];
            return;
        }
    }
    for (int32_t k = 1; k <= NS; ++k)
        chain.channel(block[k - 1], ChannelContext{P.A, P.V, P.IX, T.S}, T.Received[k]);
}
