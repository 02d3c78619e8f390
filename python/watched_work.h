// Long work of the extensions, run so that the interpreter stays in hand:
// the work goes on a thread of its own with the GIL released, while the
// calling thread, every 50 ms, takes the GIL, checks for Python signals and
// calls the caller's tick (a progress callback). A signal whose handler
// raises (Ctrl-C: KeyboardInterrupt), or a tick that raises, sets the
// caller's cancel flag, for the work to stop at its next look at it; once
// the work has returned, that exception is raised. What the work throws is
// thrown again on the calling thread. No signal handler is installed: the
// interpreter's own handlers run, on the thread they belong to.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include <pybind11/pybind11.h>

namespace satlink {

// Called on the calling thread with the GIL held, after a signal check that
// raised nothing. Returns false when it has raised: its Python exception is
// then pending (py::error_already_set::restore), and the watch ends as after
// a signal.
using WatchTick = std::function<bool()>;

inline void RunWatched(const std::function<void()>& work, std::atomic<bool>& cancel,
                       const WatchTick& tick = WatchTick()) {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
    bool raised = false;  // a Python exception is pending on this thread
    std::exception_ptr failure;
    {
        pybind11::gil_scoped_release released;
        std::thread worker([&] {
            // Whatever the work throws (memory that runs out, a failure
            // record) is thrown again after the join; it never leaves this
            // thread.
            std::exception_ptr thrown;
            try {
                work();
            } catch (...) {
                thrown = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            failure = thrown;
            done = true;
            done_signal.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            done_signal.wait_for(lock, std::chrono::milliseconds(50));
            if (done || raised) continue;
            lock.unlock();
            {
                pybind11::gil_scoped_acquire held;
                if (PyErr_CheckSignals() != 0 || (tick && !tick())) {
                    raised = true;
                    cancel.store(true);
                }
            }
            lock.lock();
        }
        lock.unlock();
        worker.join();
    }
    if (raised) throw pybind11::error_already_set();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace satlink
