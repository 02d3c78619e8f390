// Microseconds per step of a day's track at 1 s: the propagator and the look
// angles of one element set from one site, without the output. A low orbit
// and a deep-space one (a Molniya orbit with its resonance integrator), each
// through a propagator kept for the track and through a fresh copy of the
// model at every step.
#include <benchmark/benchmark.h>

#include <string>

#include "tracking/tle_file.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

namespace {

struct Setup {
    TleSatellite satellite;
    GroundSite site;
    TimePoint from;
};

Setup Make(bool deep) {
    Setup s;
    TleRecord rec;
    std::string error;
    if (deep)
        ParseTle({"set", 1, "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
                  "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656"},
                 TleReadOptions{}, rec, error);
    else
        ParseTle({"set", 1, "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
                  "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"},
                 TleReadOptions{}, rec, error);
    TleSatelliteInit(rec, s.satellite);
    MakeSite(52.0, 4.5, 10.0, s.site);
    ParseUtc("2006-06-27T00:00:00Z", s.from, error);
    return s;
}

void KeptPropagator(benchmark::State& state) {
    const Setup s = Make(state.range(0) != 0);
    for (auto _ : state) {
        TlePropagator propagator = TlePropagatorFor(s.satellite);
        for (int k = 0; k <= 86400; ++k) {
            Topocentric look{};
            TleLookAt(propagator, s.site, AddSeconds(s.from, k), look);
            benchmark::DoNotOptimize(look);
        }
    }
    state.SetItemsProcessed(state.iterations() * 86401);
}
BENCHMARK(KeptPropagator)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void FreshModelEachStep(benchmark::State& state) {
    const Setup s = Make(state.range(0) != 0);
    for (auto _ : state) {
        for (int k = 0; k <= 86400; ++k) {
            Topocentric look{};
            TleLookAt(s.satellite, s.site, AddSeconds(s.from, k), look);
            benchmark::DoNotOptimize(look);
        }
    }
    state.SetItemsProcessed(state.iterations() * 86401);
}
BENCHMARK(FreshModelEachStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
