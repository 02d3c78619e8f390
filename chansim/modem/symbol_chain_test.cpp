/*
 * Drives single symbols and whole blocks through the modem and channel with settings whose samples
 * can be worked out by hand, then checks the samples, the printed lines and the generator state.
 * The tests start from a plain chain that passes symbols through and switch on the models they
 * need. Successive blocks share one generator and one model state, so they must be sent in order
 * of t: symbol 1 starts the sequences and later symbols step what it left. The last test runs a
 * prebuilt chain beside the symbol-by-symbol form on separate copies and compares them after every
 * block.
 */
#include "base/console_capture_test.h"
#include "modem/symbol_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "coding/decoder.h"
#include "modem/capture_test.h"
#include "modem/detector.h"
#include "modem/fading.h"
#include "modem/sync_errors.h"

namespace {

using modem_test::Advance;

// Every run starts here, so a final IX can be compared with Advance(kSeed, draws), which checks
// the number of draws as well as the values.
constexpr int32_t kSeed = 4242;

// No fading, ideal detector, constant timing offset, the coherent window
// channel with a window of one symbol and no interference: the output is
// the current symbol at tau = 0, the next one at tau = 1 and the previous
// one at tau = -1.
struct Models {
    Selectors V{};
    RealParams A = console_test::RecordedParams();
    ModelState S{};
    // Held by value, like the state S, so copying a Models forks the run: both copies then draw
    // the same sequence independently.
    int32_t IX = kSeed;
};

Models Plain(long double tau) {
    Models p;
    p.V[3] = 1;
    p.V[4] = 1;
    p.V[6] = 1;
    p.V[7] = 1;
    // Any decoder type but 5 has the offset worked out anew for each symbol; signal type 1 below
    // lets the channel see the real neighbours.
    p.V[8] = 1;
    p.V[9] = 1;
    p.A[131] = Store6(tau);
    p.A[171] = Store6(1.0L);
    return p;
}

// Symbols count from 1 in all three arrays. The zeroed received block lets a test see which
// entries were written.
struct Block {
    Word sent{};
    Word next{};
    RealBlock received{};
    int32_t prev = 0;
};

// Symbols a, b, c = 3, 5, 7 after 2, followed by a block starting with 11.
Block ThreeSymbols() {
    Block b;
    b.prev = 2;
    b.sent[1] = 3;
    b.sent[2] = 5;
    b.sent[3] = 7;
    b.next[1] = 11;
    b.next[2] = 13;
    return b;
}

// IX and S go in by reference, so a second call with t + 1 continues the run where the first one
// stopped.
void Send(Models& p, Block& b, int32_t t, int32_t NS) {
    TransmitBlock(t, ModelContext{p.A, p.V, p.IX, p.S}, BlockSymbols{b.sent, NS, b.prev, b.next}, b.received);
}

TEST(TransmitBlock, NeighbourTriples) {
    const struct {
        long double tau;
        int32_t signal;
        long double out[3];
    } cases[] = {
        {0.0L, 1, {3, 5, 7}},  {1.0L, 1, {5, 7, 11}},  {-1.0L, 1, {2, 3, 5}},
        {0.0L, 2, {3, 5, 7}},  {1.0L, 2, {0, 0, 0}},   {-1.0L, 2, {0, 0, 0}},
        {0.5L, 2, {1.5, 2.5, 3.5}},
    };
    // With tau = 1 the third symbol yields next[1] = 11, with tau = -1 the first yields prev = 2.
    // Signal type 2 puts 0 in place of the neighbours, so tau = 0.5 leaves half the window on the
    // symbol: 3 gives 1.5.
    for (const auto& c : cases) {
        Models p = Plain(c.tau);
        p.V[9] = c.signal;
        Block b = ThreeSymbols();
        Send(p, b, 1, 3);
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(b.received[k].v, c.out[k - 1]) << c.tau << " V[9]=" << c.signal << " k=" << k;
        // The entry past NS keeps its initial 0: only symbols 1..NS are written.
        EXPECT_EQ(b.received[4].v, 0.0L);
    }
}

TEST(TransmitBlock, OneSymbolBlockTakesBothNeighboursFromOutside) {
    for (long double tau : {1.0L, -1.0L}) {
        Models p = Plain(tau);
        Block b = ThreeSymbols();
        // NS = 1 although sent[2] holds 5: the next neighbour must come from the following block
        // (11), not from the rest of the array.
        Send(p, b, 1, 1);
        EXPECT_EQ(b.received[1].v, tau > 0 ? 11.0L : 2.0L);
    }
}

TEST(TransmitBlock, SymbolNumbersCountOnAcrossBlocks) {
    // A fade with period 100 and width 10: symbol n has the amplitude
    // exp(-(n / 10)^2), and the channel passes it on for a symbol +1.
    Models p = Plain(0.0L);
    p.V[6] = 3;
    p.A[161] = Store6(100.0L);
    p.A[162] = Store6(0.1L);
    Block b;
    b.prev = 1;
    for (int k = 1; k <= 3; ++k) b.sent[k] = 1;
    for (int32_t t = 1; t <= 3; ++t) {
        Send(p, b, t, 3);
        for (int k = 1; k <= 3; ++k) {
            // The symbol number runs on over the blocks: t = 2, k = 1 is n = 4. A count restarted
            // in each block would repeat the first three amplitudes.
            const long double n = (t - 1) * 3 + k;
            // The stored form of 0.1 is used, not the literal, because the comparison below is
            // exact.
            const long double x = Store6(0.1L) * n;
            EXPECT_EQ(b.received[k].v, Store6(expl(-(x * x))).v) << t << " " << k;
        }
    }
}

TEST(TransmitSymbol, ModelsRunInTheirFixedOrder) {
    // Every model draws: fading, detector, synchronisation errors, in this
    // order, each on the generator state the one before left behind.
    Models p = Plain(0.0L);
    p.V[6] = 2;
    p.V[4] = 2;
    p.V[3] = 2;
    p.A[161] = Store6(0.2L);
    p.A[162] = Store6(0.9L);
    p.A[163] = Store6(1.0L);
    p.A[141] = Store6(0.3L);
    p.A[142] = Store6(0.8L);
    p.A[143] = Store6(0.1L);
    p.A[132] = Store6(0.05L);
    p.A[133] = Store6(0.7L);
    // The copy is taken before the first draw; q then calls the three models by hand while p goes
    // through TransmitSymbol.
    Models q = p;
    for (int32_t n = 1; n <= 5; ++n) {
        Real6 y;
        TransmitSymbol(n, ModelContext{p.A, p.V, p.IX, p.S}, {1, -1, 1}, y);

        Real6 fading, cos_phi, sin_phi, tau;
        Fading(n, ModelContext{q.A, q.V, q.IX, q.S}, fading);
        SyncDetector(n, ModelContext{q.A, q.V, q.IX, q.S}, fading, cos_phi, sin_phi);
        SyncErrors(n, ModelContext{q.A, q.V, q.IX, q.S}, fading, tau);
        EXPECT_EQ(p.IX, q.IX) << n;
        for (int i = 1; i <= 16; ++i) EXPECT_EQ(p.S[i].v, q.S[i].v) << n << " S[" << i << "]";
        // Compared apart from S[1..16] because SyncErrors only returns the offset; storing it in
        // S[17] is left to TransmitSymbol.
        EXPECT_EQ(p.S[17].v, tau.v) << n;
        // tau is small: the window stays in the current symbol or reaches
        // a neighbour of the same value +1 while the symbol is -1.
        const long double level = fading * (-1.0L * cos_phi - 0.0L * sin_phi);
        // Symbol and neighbour differ by 2, so a window shifted by tau moves the sample by about 2
        // * |tau| * fading; the bound allows twice that, plus rounding.
        EXPECT_NEAR(y, level, 2.0L * fabsl(tau) * 2.0L * fading + 1e-11L) << n;
    }
    // The timing sequence takes 24 draws at the first symbol and 12 at each later one. All three
    // models together take 121, then 61 for each of four symbols, 365 in all.
    EXPECT_EQ(p.IX, Advance(kSeed, (48 + 49 + 24) + 4 * (24 + 25 + 12)));
}

TEST(TransmitBlock, TimingOffsetHeldWithDecoderType5) {
    // With decoder type 5 the offset of the first symbol of the run holds
    // for the whole run; otherwise it is worked out for every symbol.
    for (int32_t decoder : {5, 1}) {
        Models p = Plain(0.0L);
        p.V[3] = 2;
        p.V[8] = decoder;
        p.A[132] = Store6(0.1L);
        p.A[133] = Store6(0.5L);
        Block b = ThreeSymbols();
        Send(p, b, 1, 3);
        const Real6 first = p.S[17];
        EXPECT_NE(first.v, 0.0L);
        int32_t ix = Advance(kSeed, 24 + 2 * 12);
        if (decoder == 5) {
            // S[1] is the noise sequence itself; still equal to the held offset, it shows that the
            // sequence was not stepped after symbol 1.
            EXPECT_EQ(p.S[1].v, first.v);
            ix = Advance(kSeed, 24);
        }
        EXPECT_EQ(p.IX, ix) << decoder;
        // Symbols 4 to 6 of the same run: a held offset must outlast the block, not be renewed at
        // its first symbol.
        Send(p, b, 2, 3);
        if (decoder == 5) {
            EXPECT_EQ(p.S[17].v, first.v);
            EXPECT_EQ(p.IX, Advance(kSeed, 24));
        } else {
            EXPECT_EQ(p.S[17].v, p.S[1].v);
            EXPECT_NE(p.S[17].v, first.v);
            // Six symbols in all: 24 draws for the first and 12 for each of the other five, 84
            // together.
            EXPECT_EQ(p.IX, Advance(kSeed, 24 + 5 * 12));
        }
    }
}

TEST(TransmitBlock, HeldOffsetCountsTheReservedSynchronisationOnce) {
    for (int32_t decoder : {5, 2}) {
        Models p = Plain(0.0L);
        p.V[3] = 5;
        p.V[8] = decoder;
        Block b = ThreeSymbols();
        const std::string path = modem_test::CapturePath("held");
        const int saved = modem_test::BeginCapture(path);
        Send(p, b, 1, 3);
        Send(p, b, 2, 3);
        const std::string out = modem_test::EndCapture(saved, path);
        std::string expected;
        // A held offset calls the synchronisation model once in the run, giving one line;
        // otherwise two blocks of three symbols give six.
        for (int i = 0; i < (decoder == 5 ? 1 : 6); ++i) expected += modem_test::PlaceholderLine("R08C4");
        EXPECT_EQ(out, expected) << decoder;
        EXPECT_EQ(p.S[17].v, 0.0L);
        EXPECT_EQ(b.received[2].v, 5.0L);
    }
}

TEST(TransmitBlock, UnknownSignalTypeAnnouncedPerSymbolAndSentAsType1) {
    for (int32_t signal : {0, 3, -2}) {
        // An offset of a whole symbol tells the signal types apart: type 1 delivers the next
        // symbol, type 2 would deliver 0.
        Models p = Plain(1.0L);
        p.V[9] = signal;
        Block b = ThreeSymbols();
        const std::string path = modem_test::CapturePath("signal");
        const int saved = modem_test::BeginCapture(path);
        Send(p, b, 1, 3);
        const std::string out = modem_test::EndCapture(saved, path);
        const std::string value = std::to_string(signal);
        std::string lines;
        for (int k = 0; k < 3; ++k)
            lines += modem_test::Cp866(" K= " + value + "\n" + " Неверно задан тип сигнала V[9]= " + value + "\n");
        EXPECT_EQ(out, lines) << signal;
        EXPECT_EQ(b.received[1].v, 5.0L);
        EXPECT_EQ(b.received[2].v, 7.0L);
        EXPECT_EQ(b.received[3].v, 11.0L);
    }
}

TEST(TransmitBlock, PlaceholderLinesComeInChainOrder) {
    // Reserved fading, detector and synchronisation types, then the signal
    // type message, for each symbol.
    Models p = Plain(0.0L);
    p.V[6] = 4;
    p.V[4] = 7;
    p.V[3] = 10;
    p.V[9] = 9;
    Block b = ThreeSymbols();
    const std::string path = modem_test::CapturePath("order");
    const int saved = modem_test::BeginCapture(path);
    Send(p, b, 1, 2);
    const std::string out = modem_test::EndCapture(saved, path);
    std::string one = modem_test::PlaceholderLine("R08B6") + modem_test::PlaceholderLine("R08DF") +
                      modem_test::PlaceholderLine("R08C9") +
                      modem_test::Cp866(" K= 9\n Неверно задан тип сигнала V[9]= 9\n");
    EXPECT_EQ(out, one + one);
    // The samples equal the symbols, so the reserved models leave amplitude, reference and offset
    // neutral; the unchanged IX below shows that they draw nothing.
    EXPECT_EQ(b.received[1].v, 3.0L);
    EXPECT_EQ(b.received[2].v, 5.0L);
    EXPECT_EQ(p.IX, kSeed);
}

}  // namespace

