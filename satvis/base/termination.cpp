#include "base/termination.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int WATCHED[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// What the handler can reach: a signal handler sees no caller's records, so
// this is the one piece of process-wide state of the program. It is written
// on the normal path only through the functions below.
struct TerminationState {
    volatile sig_atomic_t signal_number;  // 0 until a watched signal arrives
    volatile sig_atomic_t pending_valid;  // pending holds a path to remove
    char pending[4096];
    bool installed;
};
TerminationState g_termination;
// The same as a flag that work taking a cancel flag reads; lock-free, so
// that the handler may set it.
std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnTerminationSignal(int signal_number) {
    TerminationState& t = g_termination;
    if (t.signal_number != 0) {
        // Each write to a closed pipe raises SIGPIPE again: only the first
        // counts. Another signal while the first waits ends the process at
        // once (the terminal is then left as it is).
        if (signal_number == SIGPIPE) return;
        _exit(128 + t.signal_number);
    }
    t.signal_number = signal_number;
    g_requested.store(true, std::memory_order_relaxed);
    if (t.pending_valid != 0) {
        t.pending_valid = 0;
        (void)::unlink(t.pending);
    }
}

}  // namespace

void WatchTerminationSignals() {
    TerminationState& t = g_termination;
    if (t.installed) return;
    t.installed = true;
    for (const int s : WATCHED) {
        struct sigaction current;
        if (::sigaction(s, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : WATCHED) sigaddset(&action.sa_mask, other);
        action.sa_flags = 0;  // no restart: a blocked read returns, so the signal is seen
        ::sigaction(s, &action, nullptr);
    }
}

int TerminationSignal() { return g_termination.signal_number; }

const std::atomic<bool>& TerminationRequested() { return g_requested; }

void EndByTermination() {
    const int s = g_termination.signal_number != 0 ? g_termination.signal_number : SIGTERM;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(s, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, s);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(s);
    _exit(128 + s);
}

void SetPendingTemporary(const char* path) {
    TerminationState& t = g_termination;
    t.pending_valid = 0;
    if (path == nullptr) return;
    const std::size_t length = std::strlen(path);
    if (length >= sizeof t.pending) return;
    std::memcpy(t.pending, path, length + 1);
    t.pending_valid = 1;
}
