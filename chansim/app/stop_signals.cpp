#include "app/stop_signals.h"

#include <csignal>
#include <cstring>

namespace {

// A signal handler reaches no caller's records: these two atomics are what
// it writes, and nothing but the handler writes them.
std::atomic<bool> stop_flag{false};
std::atomic<int> stop_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler stores into lock-free atomics only");

void SetAction(int number, void (*handler)(int)) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

void OnStopSignal(int number) {
    int none = 0;
    stop_signal.compare_exchange_strong(none, number);  // the first signal names the stop
    stop_flag.store(true);
    SetAction(number, SIG_DFL);  // the same signal again ends the program at once
}

}  // namespace

void CatchStopSignals() {
    SetAction(SIGTERM, OnStopSignal);
    SetAction(SIGINT, OnStopSignal);
}

std::atomic<bool>& StopSignalFlag() { return stop_flag; }

int StopSignalNumber() { return stop_signal.load(); }

const char* StopSignalName() { return StopSignalNumber() == SIGTERM ? "SIGTERM" : "Ctrl-C"; }

int StopSignalStatus() { return StopSignalNumber() == SIGTERM ? 143 : 130; }
