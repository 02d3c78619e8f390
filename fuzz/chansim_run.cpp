// Fuzz target: chansim's whole path on arbitrary bytes as diplom.ini:
// reader, checks, the block range of the plain run with M cut to at most 3
// blocks, the results from its counts and the report, so that every model
// runs on random parameters. Promises: the run
// returns or ends with a documented status; after a run of at least one
// block that returned, the three printed probabilities lie in [0, 1].
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "chansim_stops.h"
#include "base/blocks.h"
#include "engine/checks.h"
#include "engine/config.h"
#include "engine/report.h"
#include "base/parameters.h"
#include "engine/run_counts.h"
#include "engine/stop_causes.h"
#include "fuzz_support.h"

namespace {

constexpr int32_t kMostBlocks = 3;
// The limiter channel (types 5 and 7) takes span / spacing + 1 interference
// samples per symbol; a few thousand are enough to reach every branch.
constexpr long double kMostLimiterSamples = 4096.0L;

// Whether the configured run is small enough to be worth an execution.
bool Affordable(const ParameterStore& P) {
    if (P.V[7] == 5 || P.V[7] == 7) {
        const long double span = P.A[171], spacing = P.A[174];
        if (spacing != 0.0L && std::fabs(span / spacing) > kMostLimiterSamples) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp();
    FuzzWriteFile("diplom.ini", data, size);
    const int first_free = FuzzLowestFreeDescriptor();
    bool ran = false;
    std::string report;
    ParameterStore Params;
    const int status = chansim_fuzz::RunCaught([&] {
        if (RunStop stop = ReadConfiguration(Params)) return stop;
        ConsoleText screen;
        if (RunStop stop = CheckParameters(Params, screen)) return stop;
        if (Params.M > kMostBlocks) Params.M = kMostBlocks;
        if (!Affordable(Params)) return RunStop{};
        RunControl control;
        RunCounts counts;
        auto storage = std::make_unique<TrialStorage>();
        if (RunStop stop = RunBlockRange(Params, *storage, {1, Params.M}, control, counts))
            return stop;
        ResultsFromCounts(Params, counts);
        report = ReportLinesText(Params);
        ran = true;
        return RunStop{};
    });
    FuzzCloseFrom(first_free);
    FUZZ_CHECK(status == -1 || chansim_fuzz::Documented(status), status);
    // The stored sums of the 1/M weights may pass 1 by a rounding (three
    // thirds of 40 bits each make 1 + 1.8e-12); what is printed may not.
    if (status == -1 && ran && Params.M >= 1) {
        for (int i : {1, 3, 4}) {
            char text[kFixedTextSize];
            const int length = FormatFixed15_7(Params.B[i], text);
            text[length < kFixedTextSize ? length : kFixedTextSize - 1] = '\0';
            const long double printed = std::strtold(text, nullptr);
            FUZZ_CHECK(std::strchr(text, '-') == nullptr && printed >= 0.0L && printed <= 1.0L,
                       Params.B[i]);
        }
    }
    return 0;
}
