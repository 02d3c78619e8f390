// Work items spread over threads. The items of a run (a satellite over a
// site) read shared inputs only and write only their own result, so any
// number of threads gives the same results; the caller merges them in the
// order of the items.
#pragma once

#include <cstddef>
#include <functional>

// The threads to use: requested when above 0, otherwise every core the
// process may use (its CPU affinity mask), at least 1.
int WorkThreads(int requested);

// Calls work(k) once for every k of 0 .. count-1, on at most `threads`
// threads (the calling thread is one of them; never more threads than
// items). The items are handed out in their order, one at a time, to the
// thread that is free first. Returns when every item is done.
void ForEachItem(int threads, std::size_t count, const std::function<void(std::size_t)>& work);
