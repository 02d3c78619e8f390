#include "base/placeholders.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "base/console.h"
#include "base/stops.h"

namespace {

// There are fewer than 64 placeholder procedures; each slot is filled once,
// under the lock, and counted without it.
constexpr int kSlots = 64;
struct Slot {
    std::atomic<const char*> name{nullptr};
    std::atomic<int64_t> calls{0};
};
Slot slots[kSlots];
std::atomic<int> slots_used{0};
std::mutex slot_lock;
std::atomic<bool> lines_shown{true};

void Count(const char* name) {
    const int used = slots_used.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i) {
        if (std::strcmp(slots[i].name.load(std::memory_order_relaxed), name) == 0) {
            slots[i].calls.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    std::lock_guard<std::mutex> hold(slot_lock);
    const int now = slots_used.load(std::memory_order_relaxed);
    for (int i = 0; i < now; ++i) {
        if (std::strcmp(slots[i].name.load(std::memory_order_relaxed), name) == 0) {
            slots[i].calls.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    if (now == kSlots) return;
    slots[now].name.store(name, std::memory_order_relaxed);
    slots[now].calls.store(1, std::memory_order_relaxed);
    slots_used.store(now + 1, std::memory_order_release);
}

}  // namespace

std::atomic<int64_t> placeholder_detail::model_outputs{0};

void Placeholder(const char* name) {
    // An arithmetic fault before this point stops the run there: nothing
    // after it is counted or shown.
    StopOnArithmeticFault();
    NoteModelText();
    Count(name);
    if (!lines_shown.load(std::memory_order_relaxed)) return;
    ConsoleWrite(PlaceholderLineText(name).c_str());
    ConsoleLineBreak();
}

std::string PlaceholderLineText(const char* name) {
    return std::string("Procedure ") + name + " отсутствует;";
}

void SelectorError(const char* message, int64_t value) {
    StopOnArithmeticFault();
    if (ConsoleShowsErrors()) {
        ConsoleWrite(message);
        ConsoleWriteInt(value);
        ConsoleLineBreak();
    }
    // The message ends in the entry it names ("... V[7]= ", "... K= ").
    std::string entry(message);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '=')) entry.pop_back();
    const size_t space = entry.rfind(' ');
    if (space != std::string::npos) entry.erase(0, space + 1);
    const std::string what = entry.rfind("V[", 0) == 0 ? "selector " + entry : entry;
    RaiseErrorWithReason(message, what + " = " + std::to_string(value) +
                                      ": no model of the program takes this value");
}

void NoteModelText() {
    placeholder_detail::model_outputs.fetch_add(1, std::memory_order_relaxed);
}

void ShowPlaceholderLines(bool shown) { lines_shown.store(shown); }

void PlaceholderCounts(std::vector<PlaceholderCount>& counts) {
    counts.clear();
    const int used = slots_used.load(std::memory_order_acquire);
    for (int i = 0; i < used; ++i)
        counts.push_back(PlaceholderCount{slots[i].name.load(), slots[i].calls.load()});
}

std::string PlaceholderSummaryText(const std::vector<PlaceholderCount>& counts) {
    if (counts.empty()) return std::string();
    std::string line = "chansim: the run reached reserved models that do not exist: ";
    for (size_t i = 0; i < counts.size(); ++i) {
        if (i > 0) line += ", ";
        line += counts[i].name + " " + std::to_string(counts[i].calls) +
                (counts[i].calls == 1 ? " time" : " times");
    }
    line += "; the printed rates do not describe a real model\n";
    return line;
}

void WritePlaceholderSummary() {
    std::vector<PlaceholderCount> counts;
    PlaceholderCounts(counts);
    const std::string line = PlaceholderSummaryText(counts);
    if (line.empty()) return;
    (void)!write(STDERR_FILENO, line.data(), line.size());
}
