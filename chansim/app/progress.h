// The progress line of a long run on a terminal's standard error: blocks
// done, blocks per second, time left and the running word error count,
// redrawn a few times a second by a thread of its own and erased at the
// end. Nothing is drawn when standard error is not a terminal, nor during
// the first second, so short runs and pipes never see it. In a sweep the
// line says which point of how many runs, its value, the time left of the
// point (from the error rate so far when an error rule ends it) and of the
// whole sweep. The line is abbreviated to the terminal's width (shorter
// words, then the parts that matter least dropped, the times left last),
// so that it never wraps, and drawn again at once when the terminal is
// resized.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct ProgressDisplay {
    int64_t total_blocks = 0;
    const std::atomic<int64_t>* blocks_done = nullptr;
    const std::atomic<int64_t>* word_errors_done = nullptr;
    // Interference samples of one block, for the time left while no block
    // has been reported yet (a slow limiter run); 0 when not known.
    long double samples_per_block = 0.0L;
    long double samples_per_second = 0.0L;  // the estimate of the sampling rate
    // The terminal of standard error also shows the reading line: the
    // progress line goes on the line below it and the cursor comes back up
    // at the end, so the screen is left as it would be without it.
    bool below_text = false;
    // A point of a sweep (point 0: a single run).
    int point = 0, points = 0;  // which point of how many, from 1
    std::string point_label;    // "Eb/N0 4 dB", "A[131] = 0.25"
    int64_t error_target = 0;   // the word errors that end the point (0: no such rule)
    long double time_limit = 0.0L;     // seconds that end the point (0: none)
    long double sweep_seconds = 0.0L;  // time the points before this one took
    std::atomic<bool> finished{false};
    std::thread worker;
};

// What the line shows at one moment.
struct ProgressState {
    int64_t done = 0;         // blocks done
    int64_t errors = 0;       // word errors so far
    long double elapsed = 0.0L;  // seconds since the start (of the point)
};

// The text of the line (no carriage return, no erase) in the fullest form
// that fits columns - 1 characters, so that the cursor never reaches the
// last column; the shortest form cut when none fits (columns 0: a width
// not known, the fullest form).
std::string ProgressText(const ProgressDisplay& display, const ProgressState& state,
                         int columns);

// Seconds left of the point or run: from the error rate so far when an
// error rule ends it (the blocks the missing errors need at the rate so
// far), bounded by the block limit and the time limit; -1 when not known.
long double SecondsLeft(const ProgressDisplay& display, const ProgressState& state);

// Starts the display when standard error is a terminal.
void StartProgress(ProgressDisplay& display);
// Stops the display and erases its line.
void StopProgress(ProgressDisplay& display);

// Text of a duration in seconds: "42 s", "12 min 5 s", "3 h 20 min".
void DurationText(long double seconds, char* out, int size);
