#include "app/progress.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long double Since(Clock::time_point start) {
    return std::chrono::duration<long double>(Clock::now() - start).count();
}

void Draw(const ProgressDisplay& d, long double elapsed) {
    const int64_t done = d.blocks_done != nullptr ? d.blocks_done->load() : 0;
    const int64_t errors = d.word_errors_done != nullptr ? d.word_errors_done->load() : 0;
    const long double rate = elapsed > 0.0L ? static_cast<long double>(done) / elapsed : 0.0L;
    long double left = -1.0L;
    if (done > 0 && rate > 0.0L) {
        left = static_cast<long double>(d.total_blocks - done) / rate;
    } else if (d.samples_per_block > 0.0L && d.samples_per_second > 0.0L) {
        left = static_cast<long double>(d.total_blocks) * d.samples_per_block /
                   d.samples_per_second - elapsed;
        if (left < 0.0L) left = 0.0L;
    }
    char left_text[48] = "?";
    if (left >= 0.0L) DurationText(left, left_text, sizeof left_text);
    char line[256];
    const int n = std::snprintf(line, sizeof line,
                                "\rchansim: %lld of %lld blocks, %.0Lf blocks/s, %s%s left, "
                                "%lld word errors\x1b[K",
                                static_cast<long long>(done), static_cast<long long>(d.total_blocks),
                                rate, done > 0 || left < 0.0L ? "" : "about ", left_text,
                                static_cast<long long>(errors));
    if (n > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(n < 256 ? n : 255));
}

void Run(ProgressDisplay* d) {
    const Clock::time_point start = Clock::now();
    bool drawn = false;
    while (!d->finished.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long double elapsed = Since(start);
        if (elapsed < 1.0L || d->finished.load()) continue;
        // Redrawn four times a second.
        if (!drawn || static_cast<int64_t>(elapsed * 10.0L) % 3 == 0) {
            if (!drawn && d->below_text) (void)!write(STDERR_FILENO, "\r\n", 2);
            Draw(*d, elapsed);
            drawn = true;
        }
    }
    if (drawn && d->below_text)
        (void)!write(STDERR_FILENO, "\r\x1b[K\x1b[A", 7);
    else if (drawn)
        (void)!write(STDERR_FILENO, "\r\x1b[K", 4);
}

}  // namespace

void DurationText(long double seconds, char* out, int size) {
    const int64_t s = static_cast<int64_t>(seconds + 0.5L);
    if (s < 60)
        std::snprintf(out, static_cast<size_t>(size), "%lld s", static_cast<long long>(s));
    else if (s < 3600)
        std::snprintf(out, static_cast<size_t>(size), "%lld min %lld s",
                      static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    else
        std::snprintf(out, static_cast<size_t>(size), "%lld h %lld min",
                      static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60));
}

void StartProgress(ProgressDisplay& d) {
    if (!isatty(STDERR_FILENO)) return;
    d.finished.store(false);
    d.worker = std::thread(Run, &d);
}

void StopProgress(ProgressDisplay& d) {
    d.finished.store(true);
    if (d.worker.joinable()) d.worker.join();
}
