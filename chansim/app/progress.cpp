#include "app/progress.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Set by SIGWINCH: the terminal has another width (a handler can reach
// only a static flag).
std::atomic<bool> resized{false};

void OnResize(int) { resized.store(true); }

long double Since(Clock::time_point start) {
    return std::chrono::duration<long double>(Clock::now() - start).count();
}

// The width of the terminal; 0 when it does not say (a terminal of no
// size, as a new pseudo-terminal is).
int TerminalColumns() {
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
    return 0;
}

std::string Duration(long double seconds) {
    char text[48];
    DurationText(seconds, text, sizeof text);
    return text;
}

void Draw(const ProgressDisplay& d, long double elapsed, int columns) {
    ProgressState s;
    s.done = d.blocks_done != nullptr ? d.blocks_done->load() : 0;
    s.errors = d.word_errors_done != nullptr ? d.word_errors_done->load() : 0;
    s.elapsed = elapsed;
    std::string line(1, '\r');
    line += ProgressText(d, s, columns);
    line += "\x1b[K";
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

void Run(ProgressDisplay* d) {
    const Clock::time_point start = Clock::now();
    bool drawn = false;
    int columns = TerminalColumns();
    while (!d->finished.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long double elapsed = Since(start);
        const bool resize = resized.exchange(false);
        if (resize) columns = TerminalColumns();
        if (elapsed < 1.0L || d->finished.load()) continue;
        // Redrawn four times a second, and at once after a resize.
        if (!drawn || resize || static_cast<int64_t>(elapsed * 10.0L) % 3 == 0) {
            if (!drawn && d->below_text) (void)!write(STDERR_FILENO, "\r\n", 2);
            Draw(*d, elapsed, columns);
            drawn = true;
        }
    }
    if (drawn && d->below_text)
        (void)!write(STDERR_FILENO, "\r\x1b[K\x1b[A", 7);
    else if (drawn)
        (void)!write(STDERR_FILENO, "\r\x1b[K", 4);
}

}  // namespace

long double SecondsLeft(const ProgressDisplay& d, const ProgressState& s) {
    const long double rate = s.elapsed > 0.0L ? static_cast<long double>(s.done) / s.elapsed : 0.0L;
    long double left = -1.0L;
    if (s.done > 0 && rate > 0.0L) {
        long double blocks = static_cast<long double>(d.total_blocks - s.done);
        if (d.error_target > 0 && s.errors > 0) {
            // The blocks the missing errors need at the error rate so far.
            const long double missing = static_cast<long double>(d.error_target - s.errors);
            const long double needed =
                missing > 0.0L ? missing * static_cast<long double>(s.done) / s.errors : 0.0L;
            if (needed < blocks) blocks = needed;
        }
        if (blocks < 0.0L) blocks = 0.0L;
        // With an error rule, no error yet and no block limit to speak of,
        // the time is not known.
        if (!(d.error_target > 0 && s.errors == 0 && d.total_blocks >= 2147483647)) left = blocks / rate;
    } else if (d.samples_per_block > 0.0L && d.samples_per_second > 0.0L) {
        left = static_cast<long double>(d.total_blocks) * d.samples_per_block /
                   d.samples_per_second - s.elapsed;
        if (left < 0.0L) left = 0.0L;
    }
    if (d.time_limit > 0.0L) {
        const long double to_limit = d.time_limit > s.elapsed ? d.time_limit - s.elapsed : 0.0L;
        if (left < 0.0L || to_limit < left) left = to_limit;
    }
    return left;
}

