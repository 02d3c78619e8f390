#include "console/work_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

TEST(WorkThreads, AGivenCountIsKeptAndTheDefaultIsAtLeastOne) {
    EXPECT_EQ(WorkThreads(1), 1);
    EXPECT_EQ(WorkThreads(7), 7);
    EXPECT_GE(WorkThreads(0), 1);
}

// Every item runs exactly once, whatever the threads and the count (more
// threads than items, none, one).
TEST(ForEachItem, EveryItemRunsOnce) {
    for (const int threads : {1, 2, 7, 64}) {
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> runs(count);
            ForEachItem(threads, count, [&](std::size_t k) { runs[k].fetch_add(1); });
            for (std::size_t k = 0; k < count; ++k)
                ASSERT_EQ(runs[k].load(), 1) << threads << " threads, " << count << " items, item " << k;
        }
    }
}

}  // namespace
