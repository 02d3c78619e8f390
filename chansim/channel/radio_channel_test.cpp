/*
 * Sends one symbol through RadioChannel for different values of V[7] and checks the three outcomes
 * of the dispatch: a model writes y, a reserved type writes a console line and leaves everything
 * else alone, and an unknown type ends the program with a message.
 */
#include "channel/radio_channel.h"

#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <string>

#include "base/console_capture_test.h"
#include "channel/interference.h"

namespace {

struct Dispatch : testing::Test {
    RealParams A = console_test::RecordedParams();
    Selectors V{};
    ModelState S{};
    int32_t IX = 31337;
    // A value that shows whether y was left untouched.
    Real6 y = Store6(0.375L);
    // The neighbours have the opposite sign to the current symbol, so any share of them in the
    // window would change the output.
    ChannelSymbol sym{1, -1, 1, -1, Store6(0.0L), Store6(1.0L), Store6(0.0L), Store6(1.0L)};
};

TEST_F(Dispatch, IdealCoherentChannelPassesTheSymbol) {
    V[7] = 1;
    // With offset 0 the window [0, 0.8] lies wholly inside the current symbol.
    A[171] = Store6(0.8L);
    for (int32_t s : {1, -1}) {
        sym.cur = s;
        RadioChannel(sym, ChannelContext{A, V, IX, S}, y);
        EXPECT_EQ(y.v, s);
    }
    V[7] = 2;
    // Depth 0.5 gives symbol -1 the level (1 - 0.5) / (1 + 0.5), a third.
    A[172] = Store6(0.5L);
    sym.cur = -1;
    RadioChannel(sym, ChannelContext{A, V, IX, S}, y);
    EXPECT_EQ(y.v, Store6(0.5L / 1.5L).v);
    EXPECT_EQ(IX, 31337);
}

TEST_F(Dispatch, ReservedTypesWriteTheirLineAndChangeNothing) {
    A[151] = Store6(1.0L);  // noise on: still nothing is drawn
    S[7] = Store6(0.5L);
    // Indexed by type - 8: type 8 gives Z, 9 gives B and 25 gives R.
    const char letters[] = "ZBCDEFGHIJKLMNOPQR";
    for (int32_t type = 8; type <= 25; ++type) {
        V[7] = type;
        console_test::StartCapture();
        RadioChannel(sym, ChannelContext{A, V, IX, S}, y);
        RadioChannel(sym, ChannelContext{A, V, IX, S}, y);
        const std::string line = console_test::Cp866(std::string("Procedure R08C") +
                                                     letters[type - 8] + " отсутствует;\n");
        EXPECT_EQ(console_test::EndCapture(), line + line) << "V[7]=" << type;
        EXPECT_EQ(y.v, 0.375L);
        EXPECT_EQ(IX, 31337);
        EXPECT_EQ(S[7].v, 0.5L);
    }
}

TEST_F(Dispatch, TypeOutsideTheListStops) {
    // 0 and 26 lie just outside the types that are expected to be known.
    for (int32_t type : {0, 26, -1, 1000}) {
        V[7] = type;
        const std::string path = console_test::ChildOutputPath();
        EXPECT_EXIT(
            {
                stop_test::EndAsTheProgram([&] {
                    console_test::RedirectChildOutput(path);
                    RadioChannel(sym, ChannelContext{A, V, IX, S}, y);
                });
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(console_test::ChildOutput(path),
                  console_test::Cp866(" Неверно задан тип радиоканала V[7]= ") +
                      std::to_string(type) + "\n");
    }
}

}  // namespace
