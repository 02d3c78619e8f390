/*
 * Checks which stop causes are read off a parameter store and how they are worded in the stop
 * line. Each case starts from a fresh Link(), which has no causes, and changes a few entries, so
 * what is then named comes from those changes.
 */
#include "engine/stop_causes.h"

#include <gtest/gtest.h>

#include "base/stops.h"

namespace {

// A working link: source 7, binary code, window channel of width 1.
ParameterStore Link() {
    ParameterStore P{};
    P.NS = 4;
    P.JU = 16;
    P.M = 10;
    P.IX = 1;
    for (int i : {1, 2, 3, 6, 7, 8, 9}) P.V[i] = 1;
    // Must follow the loop, which has just set V[1] to 1.
    P.V[1] = 7;
    P.A[171] = Store6(1.0L);
    return P;
}

// Joins status and text in the order found, so one string comparison checks causes, statuses and
// order together.
std::string Causes(const ParameterStore& P) {
    std::vector<StopCause> causes;
    FindStopCauses(P, causes);
    std::string text;
    for (const StopCause& c : causes) text += std::to_string(c.status) + " " + c.text + "; ";
    return text;
}

TEST(StopCauses, NamedOnlyWhereTheParametersMakeThem) {
    EXPECT_EQ(Causes(Link()), "");
    ParameterStore P = Link();
    P.A[171] = Store6(0.0L);
    EXPECT_EQ(Causes(P), "200 in the window channel (A[171] = 0); 207 in the window channel (A[171] = 0); ");
    P = Link();
    P.V[7] = 5;
    P.A[171] = Store6(1.0L);
    P.A[174] = Store6(0.0L);
    EXPECT_EQ(Causes(P), "200 in the limiter channel (A[174] = 0); ");
    // The limiter moves from 200 to 207 once both entries are 0, the statuses of 1/0 and 0/0.
    P.A[171] = Store6(0.0L);
    EXPECT_EQ(Causes(P), "207 in the limiter channel (A[171] = 0, A[174] = 0); ");
    P = Link();
    P.V[1] = 2;
    P.A[3] = Store6(-1.5L);
    P.JU = 1;
    // A[5] and A[6] count as equal because the zeroed store leaves both at 0.
    EXPECT_EQ(Causes(P), "207 in the message source quantiser (JU = 1, A[5] = A[6]); "
                         "207 in the message source (|A[3]| > 1); ");
    // A selector that does not reach the model names nothing.
    P = Link();
    P.V[6] = 2;
    P.A[162] = Store6(1.0L);
    EXPECT_EQ(Causes(P), "");
    // A[161] was 0 all along; only the selector makes it a cause.
    P.V[6] = 3;
    EXPECT_EQ(Causes(P), "200 in the periodic fading (A[161] = 0); ");
}

TEST(StopCauses, TheStopLineNamesThem) {
    ParameterStore P = Link();
    P.A[171] = Store6(0.0L);
    RunStop stop;
    stop.status = kDivisionByZero;
    // The same store also has a 207 cause for this channel, which the status filter keeps out of
    // the line.
    stop.cause = StopCauseText(P, kDivisionByZero);
    EXPECT_EQ(StopLine(stop),
              "chansim: division by zero in the window channel (A[171] = 0) (status 200)\n");
    stop.cause = StopCauseText(Link(), kDivisionByZero);
    EXPECT_EQ(StopLine(stop), "chansim: division by zero (status 200)\n");
    // Other statuses keep their plain words.
    EXPECT_EQ(StopCauseText(P, kFloatOverflow), "floating-point overflow");
}

}  // namespace
