// Statistical check of the whole link: uncoded 4-bit words through an ideal
// coherent detector with Gaussian noise only. The noise of one symbol is
// sigma * (sum of 12 uniforms - 6), so a symbol is decided wrongly with the
// probability P(sigma * (S12 - 6) < -1) = F12(6 - 1/sigma), F12 the
// Irwin-Hall distribution function of 12 uniforms, worked out exactly here.
// The program runs on a configuration written to a fresh directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Irwin-Hall distribution function of n uniforms at the rational point a/b,
// n! b^n F(a/b) = sum over k <= a/b of (-1)^k C(n, k) (a - k b)^n, in exact
// integers, divided out at the end.
long double IrwinHall(int n, int64_t a, int64_t b) {
    __int128 sum = 0;
    __int128 binom = 1;  // C(n, k)
    for (int k = 0; k <= n && k * b <= a; ++k) {
        __int128 term = 1;
        for (int i = 0; i < n; ++i) term *= a - k * b;
        sum += (k % 2 ? -1 : 1) * binom * term;
        binom = binom * (n - k) / (k + 1);
    }
    __int128 scale = 1;
    for (int i = 1; i <= n; ++i) scale *= i * b;
    return static_cast<long double>(sum) / static_cast<long double>(scale);
}

struct Results {
    long double symbol, word, refusal;
    int status;
};

// Runs chansim on the configuration; the three printed probabilities.
Results RunLink(const std::string& ini) {
    const char* program = std::getenv("CHANSIM_BIN");
    char dir_template[] = "/tmp/chansim-link-XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    std::ofstream(dir + "/diplom.ini", std::ios::binary) << ini;
    const std::string command = "cd " + dir + " && " + program + " </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    Results r{};
    r.status = WEXITSTATUS(pclose(pipe));
    std::remove((dir + "/diplom.ini").c_str());
    rmdir(dir.c_str());
    // The last three lines end in the three numbers.
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() < 3) return r;
    long double* values[] = {&r.symbol, &r.word, &r.refusal};
    for (int i = 0; i < 3; ++i) {
        const std::string& line = lines[lines.size() - 3 + i];
        *values[i] = std::strtold(line.substr(line.find_last_of(' ') + 1).c_str(), nullptr);
    }
    return r;
}

std::string Configuration(int source, const std::string& sigma, int32_t blocks, int32_t seed) {
    std::string ini = "@NS=4;@JU=16;@V[2]=1;@M=" + std::to_string(blocks) +
                      ";@IX=" + std::to_string(seed) + ";@V[1]=" + std::to_string(source) + ";";
    if (source == 4)
        for (int i = 1; i <= 16; ++i) ini += "@A[" + std::to_string(i) + "]=0.0625;";
    else
        ini += "@A[1]=0.5;";
    ini += "@V[3]=1;@A[131]=0;@V[4]=1;@V[6]=1;@V[7]=1;@A[171]=1;@A[172]=0;@A[151]=" + sigma +
           ";@V[9]=1;@V[10]=0;@V[8]=1;@A[191]=0;\r\n";
    return ini;
}

// |estimate - p| within 4 standard deviations of a binomial share of n
// trials, plus the half unit of the 7th decimal lost in printing.
void ExpectWithinBinomialBound(long double estimate, long double p, int64_t n, const char* what) {
    const long double bound = 4.0L * std::sqrt(p * (1.0L - p) / n) + 0.5E-7L;
    EXPECT_NEAR(estimate, p, bound) << what << ": p = " << p << ", n = " << n;
}

}  // namespace

TEST(IrwinHall, KnownValues) {
    EXPECT_EQ(IrwinHall(12, 6, 1), 0.5L);                     // the centre
    EXPECT_EQ(IrwinHall(1, 1, 4), 0.25L);                     // one uniform
    EXPECT_NEAR(IrwinHall(2, 3, 2), 0.875L, 1e-18L);          // triangle: 1 - 0.5^2/2
    EXPECT_NEAR(IrwinHall(12, 5, 1) + IrwinHall(12, 7, 1), 1.0L, 1e-18L);  // symmetry
}

TEST(LinkStatistics, UncodedWordsOverGaussianNoise) {
    if (std::getenv("CHANSIM_BIN") == nullptr) GTEST_SKIP() << "CHANSIM_BIN not set";
    const int32_t blocks = 200000;
    const struct {
        const char* sigma;
        int64_t a, b;  // 6 - 1/sigma = a/b
        int32_t seed;
    } cases[] = {
        {"0.4", 7, 2, 12345},  // F12(3.5) = 0.005579, a normal tail would give 0.006210
        {"0.5", 4, 1, 777},    // F12(4)   = 0.022276
        {"1", 5, 1, 2024},     // F12(5)   = 0.160727
    };
    for (const auto& c : cases) {
        const long double p = IrwinHall(12, c.a, c.b);
        const Results r = RunLink(Configuration(4, c.sigma, blocks, c.seed));
        ASSERT_EQ(r.status, 0) << c.sigma;
        ExpectWithinBinomialBound(r.symbol, p, 4 * int64_t{blocks}, c.sigma);
        // Without redundancy a word is wrong as soon as one of its symbols is;
        // the nearest word is always unique, so nothing is refused.
        const long double q = 1.0L - std::pow(1.0L - p, 4);
        ExpectWithinBinomialBound(r.word, q, blocks, c.sigma);
        EXPECT_EQ(r.refusal, 0.0L) << c.sigma;
    }
}

TEST(LinkStatistics, RandomSymbolsOverGaussianNoise) {
    if (std::getenv("CHANSIM_BIN") == nullptr) GTEST_SKIP() << "CHANSIM_BIN not set";
    // Symbols straight from the source: the code table stays empty, every
    // word is refused, and the symbol errors follow the noise alone.
    const int32_t blocks = 200000;
    const Results r = RunLink(Configuration(5, "0.5", blocks, 99));
    ASSERT_EQ(r.status, 0);
    ExpectWithinBinomialBound(r.symbol, IrwinHall(12, 4, 1), 4 * int64_t{blocks}, "0.5");
    EXPECT_EQ(r.word, 0.0L);
    EXPECT_EQ(r.refusal, 1.0L);
}