namespace {

// A duration in few characters: "42s", "12m5s", "3h20m".
std::string ShortDuration(long double seconds) {
    const int64_t s = static_cast<int64_t>(seconds + 0.5L);
    char text[48];
    if (s < 60)
        std::snprintf(text, sizeof text, "%llds", static_cast<long long>(s));
    else if (s < 3600)
        std::snprintf(text, sizeof text, "%lldm%llds", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%lldh%lldm", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60));
    return text;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

std::string ProgressText(const ProgressDisplay& d, const ProgressState& s, int columns) {
    const long double rate = s.elapsed > 0.0L ? static_cast<long double>(s.done) / s.elapsed : 0.0L;
    const long double left = SecondsLeft(d, s);
    // The time left in words and in short, "about" when it comes from the
    // sampling rate before any block was reported.
    const std::string left_text =
        left < 0.0L ? std::string("?") : (s.done > 0 ? "" : "about ") + Duration(left);
    std::string left_short = "?";
    if (left >= 0.0L) {
        left_short = s.done > 0 ? "" : "~";  // appended: g++ 12 warns falsely of "literal" + temporary
        left_short += ShortDuration(left);
    }
    const long long done = static_cast<long long>(s.done);
    const long long errors_done = static_cast<long long>(s.errors);
    // The forms of the line from the fullest to the shortest: shorter words
    // first, then the parts that matter least dropped one by one, so that
    // the times left are the last to go. The first form that fits is drawn.
    std::vector<std::string> forms;
    if (d.point <= 0) {
        const long long total = static_cast<long long>(d.total_blocks);
        forms.push_back(Format("chansim: %lld of %lld blocks, %.0Lf blocks/s, %s left, %lld word errors",
                               done, total, rate, left_text.c_str(), errors_done));
        forms.push_back(Format("chansim: %lld/%lld blocks, %lld errors, %.0Lf blocks/s, %s left",
                               done, total, errors_done, rate, left_short.c_str()));
        forms.push_back(Format("chansim: %lld/%lld blocks, %lld errors, %s left", done, total,
                               errors_done, left_short.c_str()));
        forms.push_back(Format("chansim: %lld/%lld blocks, %s left", done, total, left_short.c_str()));
        forms.push_back(Format("chansim: %lld blocks, %s left", done, left_short.c_str()));
        forms.push_back(Format("chansim: %s left", left_short.c_str()));
    } else {
        std::string errors = std::to_string(s.errors);
        std::string errors_short = errors;
        if (d.error_target > 0) {
            errors += " of ";
            errors += std::to_string(d.error_target);
            errors_short += '/';
            errors_short += std::to_string(d.error_target);
        }
        // The sweep: this point's time, then the later points, each taken
        // to last as long as this one.
        std::string sweep_left = "?", sweep_short = "?";
        if (left >= 0.0L) {
            const long double point_total = s.elapsed + left;
            const long double sweep = left + point_total * (d.points - d.point);
            sweep_left = Duration(sweep);
            sweep_short = ShortDuration(sweep);
        }
        const char* label = d.point_label.c_str();
        forms.push_back(Format("chansim: point %d of %d, %s: %lld blocks, %s word errors, %.0Lf "
                               "blocks/s, point %s left, sweep %s left",
                               d.point, d.points, label, done, errors.c_str(), rate,
                               left_text.c_str(), sweep_left.c_str()));
        forms.push_back(Format("chansim: point %d/%d, %s: %lld blocks, %s errors, %.0Lf blocks/s, "
                               "left: point %s, sweep %s",
                               d.point, d.points, label, done, errors_short.c_str(), rate,
                               left_short.c_str(), sweep_short.c_str()));
        forms.push_back(Format("chansim: point %d/%d, %s: %s errors, left: point %s, sweep %s",
                               d.point, d.points, label, errors_short.c_str(), left_short.c_str(),
                               sweep_short.c_str()));
        forms.push_back(Format("chansim: point %d/%d, %s, left %s, sweep %s", d.point, d.points,
                               label, left_short.c_str(), sweep_short.c_str()));
        forms.push_back(Format("chansim: point %d/%d, %s left, sweep %s", d.point, d.points,
                               left_short.c_str(), sweep_short.c_str()));
        forms.push_back(Format("chansim: point %d/%d, left %s/%s", d.point, d.points,
                               left_short.c_str(), sweep_short.c_str()));
    }
    if (columns <= 0) return forms.front();  // a width not known: the whole text
    const size_t room = static_cast<size_t>(columns - 1);
    for (const std::string& form : forms)
        if (form.size() <= room) return form;
    // Narrower than the shortest form: cut, never wrapped.
    std::string line = forms.back();
    line.resize(room);
    return line;
}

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
    struct sigaction action {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    d.finished.store(false);
    d.worker = std::thread(Run, &d);
}

void StopProgress(ProgressDisplay& d) {
    d.finished.store(true);
    if (d.worker.joinable()) d.worker.join();
}
