#include "engine/link_pool.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/run_rules.h"

namespace {

using Clock = std::chrono::steady_clock;

// One run of the pool and where it is.
struct Item {
    const PoolRun* run = nullptr;
    bool splits = false;   // its link splits: it may run on several threads
    bool chunked = false;  // it splits and has rules: chunk by chunk on the free threads
    bool started = false;
    bool ended = false;    // `result` is final
    bool running = false;  // a task of it is on a thread
    bool task_done = false;  // that task has returned into `task_result`
    int threads_held = 0;
    std::thread worker;
    LinkResult task_result;
    LinkResult result;
    // A chunked run: its blocks, rules and start.
    int64_t first = 1, limit = 0;
    RunRules rules;
    Clock::time_point start;
};

long double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<long double>(Clock::now() - start).count();
}

class Pool {
public:
    Pool(const std::vector<PoolRun>& runs, const LinkPool& pool)
        : pool_(pool), items_(runs.size()), free_(PoolThreads(pool.threads)), all_(free_) {
        for (size_t i = 0; i < runs.size(); ++i) {
            Item& item = items_[i];
            item.run = &runs[i];
            const Link& link = *runs[i].link;
            std::string why;
            const LinkRun& r = runs[i].run;
            int64_t last = r.last == LinkRun::kToM ? link.params().M : r.last;
            if (r.max_blocks > 0 && last - r.first + 1 > r.max_blocks) last = r.first + r.max_blocks - 1;
            item.first = r.first;
            item.limit = last >= r.first ? last - r.first + 1 : 0;
            // A run of no blocks still starts the link (and may stop there):
            // RunLink does that as one range.
            item.splits = item.limit > 0 && LinkSplits(link, why);
            item.rules.stop_errors = r.stop_errors;
            item.rules.stop_bit_errors = r.stop_bit_errors;
            item.rules.symbol_errors = CountsSymbolErrors(link.params());
            item.rules.time_limit = r.time_limit;
            // A run with rules meets the joins of its threads at the end of
            // every chunk anyway: its chunks go on shares of the pool. One
            // with no rule runs as one range on the threads free when it
            // starts (one join); on one thread nothing is shared at all.
            // What the models write comes back in each run's result, so a
            // link that writes goes side by side with the others; one that
            // writes at its start runs as one range, which starts once.
            item.chunked = all_ > 1 && item.splits && Ruled(item) && !LinkWritesAtStart(link);
        }
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        size_t next = 0;  // the next run to hand back
        bool aborted = false;
        while (next < items_.size() && !aborted) {
            if (pool_.cancel != nullptr && pool_.cancel->load()) stop_runs_.store(true);
            for (Item& item : items_)
                if (item.running && item.task_done) TaskEnded(item);
            Launch(next);
            while (next < items_.size() && items_[next].ended) {
                const LinkResult result = items_[next].result;
                lock.unlock();
                const bool go_on = !pool_.finished || pool_.finished(next, result);
                lock.lock();
                ++next;
                if (!go_on) {
                    aborted = true;
                    break;
                }
            }
            if (next >= items_.size() || aborted) break;
            wake_.wait_for(lock, std::chrono::milliseconds(50));
        }
        // What still runs was not asked for: it ends after whole blocks.
        stop_runs_.store(true);
        for (Item& item : items_) {
            if (!item.running) continue;
            lock.unlock();
            item.worker.join();
            lock.lock();
            item.running = false;
        }
    }

private:
    // Starts what may start, in the order of the runs. The free
    // threads are shared among the runs waiting for them: a run that does
    // not split takes one, a chunk of a run that splits with rules an equal
    // share of what is free (at least one), so that several such runs go
    // side by side with few joins of threads, and the last runs get every
    // thread; a run that splits with no rule takes every free thread.
    void Launch(size_t next) {
        int waiting = 0;   // runs that may start now (a chunk, or a whole run)
        for (size_t i = next; i < items_.size(); ++i) {
            const Item& item = items_[i];
            if (item.ended) continue;
            if (!item.running) ++waiting;
        }
        for (size_t i = next; i < items_.size(); ++i) {
            Item& item = items_[i];
            if (item.ended) continue;
            if (item.running) continue;
            if (!item.started && stop_runs_.load()) {
                // Not begun before the stop request: no block of it runs.
                item.result = LinkResult{};
                item.result.ended = RunEnd::kCancelled;
                item.result.cancelled = true;
                item.ended = true;
                --waiting;
                continue;
            }
            if (item.chunked && item.started && ChunkedRunEnds(item)) {
                --waiting;
                continue;
            }
            if (free_ < 1) break;
            const int threads = item.chunked  ? std::max(1, free_ / std::max(waiting, 1))
                                : item.splits ? free_
                                              : 1;
            Start(item, threads);
            --waiting;
        }
    }

