// The per-block path of chansim: whole blocks through source, encoder,
// modem, channel, decoder and statistics, and the 40-bit store alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "control/parameters.h"
#include "control/trials.h"

namespace {

TrialStorage Storage;

// Hadamard words of 16 symbols over Gaussian noise, correlation decoding
// (decoder) or minimum distance after hard decisions.
void SetUpHadamardGauss(int32_t blocks, int32_t decoder) {
    std::memset(&Params, 0, sizeof Params);
    Params.NS = 16;
    Params.JU = 16;
    Params.M = blocks;
    Params.IX = 12345;
    Params.V[1] = 4;  // given message probabilities
    for (int i = 1; i <= 16; ++i) Params.A[i] = Store6(0.0625L);
    Params.V[2] = 4;  // Hadamard code
    Params.V[3] = 1;  // constant timing offset 0
    Params.V[4] = 1;  // ideal detector
    Params.V[6] = 1;  // no fading
    Params.V[7] = 1;  // coherent window channel
    Params.A[171] = Store6(1.0L);
    Params.A[151] = Store6(1.0L);  // noise deviation
    Params.V[8] = decoder;
    Params.V[9] = 1;
}

void BM_HadamardGaussBlocks(benchmark::State& state) {
    const int32_t blocks = 10000;
    for (auto _ : state) {
        SetUpHadamardGauss(blocks, static_cast<int32_t>(state.range(0)));
        RunTrials(Params, Storage);
        benchmark::DoNotOptimize(Params.B[1].v);
    }
    state.SetItemsProcessed(state.iterations() * blocks);
    state.counters["symbols/s"] = benchmark::Counter(
        state.iterations() * blocks * 16, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HadamardGaussBlocks)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_Store6(benchmark::State& state) {
    long double x = 0.123456789L;
    for (auto _ : state) {
        const Real6 r = Store6(x);
        benchmark::DoNotOptimize(r.v);
        x = x * 1.0000001L;
    }
}
BENCHMARK(BM_Store6);

}  // namespace

BENCHMARK_MAIN();
