// The per-block path of chansim: whole blocks through source, encoder,
// modem, channel, decoder and statistics, and the 40-bit store alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "coding/decoder.h"
#include "coding/encoder.h"
#include "random/random.h"
#include "random/uniform_sums.h"
#include "base/parameters.h"
#include "base/real6_double.h"
#include "engine/trials.h"

namespace {

// The benchmark's run, outside the stack.
RunState& Run() {
    static RunState* run = new RunState;
    return *run;
}

// Hadamard words of 16 symbols over Gaussian noise, correlation decoding
// (decoder) or minimum distance after hard decisions.
void SetUpHadamardGauss(int32_t blocks, int32_t decoder) {
    ParameterStore& Params = Run().params;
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
        if (RunTrials(Run().params, Run().trials)) state.SkipWithError("the run stopped");
        benchmark::DoNotOptimize(Run().params.B[1].v);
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

// The Gaussian draw of the noise: the integer form and the extended loop.
void BM_GaussRandom(benchmark::State& state) {
    int32_t IX = 12345;
    const Real6 sigma = Store6(0.7L);
    const Real6 mean = Store6(0.0L);
    for (auto _ : state) {
        Real6 g;
        GaussRandom(GaussianForm::kSum12, IX, sigma, mean, g);
        benchmark::DoNotOptimize(g.v);
    }
}
BENCHMARK(BM_GaussRandom);

void BM_GaussRandomReference(benchmark::State& state) {
    int32_t IX = 12345;
    const Real6 sigma = Store6(0.7L);
    const Real6 mean = Store6(0.0L);
    for (auto _ : state) {
        Real6 g;
        GaussRandomReference(IX, sigma, mean, g);
        benchmark::DoNotOptimize(g.v);
    }
}
BENCHMARK(BM_GaussRandomReference);

// A block of 16 noise draws at once, per draw.
void BM_GaussRandomBlock16(benchmark::State& state) {
    int32_t IX = 12345;
    const Real6 sigma = Store6(0.7L);
    const Real6 mean = Store6(0.0L);
    for (auto _ : state) {
        Real6 g[16];
        GaussRandomBlock({GaussianForm::kSum12, sigma, mean}, IX, 16, g);
        benchmark::DoNotOptimize(g[15].v);
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_GaussRandomBlock16);

// A block of 4 noise draws (words of four symbols).
void BM_GaussRandomBlock4(benchmark::State& state) {
    int32_t IX = 12345;
    const Real6 sigma = Store6(0.7L);
    const Real6 mean = Store6(0.0L);
    for (auto _ : state) {
        Real6 g[4];
        GaussRandomBlock({GaussianForm::kSum12, sigma, mean}, IX, 4, g);
        benchmark::DoNotOptimize(g[3].v);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_GaussRandomBlock4);

void BM_TwelveUniformSumScalar(benchmark::State& state) {
    int32_t IX = 12345;
    for (auto _ : state) {
        uint64_t units;
        int32_t next;
        if (!TwelveUniformSumScalar(IX, units, next)) next = IX * 7 % 2147483647 + 1;
        IX = next;
        benchmark::DoNotOptimize(units);
    }
}
BENCHMARK(BM_TwelveUniformSumScalar);

// The correlation decoder on Hadamard words of 16 through noise of 0.7.
template <int kForm>
void BM_Correlation(benchmark::State& state) {
    CodeTableArray table{};
    BuildCodeTable(4, 16, 16, table);
    RealBlock received[64];
    int32_t IX = 12345;
    for (int b = 0; b < 64; ++b)
        for (int k = 1; k <= 16; ++k) {
            Real6 z;
            GaussRandom(GaussianForm::kSum12, IX, Store6(0.7L), Store6(0.0L), z);
            received[b][k] = Store6(table[1 + b % 16][k] + z);
        }
    int b = 0;
    for (auto _ : state) {
        int32_t decoded = 0;
        if (kForm == 0) MaximumCorrelationDouble(16, 16, table, received[b], decoded);
        if (kForm == 1) MaximumCorrelationDoubleScalar(16, 16, table, received[b], decoded);
        if (kForm == 2) MaximumCorrelationReference(16, 16, table, received[b], decoded);
        if (kForm == 3)
            MaximumCorrelationDoubleIn(CorrelationForm::kAvx2, {16, 16, table, received[b]}, decoded);
        benchmark::DoNotOptimize(decoded);
        b = (b + 1) & 63;
    }
}
BENCHMARK(BM_Correlation<0>)->Name("BM_CorrelationDouble");
BENCHMARK(BM_Correlation<1>)->Name("BM_CorrelationDoubleScalar");
BENCHMARK(BM_Correlation<2>)->Name("BM_CorrelationReference");
BENCHMARK(BM_Correlation<3>)->Name("BM_CorrelationDoubleAvx2");

// One stored sum in double against the extended addition and store.
void BM_StoredSum(benchmark::State& state) {
    double a = 0.123456789, b = 1e-3;
    uint64_t doubt = 0;
    for (auto _ : state) {
        a = StoredSum(a, b, doubt);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_StoredSum);

void BM_Store6Sum(benchmark::State& state) {
    Real6 a = Store6(0.123456789L), b = Store6(1e-3L);
    for (auto _ : state) {
        a = Store6(a + b);
        benchmark::DoNotOptimize(a.v);
    }
}
BENCHMARK(BM_Store6Sum);

}  // namespace

BENCHMARK_MAIN();