TEST(SendBlock, ChosenChainGivesTheDispatchedValues) {
    // Every channel type with the modem constant or not, signal types 1
    // and 2, a held offset (decoder 5) and a late one, noise on.
    struct Case {
        int32_t channel, fading, signal, decoder;
        long double tau;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 0.0L}, {1, 1, 2, 5, 0.2L}, {2, 1, 1, 1, -0.3L}, {3, 1, 1, 1, 0.1L},
        {4, 1, 2, 1, 0.0L}, {5, 1, 1, 1, 0.3L}, {6, 1, 1, 1, 0.0L},  {7, 1, 1, 1, 0.0L},
        {1, 3, 1, 5, 0.2L}, {1, 2, 1, 1, 0.0L},
    };
    for (const Case& c : cases) {
        auto P = std::make_unique<ParameterStore>();
        *P = ParameterStore{};
        P->NS = 5;
        P->IX = kSeed;
        P->V[3] = 1;
        P->V[4] = 1;
        P->V[6] = c.fading;
        P->V[7] = c.channel;
        P->V[8] = c.decoder;
        P->V[9] = c.signal;
        P->A[131] = Store6(c.tau);
        P->A[151] = Store6(0.6L);
        P->A[161] = Store6(c.fading == 2 ? 0.4L : 10.0L);
        P->A[162] = Store6(0.5L);
        P->A[163] = Store6(0.8L);
        P->A[171] = Store6(c.channel == 5 || c.channel == 7 ? 0.5L : 0.8L);
        P->A[174] = Store6(0.25L);
        auto T = std::make_unique<TrialStorage>();
        std::memset(T.get(), 0, sizeof *T);
        for (int32_t k = 1; k <= 5; ++k) {
            // The sent symbols alternate from +1 to +1 and the next word starts with -1, so the
            // neighbour after the last symbol differs from it and a wrong one can show.
            T->SentWord[k] = k % 2 ? 1 : -1;
            T->NextWord[k] = k % 3 ? -1 : 1;
        }
        T->PrevSymbol = 1;
        // Copied once the set-up is complete, so both forms start from equal parameters, words and
        // state but share no generator.
        auto P2 = std::make_unique<ParameterStore>(*P);
        auto T2 = std::make_unique<TrialStorage>(*T);
        SymbolChain chain;
        BuildSymbolChain(P->V, chain);
        // V[3] and V[4] are 1 in every case, so the fading type alone decides whether the modem is
        // constant.
        EXPECT_EQ(chain.constant_modem, c.fading == 1);
        for (int32_t t = 1; t <= 4; ++t) {
            SendBlock(chain, t, *P, *T);
            TransmitBlock(t, ModelContext{P2->A, P2->V, P2->IX, T2->S}, BlockSymbols{T2->SentWord, 5, T2->PrevSymbol, T2->NextWord}, T2->Received);
            for (int32_t k = 1; k <= 5; ++k) {
                // SendBlock may leave decisions instead of samples. The expected ones are then
                // formed from the other side's sample with the same A[191].
                if (T->DecisionsAhead != 0) {
                    // The hard decisions made with the noise (decoder 1), in
                    // place of the samples.
                    int32_t d;
                    Real6 r;
                    HardDecisionReference(T2->Received[k], P2->A[191], d, r);
                    EXPECT_EQ(T->Decided[k], d) << "type " << c.channel << " block " << t << " symbol " << k;
                    continue;
                }
                EXPECT_EQ(T->Received[k].v, T2->Received[k].v)
                    << "type " << c.channel << " block " << t << " symbol " << k;
            }
            // Checked after each block, so a difference in the number of draws shows in the block
            // where it arises.
            EXPECT_EQ(P->IX, P2->IX);
            // The state must agree too, S[17] included, even where the constant modem lets the
            // chain pass over the three models.
            for (int i = 1; i <= 20; ++i) EXPECT_EQ(T->S[i].v, T2->S[i].v) << "S[" << i << "]";
        }
    }
}
