/*
 * Picks a thread count from the process's affinity mask and runs numbered items on a pool whose
 * threads claim indices from one shared counter.
 */
#include "console/work_threads.h"

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

int WorkThreads(int requested) {
    if (requested > 0) return requested;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return cores < 1 ? 1 : cores;
}

void ForEachItem(int threads, std::size_t count, const std::function<void(std::size_t)>& work) {
    std::size_t workers = threads < 1 ? 1 : static_cast<std::size_t>(threads);
    if (workers > count) workers = count;
    if (workers <= 1) {
        for (std::size_t k = 0; k < count; ++k) work(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto run = [&]() {
        // fetch_add gives each index to one thread; a thread stops at its first index past the
        // end. Relaxed order is enough because join publishes the results.
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(k);
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(run);
    run();
    for (std::thread& t : pool) t.join();
}
