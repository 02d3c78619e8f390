// The pass search of satvis on element sets: one day of passes at one site,
// with the rate-bounded zone finder that cannot miss a pass (New) and with
// the plain scan that samples visibility in fixed steps (Sampled, what the
// element-set commands used before). bench/pass_search.py runs both in one
// process, alternating, and prints the ratio.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tracking/tle_file.h"
#include "passes/look_angles.h"
#include "passes/passes.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

namespace {

struct Case {
    const char* name;
    const char* line1;
    const char* line2;
    double latitude, longitude, height_m;
    const char* from;  // one day from here
    double min_elevation;  // deg
};

// A low, a medium, a geosynchronous and a highly elliptical orbit of the
// propagator's verification set, and the grazing pass of set 16764.
const Case CASES[] = {
    {"low", "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
     "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550", 52.0, 4.5, 10.0,
     "2006-06-26T00:00:00Z", 5.0},
    {"medium", "1 28129U 03058A   06175.57071136 -.00000104  00000-0  10000-3 0   459",
     "2 28129  54.7298 324.8098 0048506 266.2640  93.1663  2.00562768 18443", 52.0, 4.5, 10.0,
     "2006-06-24T00:00:00Z", 5.0},
    {"geosynchronous", "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
     "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119", -33.9, 151.2, 50.0,
     "2006-06-26T00:00:00Z", 5.0},
    {"elliptical", "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
     "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656", -33.9, 151.2, 50.0,
     "2006-06-25T00:00:00Z", 5.0},
    {"16764", "1 16764U 01814B   01290.62197708  .00001663  00000-0  15540-4 0  3315",
     "2 16764  51.6000 250.4755 0104884 313.1111 132.6684 11.94214921563044", 28.20966, 24.06968,
     359.2, "2001-10-16T21:29:55Z", 62.7581},
};

// The scan step of the element-set commands: a few hundred samples an orbit.
double ScanStep(const TleRecord& record) {
    double step = 86400.0 / record.revolutions_per_day / 200.0;
    return step < 5.0 ? 5.0 : step > 120.0 ? 120.0 : step;
}

void PassesOfADay(benchmark::State& state, const Case& c, bool sampled) {
    TleRecord record;
    std::string error;
    if (!ParseTle({"bench", 1, c.line1, c.line2}, TleReadOptions{}, record, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TleSatellite satellite;
    TleSatelliteInit(record, satellite);
    GroundSite site{};
    MakeSite(c.latitude, c.longitude, c.height_m, site);
    TimePoint from{};
    ParseUtc(c.from, from, error);
    Sgp4Error propagation = Sgp4Error::None;
    TlePropagator propagator = TlePropagatorFor(satellite);
    const SatelliteSource source = TleSource(propagator, site, from, c.min_elevation, propagation);
    RunSettings settings{};
    settings.zone_step = static_cast<float>(ScanStep(record));
    settings.zone_tolerance = source.zone_tolerance;
    long passes = 0;
    for (auto _ : state) {
        PassSearch search;
        PassSearchStart(search, source, settings, 0.0, 86400.0);
        search.sample_zones = sampled;
        for (;;) {
            Pass pass;
            R2cadaDiagnostic diagnostic;
            if (PassSearchNext(search, pass, diagnostic) != PassStep::Pass) break;
            ++passes;
        }
        benchmark::DoNotOptimize(passes);
    }
    state.counters["passes"] =
        benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
}

void Register() {
    for (const Case& c : CASES) {
        benchmark::RegisterBenchmark((std::string("New/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { PassesOfADay(s, c, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Sampled/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { PassesOfADay(s, c, true); })
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
