// The progress line of a long run on a terminal's standard error: blocks
// done, blocks per second, time left and the running word error count,
// redrawn a few times a second by a thread of its own and erased at the
// end. Nothing is drawn when standard error is not a terminal, nor during
// the first second, so short runs and pipes never see it.
#pragma once

#include <atomic>
#include <cstdint>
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
    std::atomic<bool> finished{false};
    std::thread worker;
};

// Starts the display when standard error is a terminal.
void StartProgress(ProgressDisplay& display);
// Stops the display and erases its line.
void StopProgress(ProgressDisplay& display);

// Text of a duration in seconds: "42 s", "12 min 5 s", "3 h 20 min".
void DurationText(long double seconds, char* out, int size);