    static bool Ruled(const Item& item) {
        return item.rules.stop_errors > 0 || item.rules.stop_bit_errors > 0 ||
               item.rules.time_limit > 0.0L;
    }

    // The rules of a chunked run between its chunks, as RunLink tests
    // them; true when they end it (its result is then final).
    bool ChunkedRunEnds(Item& item) {
        RunEnd end = RunEnd::kBlocks;
        const long double seconds = SecondsSince(item.start);
        const RunSoFar now{stop_runs_.load(), item.result.counts, item.limit, seconds};
        if (!RuleEndsRun(item.rules, now, end))
            return false;
        LinkResult& r = item.result;
        r.ended = end;
        r.seconds = seconds;
        r.cancelled = stop_runs_.load();
        r.complete = r.counts.blocks == item.limit;
        if (r.cancelled && r.ended == RunEnd::kBlocks && !r.complete) r.ended = RunEnd::kCancelled;
        item.ended = true;
        return true;
    }

    void Start(Item& item, int threads) {
        if (!item.started) {
            item.started = true;
            item.start = Clock::now();
        }
        LinkRun run = item.run->run;
        run.threads = threads;
        run.cancel = &stop_runs_;
        const size_t index = static_cast<size_t>(&item - items_.data());
        int64_t blocks_before = 0, errors_before = 0;
        if (item.chunked) {
            // One chunk of the run, with no rules: they are tested here.
            const int64_t done = item.result.counts.blocks;
            run.first = item.first + done;
            run.last = run.first + RuleChunk(done, item.limit) - 1;
            run.max_blocks = 0;
            run.stop_errors = 0;
            run.stop_bit_errors = 0;
            run.time_limit = 0.0L;
            blocks_before = done;
            errors_before = item.result.counts.word_errors;
        }
        run.progress = nullptr;
        if (pool_.progress) {
            const LinkPool* pool = &pool_;
            run.progress = [pool, index, blocks_before, errors_before](int64_t blocks, int64_t errors) {
                pool->progress(index, blocks_before + blocks, errors_before + errors);
            };
        }
        item.running = true;
        item.task_done = false;
        item.threads_held = threads;
        free_ -= threads;
        auto task = [this, &item, run] {
            LinkResult result = RunLink(*item.run->link, run);
            std::lock_guard<std::mutex> hold(mutex_);
            item.task_result = std::move(result);
            item.task_done = true;
            wake_.notify_all();
        };
        try {
            item.worker = std::thread(task);
        } catch (const std::system_error&) {
            // No thread to be had: the run's task goes on this one.
            mutex_.unlock();
            task();
            mutex_.lock();
            item.worker = std::thread();
        }
    }

    void TaskEnded(Item& item) {
        mutex_.unlock();
        if (item.worker.joinable()) item.worker.join();
        mutex_.lock();
        item.running = false;
        free_ += item.threads_held;
        item.threads_held = 0;
        LinkResult& chunk = item.task_result;
        if (!item.chunked) {
            item.result = chunk;
            item.ended = true;
            return;
        }
        LinkResult& r = item.result;
        // The chunks run one after the other: their records in block order.
        AppendModelOutput(r.output, chunk.output);
        if (chunk.stop) {
            // The stop of the chunk is the run's: its first block in block
            // order, with the counts of the chunks before it.
            r.stop = chunk.stop;
            r.complete = false;
            r.seconds = SecondsSince(item.start);
            r.cancelled = stop_runs_.load();
            item.ended = true;
            return;
        }
        AddCounts(r.counts, chunk.counts);
        // The rules are tested before the next chunk starts (Launch).
        if (ChunkedRunEnds(item)) return;
    }

    const LinkPool& pool_;
    std::vector<Item> items_;
    int free_;        // threads of the pool not held by a task
    const int all_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stop_runs_{false};
};

}  // namespace

int PoolThreads(int threads) {
    if (threads > 0) return threads;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return cores < 1 ? 1 : cores;
}

void RunLinkPool(const std::vector<PoolRun>& runs, const LinkPool& pool) {
    Pool(runs, pool).Run();
}
