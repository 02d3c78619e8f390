// The three benchmark links of chansim built from a general communications
// library with its own generators, for a side-by-side timing of the whole
// process: BPSK over an AWGN channel with hard decisions, block by block,
// as chansim runs them.
//
//   itpp_link WORKLOAD BLOCKS SIGMA SEED
//
// WORKLOAD is one of
//   uncoded16   16 independent equally likely symbols a block, hard decisions
//   uncoded4    16 equally likely messages sent as their 4-bit words, hard
//               decisions, minimum distance over the 16 words
//   hadamard16  16 equally likely messages sent as the rows of hadamard(16),
//               correlation decoding on the raw values, ties to the lowest row
// Prints the symbol errors, word errors and the symbols sent.
#include <itpp/itbase.h>
#include <itpp/itcomm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace itpp;

namespace {

struct Counts {
    long long symbols = 0;
    long long symbol_errors = 0;
    long long word_errors = 0;
};

void Uncoded16(long long blocks, AWGN_Channel& channel, Counts& counts) {
    BPSK bpsk;
    Bernoulli_RNG source(0.5);
    bvec bits(16), decided(16);
    vec sent(16), received(16);
    for (long long b = 0; b < blocks; ++b) {
        bits = source(16);
        bpsk.modulate_bits(bits, sent);
        received = channel(sent);
        bpsk.demodulate_bits(received, decided);
        int errors = 0;
        for (int k = 0; k < 16; ++k) errors += decided[k] != bits[k];
        counts.symbol_errors += errors;
        counts.symbols += 16;
    }
}

void Uncoded4(long long blocks, AWGN_Channel& channel, Counts& counts) {
    BPSK bpsk;
    I_Uniform_RNG source(0, 15);
    bmat words(16, 4);
    for (int m = 0; m < 16; ++m) words.set_row(m, dec2bin(4, m));
    bvec bits(4), decided(4);
    vec sent(4), received(4);
    for (long long b = 0; b < blocks; ++b) {
        const int message = source();
        bits = words.get_row(message);
        bpsk.modulate_bits(bits, sent);
        received = channel(sent);
        bpsk.demodulate_bits(received, decided);
        int best = 0, best_distance = 5;
        for (int m = 0; m < 16; ++m) {
            int d = 0;
            for (int k = 0; k < 4; ++k) d += decided[k] != words(m, k);
            if (d < best_distance) {
                best_distance = d;
                best = m;
            }
        }
        for (int k = 0; k < 4; ++k) counts.symbol_errors += decided[k] != bits[k];
        counts.word_errors += best != message;
        counts.symbols += 4;
    }
}

void Hadamard16(long long blocks, AWGN_Channel& channel, Counts& counts) {
    const mat rows = to_mat(hadamard(16));
    I_Uniform_RNG source(0, 15);
    vec sent(16), received(16), correlation(16);
    for (long long b = 0; b < blocks; ++b) {
        const int message = source();
        sent = rows.get_row(message);
        received = channel(sent);
        correlation = rows * received;
        int best = 0;
        for (int m = 1; m < 16; ++m)
            if (correlation[m] > correlation[best]) best = m;
        for (int k = 0; k < 16; ++k) counts.symbol_errors += (received[k] < 0.0) != (sent[k] < 0.0);
        counts.word_errors += best != message;
        counts.symbols += 16;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: itpp_link uncoded16|uncoded4|hadamard16 BLOCKS SIGMA SEED\n");
        return 2;
    }
    const char* workload = argv[1];
    const long long blocks = std::atoll(argv[2]);
    const double sigma = std::atof(argv[3]);
    RNG_reset(static_cast<unsigned int>(std::strtoul(argv[4], nullptr, 10)));
    AWGN_Channel channel(sigma * sigma);
    Counts counts;
    if (std::strcmp(workload, "uncoded16") == 0) {
        Uncoded16(blocks, channel, counts);
    } else if (std::strcmp(workload, "uncoded4") == 0) {
        Uncoded4(blocks, channel, counts);
    } else if (std::strcmp(workload, "hadamard16") == 0) {
        Hadamard16(blocks, channel, counts);
    } else {
        std::fprintf(stderr, "itpp_link: unknown workload %s\n", workload);
        return 2;
    }
    std::printf("symbols %lld symbol_errors %lld word_errors %lld\n", counts.symbols,
                counts.symbol_errors, counts.word_errors);
    return 0;
}
