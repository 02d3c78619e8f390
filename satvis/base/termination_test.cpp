// The termination signals: the handler records the signal and removes the
// pending temporary, and leaves the rest to the normal path. Each case runs
// in a child process of its own (the recorded signal stays for the process).
#include "base/termination.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string NewTemporary() {
    char name[] = "/tmp/satvis_termination_XXXXXX";
    const int fd = ::mkstemp(name);
    ::close(fd);
    return name;
}

TEST(TerminationSignals, TheHandlerRecordsRemovesTheTemporaryAndReturns) {
    const std::string temporary = NewTemporary();
    EXPECT_EXIT(
        {
            WatchTerminationSignals();
            SetPendingTemporary(temporary.c_str());
            if (TerminationSignal() != 0) _exit(3);
            ::raise(SIGTERM);
            // The process goes on: the normal path decides what follows.
            if (TerminationSignal() != SIGTERM) _exit(4);
            if (::access(temporary.c_str(), F_OK) == 0) _exit(5);
            // Each write to a closed pipe raises SIGPIPE again; it is no
            // second signal.
            ::raise(SIGPIPE);
            ::raise(SIGPIPE);
            if (TerminationSignal() != SIGTERM) _exit(6);
            EndByTermination();
        },
        ::testing::KilledBySignal(SIGTERM), "");
    ::unlink(temporary.c_str());
}

TEST(TerminationSignals, ASecondSignalEndsAtOnce) {
    EXPECT_EXIT(
        {
            WatchTerminationSignals();
            ::raise(SIGINT);
            ::raise(SIGHUP);
            _exit(7);  // not reached
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}

TEST(TerminationSignals, AnIgnoredSignalStaysIgnored) {
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            WatchTerminationSignals();
            ::raise(SIGHUP);
            _exit(TerminationSignal() == 0 ? 0 : 8);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TerminationSignals, NoTemporaryAfterItIsCleared) {
    const std::string kept = NewTemporary();
    EXPECT_EXIT(
        {
            WatchTerminationSignals();
            SetPendingTemporary(kept.c_str());
            SetPendingTemporary(nullptr);  // renamed to its name: nothing to remove
            ::raise(SIGQUIT);
            _exit(::access(kept.c_str(), F_OK) == 0 ? 0 : 9);
        },
        ::testing::ExitedWithCode(0), "");
    ::unlink(kept.c_str());
}

}  // namespace
