// Independent reference model of the link simulator, used to cross-check
// the program digit for digit.  Reads diplom.ini from the working directory
// and writes what the program writes when standard output is a pipe.
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// The code relies on the 80-bit x87 format: st copies ten bytes of a value and takes them apart as
// a 64-bit mantissa and 16 bits of sign and exponent.
typedef long double LD;

static const char READING[] = "\x91\xe7\xa8\xe2\xeb\xa2\xa0\xa5\xe2\xe1\xef \xa7\xad\xa0\xe7\xa5\xad\xa8\xa5 \xaf\xa0\xe0\xa0\xac\xa5\xe2\xe0\xa0 : ";
static const char DONE[] = "\x87\xad\xa0\xe7\xa5\xad\xa8\xef \xa2\xe1\xa5\xe5 \xaf\xa0\xe0\xa0\xac\xa5\xe2\xe0\xae\xa2 \xa1\xeb\xab\xa8 \xe1\xe7\xa8\xe2\xa0\xad\xeb \xe3\xe1\xaf\xa5\xe8\xad\xae!";
static const char NOFILE[] = "\x8e\xe8\xa8\xa1\xaa\xa0! \x8d\xa5 \xad\xa0\xa9\xa4\xa5\xad \xe4\xa0\xa9\xab \"diplom.ini\".";
static const char BADVAL[] = "\x8d\xa0\xaf\xe0\xa0\xa2\xa8\xab\xec\xad\xae \xa7\xa0\xa4\xa0\xad\xae \xa7\xad\xa0\xe7\xa5\xad\xa8\xa5 \xaf\xa0\xe0\xa0\xac\xa5\xe2\xe0\xa0 : ";
static const char BADNAME[] = "\x8d\xa0\xaf\xe0\xa0\xa2\xa8\xab\xec\xad\xae \xa7\xa0\xa4\xa0\xad\xae \x88\xac\xef \xaf\xa0\xe0\xa0\xac\xa5\xe2\xe0\xa0 : ";
static const char PRESSKEY[] = "\x84\xab\xef \xa2\xeb\xe5\xae\xa4\xa0 \xad\xa0\xa6\xac\xa8\xe2\xa5 \xab\xee\xa1\xe3\xee \xaa\xab\xa0\xa2\xa8\xe8\xe3";
static const char PARERR[] = " \x8e\xe8\xa8\xa1\xaa\xa0 \xa2 \xa7\xa0\xa4\xa0\xad\xa8\xa8 \xaf\xa0\xe0\xa0\xac\xa5\xe2\xe0\xae\xa2 \xac\xae\xa4\xa5\xab\xa8";
static const char L1[] = " \x82\xa5\xe0\xae\xef\xe2\xad\xae\xe1\xe2\xec \xae\xe8\xa8\xa1\xaa\xa8 \xaf\xe0\xa8 \xaf\xe0\xa8\xa5\xac\xa5 \xe1\xa8\xac\xa2\xae\xab\xa0:        ";
static const char L2[] = " \x82\xa5\xe0\xae\xef\xe2\xad\xae\xe1\xe2\xec \xae\xe8\xa8\xa1\xaa\xa8 \xaf\xe0\xa8 \xaf\xe0\xa8\xa5\xac\xa5 \xaa\xae\xa4\xae\xa2\xae\xa3\xae \xe1\xab\xae\xa2\xa0: ";
static const char L3[] = " \x82\xa5\xe0\xae\xef\xe2\xad\xae\xe1\xe2\xec \xae\xe2\xaa\xa0\xa7\xa0 \xae\xe2 \xa4\xa5\xaa\xae\xa4\xa8\xe0\xae\xa2\xa0\xad\xa8\xef:          ";
static const char ABSENT[] = " \xae\xe2\xe1\xe3\xe2\xe1\xe2\xa2\xe3\xa5\xe2;";
static const char E_ISTINF[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad \xe2\xa8\xaf \xa3\xa5\xad\xa5\xe0\xa0\xe2\xae\xe0\xa0 \xe1\xae\xae\xa1\xe9\xa5\xad\xa8\xa9  ISTINF= ";
static const char E_KODER[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad \xe2\xa8\xaf \xaa\xae\xa4\xa0 KODER= ";
static const char E_JU[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad\xeb \xaf\xa0\xe0\xa0\xac\xa5\xe2\xe0\xeb JU= ";
static const char E_NS[] = " NS= ";
static const char E_V8[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad \xe2\xa8\xaf \xa4\xa5\xaa\xae\xa4\xa8\xe0\xe3\xee\xe9\xa5\xa3\xae \xe3\xe1\xe2\xe0\xae\xa9\xe1\xe2\xa2\xa0 V[8]= ";
static const char E_K[] = " K= ";
static const char E_V9[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad \xe2\xa8\xaf \xe1\xa8\xa3\xad\xa0\xab\xa0 V[9]= ";
static const char E_V3[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad\xeb \xae\xe8\xa8\xa1\xaa\xa8 \xe1\xa8\xad\xe5\xe0\xae\xad\xa8\xa7\xa0\xe6\xa8\xa8 V[3]= ";
static const char E_V4[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad\xa0 \xac\xae\xa4\xa5\xab\xec \xe1\xa8\xad\xe5\xe0\xae\xad\xad\xae\xa3\xae \xa4\xa5\xe2\xa5\xaa\xe2\xae\xe0\xa0 V[4]= ";
static const char E_V6[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad \xe2\xa8\xaf \x94\xa5\xa4\xa8\xad\xa3 V[6]= ";
static const char E_V7[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad \xe2\xa8\xaf \xe0\xa0\xa4\xa8\xae\xaa\xa0\xad\xa0\xab\xa0 V[7]= ";
static const char E_KCH[] = " \x8d\xa5\xa2\xa5\xe0\xad\xae \xa7\xa0\xa4\xa0\xad\xae \xaa\xae\xab\xa8\xe7\xa5\xe1\xe2\xa2\xae \xaa\xa0\xad\xa0\xab\xae\xa2 \xa0\xa4\xa4\xa8\xe2\xa8\xa2\xad\xae\xa9 \xaf\xae\xac\xa5\xe5\xa8 K= ";

// ---------------------------------------------------------------- output
static std::string OUT;

[[noreturn]] static void finish(int status, const char* msg) {
  // Output is gathered in OUT and written only here, so a run that stops halfway still shows what
  // it had put. _exit runs no destructors and flushes no stdio buffers, which is why write is
  // called directly.
  if (!OUT.empty()) { ssize_t r = write(1, OUT.data(), OUT.size()); (void)r; }
  if (msg) {
    char b[160];
    int l = snprintf(b, sizeof b, "chansim: %s (status %d)\n", msg, status);
    ssize_t r = write(2, b, l); (void)r;
  }
  _exit(status);
}
[[noreturn]] static void stop200() { finish(200, "division by zero"); }
[[noreturn]] static void stop205() { finish(205, "floating-point overflow"); }
[[noreturn]] static void stop207() { finish(207, "invalid floating-point operation"); }

// Maps the reason of a trap to an exit status. main enables the traps for division by zero and
// invalid operations but not for overflow, so an overflowing value is normally caught in st, when
// it is found infinite or too large.
static void onfpe(int, siginfo_t* si, void*) {
  if (si->si_code == FPE_FLTDIV || si->si_code == FPE_INTDIV) stop200();
  if (si->si_code == FPE_FLTOVF) stop205();
  stop207();
}

static void put(const char* s) { OUT += s; }
static void put(const std::string& s) { OUT += s; }
static void puti(long long v) { OUT += std::to_string(v); }
static void nl() { OUT += '\n'; }
// Reports a branch by name and returns, so the run goes on. The callers then supply a fixed value
// or leave their results as they were.
static void absent(const char* name) { put("Procedure "); put(name); put(ABSENT); nl(); }

// ---------------------------------------------------------------- 6-byte real
// Round the 64-bit mantissa of an extended value to 40 bits (half away from
// zero on the first dropped bit), then apply the range of the 6-byte real.
static LD st(LD x) {
  if (x == 0) return 0.0L;
  if (std::isinf(x)) stop205();
  if (std::isnan(x)) stop207();
  unsigned char b[16] = {0};
  memcpy(b, &x, 10);
  uint64_t m; uint16_t se;
  memcpy(&m, b, 8); memcpy(&se, b + 8, 2);
  int e = se & 0x7fff;
  // Zero and denormal exponents are far below the range of the short format.
  if (e == 0) return 0.0L;
  // The lowest 24 bits are dropped, and bit 23 is the highest of them. Adding it carries into the
  // kept bits when the dropped part is a half or more; the sign is stored apart, so negative
  // values round the same way.
  uint64_t r = m + (1ULL << 23);
  // A mantissa of all ones wraps round to a small sum. The value has then reached the next power
  // of two, so the mantissa becomes its leading bit and the exponent goes up by one.
  if (r < m) { r = 1ULL << 63; ++e; }
  r &= ~((1ULL << 24) - 1);
  int ue = e - 16383;
  // Too small a value quietly becomes zero, while too large a one ends the run. The test follows
  // the rounding, so a value just below 2^127 that rounds up to it also stops.
  if (ue < -128) return 0.0L;
  if (ue > 126) stop205();
  memcpy(b, &r, 8);
  uint16_t se2 = (uint16_t)((se & 0x8000) | e);
  memcpy(b + 8, &se2, 2);
  LD y; memcpy(&y, b, 10);
  return y;
}
static int32_t rnd32(LD x) {
  // Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
  LD r = nearbyintl(x);
  // Written as a negation so that NaN, for which both comparisons are false, is refused as well.
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) stop207();
  return (int32_t)r;
}
static int32_t trunc32(LD x) {
  // Cuts toward zero, so -1.7 gives -1. Callers that want the nearest number add a half first.
  LD r = truncl(x);
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) stop207();
  return (int32_t)r;
}

// Alternative readings, switched on by the bits of REFMODEL_VARIANT (for
// probing which reading the program follows; 0 is the model's own reading).
static unsigned VARIANT = 0;
// With VARIANT at 0 this is false for each bit, so the roundings under !alt are done and those
// under alt are skipped.
static bool alt(int bit) { return VARIANT & (1u << bit); }

// ---------------------------------------------------------------- store
static int32_t NS, JU, M, IX;
// V, A and B are indexed from 1, as the input names them, and element 0 stays unused. V holds
// whole numbers, mostly choices of a model; A holds the real parameters.
static int32_t V[21];
static LD A[251], B[21];

// ---------------------------------------------------------------- reader
static bool parse_value(const std::string& s0, LD& out) {
  size_t i = 0;
  while (i < s0.size() && s0[i] == ' ') ++i;
  std::string s = s0.substr(i);
  size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  int digits = 0;
  while (p < s.size() && isdigit((unsigned char)s[p])) { ++p; ++digits; }
  if (p < s.size() && s[p] == '.') {
    ++p;
    while (p < s.size() && isdigit((unsigned char)s[p])) { ++p; ++digits; }
  }
  // Digits on either side of the point count, so "5." and ".5" pass while a sign or a point alone
  // does not.
  if (digits == 0) return false;
  if (p < s.size() && (s[p] == 'E' || s[p] == 'e')) {
    ++p;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    int ed = 0; long ev = 0;
    while (p < s.size() && isdigit((unsigned char)s[p])) {
      // The cap keeps a long run of exponent digits from overflowing and still leaves it above the
      // limit tested below.
      ev = ev * 10 + (s[p] - '0'); if (ev > 100000) ev = 100000; ++p; ++ed;
    }
    if (ed == 0) return false;
    if (ev >= 5000) return false;
  }
  if (p != s.size()) return false;
  LD v = strtold(s.c_str(), nullptr);
  if (std::isinf(v) || std::isnan(v)) return false;
  out = v;
  return true;
}

// Takes the number between the third character and the first closing bracket, so "A[161]" gives
// 161.
static bool parse_index(const std::string& name, long long& idx) {
  if (name.size() < 3) return false;
  size_t close = name.find(']');
  if (close != std::string::npos && close < 2) return false;
  if (close == std::string::npos) return false;
  std::string t = name.substr(2, close - 2);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) { neg = t[i] == '-'; ++i; }
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (!isdigit((unsigned char)t[i])) return false;
    v = v * 10 + (t[i] - '0');
    // The cap avoids overflow, and the capped number still fails the range test in read_config.
    if (v > 1000000000LL) v = 1000000000LL;
  }
  idx = neg ? -v : v;
  return true;
}

static void waitkey() { char c; ssize_t r = read(0, &c, 1); (void)r; }

// Settings have the form "@name=value;", for example "@A[161]=0.5;", and bytes between them are
// skipped. A setting not given stays zero, one given twice keeps the later value, and an unknown
// name that does not start with V, A or B is passed over.
static void read_config() {
  for (int i = 1; i <= 20; ++i) { V[i] = 0; B[i] = 0; }
  for (int i = 1; i <= 250; ++i) A[i] = 0;
  FILE* f = fopen("diplom.ini", "rb");
  if (!f) { put(NOFILE); nl(); finish(103, "file not open"); }
  std::string file;
  { char buf[65536]; size_t k; while ((k = fread(buf, 1, sizeof buf, f)) > 0) file.append(buf, k); }
  fclose(f);
  size_t pos = 0;
  auto getc_ = [&]() -> int {
    // The end of the file is normal between settings, where the outer loop ends, but inside one it
    // stops the run.
    if (pos >= file.size()) finish(100, "read past end of file");
    return (unsigned char)file[pos++];
  };
  while (pos < file.size()) {
    int ch = (unsigned char)file[pos++];
    if (ch != '@') continue;
    std::string name, val; bool vlong = false;
    for (;;) { int c = getc_(); if (c == '=') break; if (name.size() < 255) name += (char)c; }
    // Characters past 255 are dropped but remembered, so an overlong value is refused instead of
    // being read in part. A name is merely cut.
    for (;;) { int c = getc_(); if (c == ';') break; if (val.size() < 255) val += (char)c; else vlong = true; }
    // The carriage return puts each name over the one before it on the same line of a terminal.
    put("\r    "); put(READING); put(name);
    LD v;
    if (vlong || !parse_value(val, v)) {
      nl(); put(BADVAL); put(name); nl(); put(PRESSKEY); nl(); waitkey(); finish(1, nullptr);
    }
    // The value goes through the short format before it is assigned, so the whole-number settings
    // are rounded from that result and not from the text.
    v = st(v);
    if (name == "JU") JU = rnd32(v);
    else if (name == "NS") NS = rnd32(v);
    else if (name == "M") M = rnd32(v);
    else if (name == "IX") IX = rnd32(v);
    else if (!name.empty() && (name[0] == 'V' || name[0] == 'A' || name[0] == 'B')) {
      long long idx; int lim = name[0] == 'A' ? 250 : 20;
      if (!parse_index(name, idx) || idx < 1 || idx > lim) {
        nl(); put(BADNAME); put(name); nl(); put(PRESSKEY); nl(); waitkey(); finish(1, nullptr);
      }
      if (name[0] == 'V') V[idx] = rnd32(v);
      else if (name[0] == 'A') A[idx] = v;
      else B[idx] = v;
    }
  }
  put("\r    "); put(DONE);
}

// ---------------------------------------------------------------- random numbers
static void UniformRandom(int32_t seed, int32_t& next, LD& u) {
  // A multiplicative generator modulo 2^31 - 1, computed in floating point. The product stays
  // below 2^46 and is therefore exact. Seed 1 gives next = 16807 and u of about 7.83e-6; seed 0
  // would stay at 0 for good.
  LD x = (LD)seed;
  LD y = x * 16807.0L;
  // The remainder is a whole number below 2^31 in size, which 40 bits hold exactly, so the
  // rounding does not disturb the sequence.
  x = st(y - truncl(y / 2147483647.0L) * 2147483647.0L);
  u = st(x * 4.656613E-10L);
  next = trunc32(x);
}
// The draws of the whole model share the one seed IX. Adding, dropping or reordering a single call
// changes each random value after it.
static LD uni() { int32_t nx; LD u; UniformRandom(IX, nx, u); IX = nx; return u; }
// The sum of twelve uniform values has mean 6 and variance 1, so subtracting 6 gives a nearly
// normal number within 6 sigma. Twelve draws are used even when sigma is zero, and the sum is
// rounded after each addition.
static LD GaussRandom(LD sigma, LD mean) {
  if (!alt(25)) sigma = st(sigma);
  mean = st(mean);
  LD s = 0;
  for (int i = 0; i < 12; ++i) { LD u = uni(); s = st(s + u); }
  return st((s - 6.0L) * sigma + mean);
}
// A first-order process: the new value is rho times the old plus fresh noise. The factor sqrt(1 -
// rho^2) keeps the variance at sigma squared. A rho beyond 1 in size makes the root invalid, which
// ends the run through the trap.
static void GaussMarkov(LD sigma, LD rho, LD& x, int32_t n, bool keep_rho = false) {
  if (!alt(25)) sigma = st(sigma);
  if (!keep_rho) rho = st(rho);
  // The starting value is drawn and then stepped in the same call, so the first call uses 24
  // uniform draws and later ones 12.
  if (n <= 1) x = GaussRandom(sigma, 0);
  LD e = GaussRandom(sigma, 0);
  x = st(rho * x + sqrtl(1.0L - rho * rho) * e);
}
// The length of a vector with the constant part c along one axis and independent correlated noise
// on both. The caller owns x1 and x2, which carry the noise from one call to the next.
static void RiceMarkov(LD sigma, LD rho, LD c, LD& out, int32_t n, LD& x1, LD& x2) {
  GaussMarkov(sigma, rho, x1, n);
  GaussMarkov(sigma, rho, x2, n);
  out = st(sqrtl((c + x1) * (c + x1) + x2 * x2));
}
// The result takes the sign of x: 7 and 3 give 1, and -1 and 3 give -1. A y of zero is a trapped
// division.
static LD RealMod(LD x, LD y) { x = st(x); y = st(y); return st(x - truncl(x / y) * y); }

// ---------------------------------------------------------------- block data
static int32_t CodeTable[31][53];
// SentWord is the block on the channel and NextWord the one after it. Decided holds 1 or -1 for
// each received symbol, or 0 where the decoder left it open.
static int32_t SentWord[21], NextWord[21], Decided[21];
// S carries the channel's state from symbol to symbol, and its parts must not share elements: 1
// and 2 timing noise, 3 and 4 reference noise, 5 and 6 fading, 7 the tone's phase, 8 and 9 the
// rest of a pulse, 10 the reference's sign, 11 to 13 differential coding, 14 the pulse train, 15
// and 16 the loss counters, 17 the timing error.
static LD Received[21], S[21], SourceState[11], Reliability[21], StatWeights[11];
static LD SourceSample;
static int32_t MessageNumber, PrevSymbol, DecodedMessage, MessageCopy;
static int32_t LastSourceSymbol;

// ---------------------------------------------------------------- encoder
[[noreturn]] static void dimfail(int32_t k) {
  put(E_JU); puti(JU); put(E_NS); puti(k); nl(); finish(1, nullptr);
}
static void BinaryWords(int32_t k) {
  // The number of words must be exactly 2^k. The power is computed with exp and log, so it is
  // rounded before it is compared.
  if (rnd32(expl((LD)k * logl(2.0L))) != JU) dimfail(k);
  for (int j = 1; j <= k; ++j) CodeTable[1][j] = -1;
  for (int i = 2; i <= JU; ++i) {
    for (int j = 1; j <= k; ++j) CodeTable[i][j] = CodeTable[i - 1][j];
    // Counts up in binary with -1 as the digit 0: positions are flipped from the right until one
    // turns to 1, which ends the carry. For k = 2 the words are (-1,-1), (-1,1), (1,-1) and (1,1).
    for (int p = k; p >= 1; --p) { CodeTable[i][p] = -CodeTable[i][p]; if (CodeTable[i][p] == 1) break; }
  }
}
static LD Power(LD x, LD y) {
  if (x > 0) return st(expl(y * logl(x)));
  if (x < 0) return st(expl(y * logl(fabsl(x))));
  return y == 0 ? 1.0L : 0.0L;
}
static void BuildCodeTable() {
  switch (V[2]) {
    case 1: BinaryWords(NS); break;
    case 2: {
      if (rnd32(expl((LD)(NS - 1) * logl(2.0L))) != JU) dimfail(NS);
      BinaryWords(NS - 1);
      // The check symbol is the negated product of the others, so the product over the complete
      // word is -1.
      for (int i = 1; i <= JU; ++i) { int p = 1; for (int j = 1; j <= NS - 1; ++j) p *= CodeTable[i][j]; CodeTable[i][NS] = -p; }
      break;
    }
    case 3: absent("R08AF"); break;
    case 4: {
      // The added 0.2 keeps a logarithm that falls slightly short, such as 2.9999 for NS = 8, from
      // being cut to 2. The test below then refuses an NS that is not a power of two.
      int32_t m = trunc32(logl((LD)NS) / logl(2.0L) + 0.2L);
      if (JU != NS || rnd32(expl((LD)m * logl(2.0L))) != NS) dimfail(NS);
      CodeTable[1][1] = 1;
      // Each pass doubles a square table: it is copied to the right and below, and copied negated
      // on the diagonal. Starting from a single 1, the first pass gives the rows (1,1) and (1,-1),
      // and any two rows of the finished table differ in half of their positions.
      if (NS >= 2) for (int s = 1; s <= m; ++s) {
        // The power comes from exp and log and may lie just under a whole number, so a half is
        // added before cutting.
        int32_t h = trunc32(Power(2.0L, (LD)(s - 1)) + 0.5L);
        for (int i = 1; i <= h; ++i) for (int j = 1; j <= h; ++j) {
          CodeTable[j + h][i] = CodeTable[j][i];
          CodeTable[j][i + h] = CodeTable[j][i];
          CodeTable[j + h][i + h] = -CodeTable[j][i];
        }
      }
      break;
    }
    case 6: {
      if (rnd32(expl((LD)(NS - 2) * logl(2.0L))) != JU) dimfail(NS - 2);
      BinaryWords(NS - 2);
      for (int i = 1; i <= JU; ++i) {
        int po = 1, pe = 1;
        // The odd and the even positions each get a check symbol of their own, so two neighbouring
        // errors among the data symbols disturb both checks.
        for (int j = 1; j <= NS - 2; ++j) { if (j % 2) po *= CodeTable[i][j]; else pe *= CodeTable[i][j]; }
        CodeTable[i][NS - 1] = -po; CodeTable[i][NS] = -pe;
      }
      break;
    }
    case 7: absent("R08BA"); break;
    case 8: absent("R08BB"); break;
    case 9: absent("R08BL"); break;
    case 10: absent("R08BM"); break;
    default: put(E_KODER); puti(V[2]); nl(); finish(1, nullptr);
  }
}

// ---------------------------------------------------------------- source
static void Quantize() {
  // Divides the range from A[6] to A[5] into JU levels numbered from 1 and picks the nearest. With
  // a range of 0 to 2 and JU = 5 the step is 0.5, and a sample of 1.1 gives 2.2 + 1.5 = 3.7, cut
  // to level 3. The sample is clipped first so that the level stays in range. JU = 1 leads to a
  // trapped division.
  LD step = (A[5] - A[6]) / (LD)(JU - 1);
  if (!alt(15)) step = st(step);
  if (SourceSample > A[5]) SourceSample = A[5];
  if (SourceSample < A[6]) SourceSample = A[6];
  MessageNumber = trunc32((SourceSample - A[6]) / step + 1.5L);
}
static const LD TWO_PI = 6.283185307179586476925286766559005768L;
static void MessageSource(int32_t n, int32_t& Out) {
  // Sources 5 and 6 return one symbol in Out and count n in symbols. The others set MessageNumber
  // and count n in blocks, leaving Out alone.
  switch (V[1]) {
    case 1: {
      // The step is added before the first use, so the first sample has the phase A[1] + A[2]. The
      // sine is raised by 1 and runs from 0 to 2.
      if (n == 1) SourceState[3] = A[1];
      LD x = SourceState[3] + A[2];
      SourceState[3] = st(x - truncl(x / TWO_PI) * TWO_PI);
      SourceSample = st(sinl(SourceState[3]) + 1.0L);
      Quantize();
      break;
    }
    case 2:
      GaussMarkov(A[2], A[3], SourceState[1], n);
      SourceSample = st(SourceState[1] + A[1]);
      Quantize();
      break;
    case 3:
      RiceMarkov(A[2], A[3], A[4], SourceSample, n, SourceState[1], SourceState[2]);
      Quantize();
      break;
    case 4: {
      LD u = uni(); LD cum = 0;
      // Takes the first message whose running sum reaches u: with probabilities 0.2, 0.5 and 0.3,
      // a u of 0.6 picks message 2. If the sum never reaches u, MessageNumber keeps its former
      // value.
      for (int i = 1; i <= JU; ++i) { cum = st(cum + A[i]); if (cum >= u) { MessageNumber = i; break; } }
      break;
    }
    case 5: { Out = -1; LD u = uni(); if (A[1] >= u) Out = 1; break; }
    case 6: {
      LD u = uni();
      // A two-state chain: A[2] is the chance of a 1 after a 1, A[3] the chance of a 1 after a -1,
      // and A[1] applies to the first symbol.
      if (n == 1) { Out = -1; if (A[1] > u) Out = 1; }
      else if (LastSourceSymbol == 1) Out = (A[2] >= u) ? 1 : -1;
      else Out = (A[3] > u) ? 1 : -1;
      LastSourceSymbol = Out;
      break;
    }
    case 7: MessageNumber = rnd32(A[1]); break;
    case 8: absent("R08BN"); break;
    case 9: absent("R08BO"); break;
    case 10: absent("R08BP"); break;
    case 11: absent("R08BQ"); break;
    case 12: absent("R08BR"); break;
    default: put(E_ISTINF); puti(V[1]); nl(); finish(1, nullptr);
  }
}
static void MakeBlock(int32_t t) {
  // These sources write the symbols directly, so no code table is built and MessageNumber stays at
  // 0.
  if (V[1] == 5 || V[1] == 6) {
    for (int k = 1; k <= NS; ++k) MessageSource((t - 1) * NS + k, NextWord[k]);
    return;
  }
  // The table depends only on the settings, so it is built once, before the first message is
  // looked up in it.
  if (t == 1) BuildCodeTable();
  int32_t dummy = 0;
  MessageSource(t, dummy);
  // A source can give a number outside the table, for example a fixed message from A[1], and the
  // lookup below needs 1 to JU.
  if (MessageNumber < 1) MessageNumber = 1;
  if (MessageNumber > JU) MessageNumber = JU;
  for (int k = 1; k <= NS; ++k) NextWord[k] = CodeTable[MessageNumber][k];
}

// ---------------------------------------------------------------- modem
static LD Fading(int32_t n) {
  // Returns the factor F on the signal's amplitude for symbol n; 1 means no fading.
  switch (V[6]) {
    case 1: return 1.0L;
    case 2: { LD a; RiceMarkov(A[161], A[162], A[163], a, n, S[5], S[6]); return a; }
    case 3: {
      LD T = A[161];
      // Shifting by half a period before and after the remainder gives the signed distance from
      // the nearest multiple of T. With T = 10, n = 12 gives 2 and n = 8 gives -2.
      LD x = st((LD)n + T / 2.0L);
      LD tau = RealMod(x, T) - T / 2.0L;
      if (!alt(7)) tau = st(tau);
      LD p = A[162] * tau;
      return st(expl(-(p * p)) * (1.0L + A[164] * cosl(A[163] * (LD)n)));
    }
    case 4: absent("R08B6"); return 1.0L;
    case 5: absent("R08B7"); return 1.0L;
    case 6: absent("R08B8"); return 1.0L;
    case 7: absent("R08B9"); return 1.0L;
    case 8: absent("R08CA"); return 1.0L;
    default: put(E_V6); puti(V[6]); nl(); finish(1, nullptr);
  }
}
// Adds correlated noise to the vector (a, b), scales it to length 1 and applies the sign s. c and
// sn are thus the cosine and sine of the reference's phase error, and s = -1 turns it by half a
// turn.
static void Reference(int32_t n, LD a, LD b, LD sigma, LD s, LD& c, LD& sn) {
  GaussMarkov(sigma, A[142], S[3], n);
  GaussMarkov(sigma, A[142], S[4], n);
  LD g = sqrtl((a + S[3]) * (a + S[3]) + (b + S[4]) * (b + S[4]));
  if (!alt(9)) g = st(g);
  c = st(s * (a + S[3]) / g);
  sn = st(s * (b + S[4]) / g);
}
static void SyncDetector(int32_t n, LD F, LD& c, LD& sn) {
  switch (V[4]) {
    case 0: case 1: c = 1.0L; sn = 0.0L; return;
    case 2: {
      // The sign flips with the chance A[141] at each symbol and then stays until the next flip,
      // so a flip inverts a whole run of symbols.
      if (n == 1) S[10] = 1.0L;
      LD u = uni();
      if (A[141] > u) S[10] = st(-S[10]);
      Reference(n, sqrtl((1.0L - A[144]) * (1.0L - A[144])), A[144], A[143], S[10], c, sn);
      return;
    }
    case 3: {
      if (n == 1) { S[10] = 1.0L; S[16] = st(A[146] + 1.0L); }
      bool strong = A[145] <= F;
      // A positive S[16] means lock and counts down weak symbols; a negative one means loss and
      // counts up strong ones. With A[146] = 3 it starts at 4 and lock is lost at the fourth weak
      // symbol in a row, since a strong one restores the full count. With A[147] = 2 it then
      // starts at -3 and three strong symbols in a row regain lock.
      if (S[16] >= 0) {
        if (strong) S[16] = st(A[146] + 1.0L);
        else { S[16] = st(S[16] - 1.0L); if (S[16] <= 0.5L) S[16] = st(-A[147] - 1.0L); }
      } else {
        if (strong) {
          S[16] = st(S[16] + 1.0L);
          if (S[16] >= -0.5L) {
            S[16] = st(A[146] + 1.0L);
            // The sign is chosen afresh when lock returns, and is -1 with the chance A[148].
            LD u = uni(); S[10] = 1.0L; if (A[148] >= u) S[10] = -1.0L;
          }
        } else S[16] = st(-A[147] - 1.5L);
      }
      // The counter has already been updated, so a change of state acts on this same symbol. In
      // lock the noise grows as F falls; without lock the vector is noise alone and its phase is
      // random.
      if (S[16] >= 0) Reference(n, sqrtl((1.0L - A[144]) * (1.0L - A[144])), A[144], st(A[143] / F), S[10], c, sn);
      else Reference(n, 0.0L, 0.0L, 1.0L, S[10], c, sn);
      return;
    }
    case 4: absent("R08DC"); c = 1; sn = 0; return;
    case 5: absent("R08DD"); c = 1; sn = 0; return;
    case 6: absent("R08DE"); c = 1; sn = 0; return;
    case 7: absent("R08DF"); c = 1; sn = 0; return;
    default: put(E_V4); puti(V[4]); nl(); finish(1, nullptr);
  }
}
// The phase of a noisy vector of length w as a fraction of a turn, added to the fixed offset
// A[131].
static LD RefPhase(int32_t n, LD w, LD sigma) {
  GaussMarkov(sigma, A[133], S[1], n);
  GaussMarkov(sigma, A[133], S[2], n);
  LD I = alt(8) ? w + S[1] : st(w + S[1]);
  LD Q = S[2];
  LD PI6 = st(3.1415926L);
  LD c = 0;
  if (I > 0) c = 0;
  else if (I < 0 && Q < 0) c = -PI6;
  else if (I < 0 && Q >= 0) c = PI6;
  return st(A[131] + (atanl(Q / I) + c) / 6.283186L);
}
static LD SyncErrors(int32_t n, LD F) {
  // Returns the timing error as a fraction of a symbol. Case 4 keeps a lock counter in S[15] like
  // the one of SyncDetector, with its own settings A[134] to A[136]. The sigma of A[132] is given
  // in turns and converted to radians for RefPhase.
  switch (V[3]) {
    case 1: return A[131];
    case 2: GaussMarkov(A[132], A[133], S[1], n); return S[1];
    case 3: return RefPhase(n, 1.0L, st(A[132] * 6.283186L));
    case 4: {
      bool strong = A[134] <= F;
      if (n == 1) S[15] = st(A[135] + 1.0L);
      if (S[15] >= 0) {
        if (strong) S[15] = st(A[135] + 1.0L);
        else { S[15] = st(S[15] - 1.0L); if (S[15] <= 0.5L) S[15] = st(-A[136] - 1.0L); }
      } else {
        if (strong) { S[15] = st(S[15] + 1.0L); if (S[15] >= -0.5L) S[15] = st(A[135] + 1.0L); }
        else S[15] = st(-A[136] - 1.0L);
      }
      if (S[15] >= 0) return RefPhase(n, 1.0L, st(A[132] * 6.283186L / F));
      return RefPhase(n, 0.0L, 1.0L);
    }
    case 5: absent("R08C4"); return 0.0L;
    case 6: absent("R08C5"); return 0.0L;
    case 7: absent("R08C6"); return 0.0L;
    case 8: absent("R08C7"); return 0.0L;
    case 9: absent("R08C8"); return 0.0L;
    case 10: absent("R08C9"); return 0.0L;
    default: put(E_V3); puti(V[3]); nl(); finish(1, nullptr);
  }
}

// ---------------------------------------------------------------- interference
static LD CN_prevT, CN_x[5];
static LD PT_a1, PT_a2, PT_r;

static void RandomPulses(int32_t n, LD W, LD& p1, LD& p2) {
  if (n == 1) { S[8] = 0; S[9] = 0; }
  // The rest of a pulse that reached into this symbol is used instead of a new draw, so no random
  // number is taken for this symbol.
  if (S[8] != 0 || S[9] != 0) { p1 = S[8]; p2 = S[9]; S[8] = 0; S[9] = 0; return; }
  // A pulse of length D seen through a window of length W: the overlap is complete up to a
  // distance d between the centres and falls linearly to nothing at c. With W = 1 and D = 0.5, c
  // is 0.75 and d is 0.25, so a distance of 0.5 gives half the amplitude.
  LD D = A[157];
  LD c = (W + D) / 2.0L;
  LD d = fabsl(W - D) / 2.0L;
  LD e = c - d;
  LD f = 1.0L - c;
  LD h, k;
  if (c <= 0.5L) { h = c; k = -0.5L; } else { h = 1.0L; k = (c - 1.0L) / 2.0L; }
  LD u1 = uni();
  if (A[155] <= u1) { p1 = 0; p2 = 0; return; }
  LD u2 = uni();
  LD t0 = u2 * h + k;
  LD a = fabsl(t0);
  LD u3 = uni();
  LD psi = 6.28219L * u3;
  LD g;
  if (a <= d) g = A[156];
  else {
    g = A[156] * (c - a) / e;
    // From this position on, the pulse also reaches into the next symbol. In the example above f
    // is 0.25, and t0 = 0.5 leaves half the amplitude for the next call in S[8] and S[9], with the
    // same phase.
    if (t0 >= f) {
      LD g2 = A[156] * (t0 - 1.0L + c) / e;
      S[8] = st(g2 * sinl(psi));
      S[9] = st(g2 * cosl(psi));
    }
  }
  if (alt(14)) g = st(g);
  p1 = st(g * sinl(psi));
  p2 = st(g * cosl(psi));
}
static void PulseTrain(int32_t n, LD t, LD& z1, LD& z2) {
  if (n == 1) { S[14] = 0; PT_a1 = 0; PT_a2 = 1; PT_r = 1; }
  LD T = (LD)n + t;
  // The pulse has a flat top of width A[203] and slopes down to zero at the full width A[202].
  // S[14] is the time of its centre, in symbols.
  LD hw = A[202] / 2.0L, hf = A[203] / 2.0L;
  if (T > S[14] - hw) {
    LD dl = fabsl(T - S[14]);
    if (dl < hw) {
      LD shape = dl < hf ? 1.0L : (hw - dl) / (hw - hf);
      z1 = st(z1 + A[201] * PT_a1 * shape / PT_r);
      z2 = st(z2 + A[201] * PT_a2 * shape / PT_r);
    }
  }
  // Once the sample is past the trailing edge, the next centre is drawn between A[204] and A[205]
  // symbols later, with a new random direction. One call moves the train on by at most one pulse.
  if (T > S[14] + hw) {
    LD u = uni();
    S[14] = st(S[14] + A[204] + u * (A[205] - A[204]));
    PT_a1 = GaussRandom(1.0L, 0.0L);
    PT_a2 = GaussRandom(1.0L, 0.0L);
    PT_r = st(sqrtl(PT_a1 * PT_a1 + PT_a2 * PT_a2));
  }
}
// Sums the interference for K components into z[1] to z[K]. A part is switched on by an amplitude
// above zero, and a part switched off takes no random draws. The order of the parts fixes the
// order of the draws, so they cannot be rearranged.
static void AdditiveInterference(int32_t n, int32_t K, LD W, LD z[5], LD t) {
  W = st(W);
  if (!alt(5)) t = st(t);
  if (K != 1 && K != 2 && K != 4) { put(E_KCH); puti(K); nl(); finish(1, nullptr); }
  z[1] = z[2] = z[3] = z[4] = 0;
  if (A[151] > 0) {
    z[1] = GaussRandom(A[151], 0);
    if (K != 1) {
      z[2] = GaussRandom(A[151], 0);
      if (K != 2) { z[3] = GaussRandom(A[151], 0); z[4] = GaussRandom(A[151], 0); }
    }
  }
  if (A[152] > 0) {
    if (n <= 1) S[7] = A[154];
    // S[7] is the tone's phase at the start of the step and t the offset within it; the phase then
    // moves on by A[153] with each call.
    LD psi = S[7] + t * A[153];
    if (alt(19)) psi = st(psi);
    if (K >= 2) z[2] = st(z[2] + A[152] * sinl(psi));
    z[1] = st(z[1] + A[152] * cosl(psi));
    // The modulus is about ten full turns, so the wrap hardly shifts the phase and keeps the
    // number small.
    S[7] = RealMod(S[7] + A[153], 62.83186L);
  }
  if (A[156] > 0) {
    LD p1, p2;
    RandomPulses(n, W, p1, p2);
    z[1] = st(z[1] + p1);
    if (K >= 2) z[2] = st(z[2] + p2);
  }
  // z[2] is written even when K is 1, so callers pass the full array of five.
  if (A[201] > 0) PulseTrain(n, t, z[1], z[2]);
  if (A[206] > 0) {
    if (n <= 1) CN_prevT = 0;
    LD T = (LD)n + t;
    LD dlt = T - CN_prevT;
    CN_prevT = alt(18) ? T : st(T);
    // The correlation falls with the time since the last sample and not with the symbol count,
    // because the timing offset t moves the samples closer together or further apart.
    LD rho = expl(-fabsl(dlt) * A[160]);
    int nch = K >= 3 ? 4 : (K >= 2 ? 2 : 1);
    for (int k = 1; k <= nch; ++k) {
      GaussMarkov(A[206], rho, CN_x[k], n, alt(0));
      z[k] = st(z[k] + CN_x[k]);
    }
  }
  if (A[158] > 0) absent("R08B1");
  if (A[159] > 0) absent("R08B2");
}

// ---------------------------------------------------------------- channel models
static LD WindowChannel(int type, int32_t n, int32_t sm, int32_t s0, int32_t sp, LD tau, LD cs, LD sn, LD F) {
  // Averages the signal over a window of width w that starts tau into the current symbol. Type 1
  // multiplies by the reference, with a quadrature part q; type 2 scales the symbols to an
  // amplitude of depth m. Lm, L0 and Lp are the levels of the previous, current and next symbol.
  LD w = A[171];
  LD Lm, L0, Lp;
  if (type == 1) {
    LD q = A[172];
    Lm = st(F * ((LD)sm * cs - q * sn));
    L0 = st(F * ((LD)s0 * cs - q * sn));
    Lp = st(F * ((LD)sp * cs - q * sn));
  } else {
    LD m = A[172];
    Lm = st((m * (LD)sm + 1.0L) / (m + 1.0L) * F * cs);
    L0 = st((m * (LD)s0 + 1.0L) / (m + 1.0L) * F * cs);
    Lp = st((m * (LD)sp + 1.0L) / (m + 1.0L) * F * cs);
  }
  LD y;
  if (tau >= 0) {
    // While the window ends inside the symbol, only L0 counts; past that, L0 and Lp are weighted
    // by their shares. With w = 0.5 and tau = 0.75 each has a share of 0.25, so y is their mean.
    if (tau <= 1.0L - w) y = L0;
    else y = (L0 * (1.0L - tau) + Lp * (tau + w - 1.0L)) / w;
  } else {
    // An early window takes its first part from the previous symbol: w = 0.5 and tau = -0.2 give
    // (0.3 L0 + 0.2 Lm) / 0.5. Once -tau exceeds w, it lies wholly in that symbol.
    if (w >= -tau) y = (L0 * (w + tau) - Lm * tau) / w;
    else y = Lm;
  }
  if (alt(24)) y = st(y);
  LD z[5];
  AdditiveInterference(n, 1, w, z, tau);
  y = y + z[1];
  if (alt(6)) y = st(y);
  if (type == 2) {
    // A gain control: A[174] = 0 gives a gain of 1, and a large A[174] nearly divides by the
    // level. The floor A[173] keeps the gain from growing without bound in a deep fade.
    LD mx = F > A[173] ? F : A[173];
    y = y * (A[174] + 1.0L) / (A[174] * mx + 1.0L);
  }
  return st(y);
}
static LD EnvelopeChannel(int32_t n, int32_t sm, int32_t s0, int32_t sp, LD tau, LD F) {
  // The 64-bit type keeps m * s + 1 from overflowing. With m = 1 the symbol 1 gives the level F
  // and -1 gives 0.
  int64_t m = rnd32(A[171]);
  auto L = [&](int32_t s) { return ((LD)(m * s + 1) * F) / (LD)(m + 1); };
  LD Lm = L(sm), L0 = L(s0), Lp = L(sp);
  if (alt(21)) { Lm = st(Lm); L0 = st(L0); Lp = st(Lp); }
  LD x;
  if (tau > 0) x = L0 * (1.0L - tau) + Lp * tau;
  else x = L0 * (1.0L + tau) - Lm * tau;
  if (alt(22)) x = st(x);
  LD z[5];
  AdditiveInterference(n, 2, 1.0L, z, tau);
  // The envelope of the signal with noise in phase and in quadrature, so it is never negative; the
  // decision threshold has to allow for that.
  LD y = sqrtl((x + z[1]) * (x + z[1]) + z[2] * z[2]);
  if (alt(2)) y = st(y);
  LD mx = F > A[172] ? F : A[172];
  return st(y * (A[173] + 1.0L) / (A[173] * mx + 1.0L));
}
static LD TwoBranchEnvelopeChannel(int32_t n, int32_t sm, int32_t s0, int32_t sp, LD tau, LD F) {
  LD E1, E2;
  if (tau >= 0) {
    // Each symbol value feeds a branch of its own: at tau = 0 a 1 gives E1 = F and E2 = 0, and a
    // -1 the reverse. The result is the difference of the two envelopes, limited to plus or minus
    // A[171].
    E1 = 0.5L * ((LD)(s0 + 1) * F * (1.0L - tau) + (LD)(sp + 1) * F * tau);
    E2 = 0.5L * ((LD)(1 - s0) * F * (1.0L - tau) + (LD)(1 - sp) * F * tau);
  } else {
    E1 = 0.5L * ((LD)(s0 + 1) * F * (1.0L + tau) - (LD)(sm + 1) * F * tau);
    E2 = 0.5L * ((LD)(1 - s0) * F * (1.0L + tau) - (LD)(1 - sm) * F * tau);
  }
  if (alt(20)) { E1 = st(E1); E2 = st(E2); }
  LD z[5];
  AdditiveInterference(n, 4, 1.0L, z, tau);
  LD R1 = sqrtl((E1 + z[1]) * (E1 + z[1]) + z[2] * z[2]);
  LD R2 = sqrtl((E2 + z[3]) * (E2 + z[3]) + z[4] * z[4]);
  if (alt(23)) { R1 = st(R1); R2 = st(R2); }
  LD y = st(R1 - R2);
  LD c = A[171];
  if (y > c) y = c;
  if (y < -c) y = st(-c);
  return y;
}
static LD LimiterChannel(int32_t n, int32_t sm, int32_t s0, int32_t sp, LD tau, LD cs, LD sn, LD F) {
  LD y = 0;
  // Number of samples across the window, both ends included: a width of 1 and a spacing of 0.25
  // give 5.
  int32_t N = rnd32(A[171] / A[174] + 1.0L);
  LD q = A[172];
  for (int32_t m = 1; m <= N; ++m) {
    LD tm = tau + A[174] * (LD)(m - 1);
    LD z[5];
    AdditiveInterference(n, 2, A[174], z, tm);
    LD tq = alt(11) ? st(tm) : tm;
    // The time of each sample decides which symbol it sees, so a window across a boundary mixes
    // neighbours without weights.
    int32_t s = tq < 0 ? sm : (tq <= 1.0L ? s0 : sp);
    LD I = st(F * ((LD)s * cs - q * sn) + z[2]);
    LD Q = st(F * ((LD)s * sn + q * cs) + z[1]);
    LD R = st(sqrtl(Q * Q + I * I));
    // Above A[173] the sample is divided by its own envelope, which removes the amplitude. Below
    // it the fixed floor is the divisor, so weak noise is not blown up to full size.
    LD mx = R > A[173] ? R : A[173];
    y = st(y + I / (mx * (LD)N));
  }
  return y;
}
// Sends running products of the symbols instead of the symbols: 1, -1, -1 become 1, -1, 1, with 1
// taken as the product before the first. The previous product comes from S[11], so the calls must
// follow the order of the symbols.
static LD Differential(int type, int32_t n, int32_t s0, int32_t sp, LD tau, LD cs, LD sn, LD F) {
  int32_t dm, d0, dp;
  if (n == 1) { dm = 1; d0 = s0; dp = sp * s0; }
  else { int32_t p = rnd32(S[11]); dm = p; d0 = p * s0; dp = sp * d0; }
  S[11] = (LD)d0; S[12] = (LD)dp;
  LD y = type == 6 ? WindowChannel(1, n, dm, d0, dp, tau, cs, sn, F)
                   : LimiterChannel(n, dm, d0, dp, tau, cs, sn, F);
  y = st(y);
  LD out;
  if (n == 1) out = y;
  else if (y * S[13] <= 0) out = st(-fabsl(y));
  else out = fabsl(y);
  S[13] = y;
  return out;
}
static void RadioChannel(int32_t n, int32_t sm, int32_t s0, int32_t sp, LD tau, LD cs, LD sn, LD F, LD& out) {
  static const char* names[] = {"R08CZ", "R08CB", "R08CC", "R08CD", "R08CE", "R08CF", "R08CG", "R08CH", "R08CI",
                                "R08CJ", "R08CK", "R08CL", "R08CM", "R08CN", "R08CO", "R08CP", "R08CQ", "R08CR"};
  switch (V[7]) {
    case 1: out = WindowChannel(1, n, sm, s0, sp, tau, cs, sn, F); return;
    case 2: out = WindowChannel(2, n, sm, s0, sp, tau, cs, sn, F); return;
    case 3: out = EnvelopeChannel(n, sm, s0, sp, tau, F); return;
    case 4: out = TwoBranchEnvelopeChannel(n, sm, s0, sp, tau, F); return;
    case 5: out = LimiterChannel(n, sm, s0, sp, tau, cs, sn, F); return;
    case 6: out = Differential(6, n, s0, sp, tau, cs, sn, F); return;
    case 7: out = Differential(7, n, s0, sp, tau, cs, sn, F); return;
    default:
      // The value in out stays as it was, so Received keeps what it held before.
      if (V[7] >= 8 && V[7] <= 25) { absent(names[V[7] - 8]); return; }
      put(E_V7); puti(V[7]); nl(); finish(1, nullptr);
  }
}
static void TransmitBlock(int32_t t) {
  for (int k = 1; k <= NS; ++k) {
    // Numbers the symbols across all blocks from 1. Only n = 1 starts the states anew, so fading,
    // noise and counters run on from block to block.
    int32_t n = (t - 1) * NS + k;
    int32_t prev = k == 1 ? PrevSymbol : SentWord[k - 1];
    int32_t cur = SentWord[k];
    // The last symbol of a block is followed by the first of the next, so NextWord must be filled
    // before this is called.
    int32_t next = k == NS ? NextWord[1] : SentWord[k + 1];
    // Fading, reference, timing and channel each draw random numbers, so this order is part of the
    // result. F is also needed by the two steps after it, which judge by it whether the signal is
    // strong.
    LD F = Fading(n);
    LD cs, sn;
    SyncDetector(n, F, cs, sn);
    // With decoder 5 the timing error is drawn for the very first symbol and then held for the
    // whole run.
    if (V[8] != 5 || n == 1) S[17] = st(SyncErrors(n, F));
    LD tau = S[17];
    // Mode 2 removes the neighbours, so no symbol leaks into another through the timing error.
    if (V[9] == 2) { prev = 0; next = 0; }
    else if (V[9] != 1) { put(E_K); puti(V[9]); nl(); put(E_V9); puti(V[9]); nl(); }
    RadioChannel(n, prev, cur, next, tau, cs, sn, F, Received[k]);
  }
}

// ---------------------------------------------------------------- decoder
static void HardDecisions() {
  // A sample exactly on the threshold counts as 1. Reliability is the distance from the threshold
  // and never negative.
  for (int k = 1; k <= NS; ++k) {
    LD r = Received[k], th = A[191];
    if (r - th >= 0) { Decided[k] = 1; Reliability[k] = st(r - th); }
    else { Decided[k] = -1; Reliability[k] = st(th - r); }
  }
}
static int32_t ExactMatch() {
  // Messages are numbered from 1, which leaves 0 free to mean that no word matches.
  for (int i = 1; i <= JU; ++i) {
    bool ok = true;
    for (int j = 1; j <= NS; ++j) if (Decided[j] != CodeTable[i][j]) { ok = false; break; }
    if (ok) return i;
  }
  return 0;
}
static void DecodeBlock() {
  static const char* names[] = {"R08BS", "R08BT", "R08BU", "R08BV", "R08BW"};
  switch (V[8]) {
    case 1: {
      HardDecisions();
      // Keeps the two smallest distances, and a tie for the smallest is a refusal. Distances 1, 3,
      // 1 with NS = 4 give (1,4), (1,3) and (1,1), so the result is 0. Words that all differ in
      // each position leave both at NS and are refused too.
      int32_t best = NS, second = NS;
      for (int i = 1; i <= JU; ++i) {
        int32_t d = 0;
        for (int j = 1; j <= NS; ++j) if (Decided[j] != CodeTable[i][j]) ++d;
        if (d < second) { if (d < best) { DecodedMessage = i; second = best; best = d; } else second = d; }
      }
      if (second == best) DecodedMessage = 0;
      return;
    }
    case 2: {
      HardDecisions();
      // Tries the received word first and then the NS words with one symbol flipped; each pass
      // flips the next symbol and restores the one before. On a match the flip stays in Decided,
      // so CountErrors sees the corrected symbols.
      for (int p = 1; p <= NS + 1; ++p) {
        int32_t i = ExactMatch();
        if (i) { DecodedMessage = i; return; }
        if (p <= NS) Decided[p] = -Decided[p];
        if (p > 1) Decided[p - 1] = -Decided[p - 1];
      }
      DecodedMessage = 0;
      return;
    }
    case 3: {
      HardDecisions();
      int32_t i = ExactMatch();
      if (i) { DecodedMessage = i; return; }
      int m = 1; LD mn = Reliability[1];
      // Among equally unreliable symbols the last one is taken.
      for (int o = 2; o <= NS; ++o) if (Reliability[o] <= mn) { m = o; mn = Reliability[o]; }
      Decided[m] = -Decided[m];
      DecodedMessage = ExactMatch();
      // The flip is undone, so the symbol errors are counted on the plain decisions even when the
      // message was corrected.
      Decided[m] = -Decided[m];
      return;
    }
    case 4:
      for (int k = 1; k <= NS; ++k) {
        Decided[k] = 0;
        // A sample between A[193] and A[192] stays 0, an erasure. No message is decoded here, so
        // each block counts as refused.
        if (Received[k] > A[192]) Decided[k] = 1;
        if (Received[k] < A[193]) Decided[k] = -1;
      }
      DecodedMessage = 0;
      return;
    case 5: {
      HardDecisions();
      LD best = 0;
      for (int i = 1; i <= JU; ++i) {
        LD c = 0;
        // Picks the word with the largest correlation with the samples, using their size and not
        // just their sign. The first of equals wins, and a message is always chosen. The hard
        // decisions above serve only the symbol count.
        for (int k = 1; k <= NS; ++k) c = st(c + (LD)CodeTable[i][k] * Received[k]);
        if (i == 1) { DecodedMessage = 1; best = c; }
        else if (c > best) { best = c; DecodedMessage = i; }
      }
      return;
    }
    default:
      if (V[8] >= 6 && V[8] <= 10) { absent(names[V[8] - 6]); HardDecisions(); DecodedMessage = 0; return; }
      put(E_V8); puti(V[8]); nl(); finish(1, nullptr);
  }
}
static void CountErrors(int32_t t) {
  if (t == 1) {
    // Each error adds its share of the total, so the sums in B are already rates when the last
    // block is done. The shares are rounded to the short format before they are added, so counting
    // first and dividing at the end could give other digits.
    StatWeights[2] = st(1.0L / (LD)M);
    StatWeights[1] = st(StatWeights[2] / (LD)NS);
    B[1] = B[2] = B[3] = B[4] = 0;
  }
  for (int k = 1; k <= NS; ++k) {
    if (Decided[k] == 0) B[2] = st(B[2] + StatWeights[1]);
    // An erased symbol differs from the sent one, so it counts here as well as in B[2].
    if (Decided[k] != SentWord[k]) B[1] = st(B[1] + StatWeights[1]);
  }
  if (DecodedMessage == 0) B[4] = st(B[4] + StatWeights[2]);
  // A refused block is counted only in B[4], so B[3] and B[4] never count the same block.
  if (DecodedMessage != MessageCopy && DecodedMessage != 0) B[3] = st(B[3] + StatWeights[2]);
  if (V[10] != 0) absent("R08CS");
}
static void RunTrials() {
  // One block is always made ahead, because the last symbol of a block needs its right neighbour.
  // M blocks therefore take M + 1 calls of MakeBlock.
  MakeBlock(1);
  // Stands for the symbol sent before the first block.
  SentWord[NS] = 1;
  if (M < 1) return;
  for (int32_t t = 1; t <= M; ++t) {
    // The message number and the last symbol have to be saved first: MakeBlock replaces
    // MessageNumber with that of the following block, and the copy loop overwrites SentWord.
    MessageCopy = MessageNumber;
    PrevSymbol = SentWord[NS];
    for (int k = 1; k <= NS; ++k) SentWord[k] = NextWord[k];
    MakeBlock(t + 1);
    TransmitBlock(t);
    DecodeBlock();
    CountErrors(t);
  }
}

// ---------------------------------------------------------------- report
static std::string fmt157(LD v) {
  // The sum of rounded shares can come out just above 1, and a rate is shown as 1 at most.
  if (v > 1.0L) v = 1.0L;
  bool neg = v < 0; if (neg) v = -v;
  LD p = v * 10000000.0L;
  LD f = floorl(p);
  // Rounds halves up by hand and then prints whole numbers, so printf has no rounding of its own
  // to do. 0.125 becomes 1250000 and prints as 0.1250000, padded to 15 characters.
  if (p - f >= 0.5L) f += 1.0L;
  unsigned long long q = (unsigned long long)f;
  char b[64];
  snprintf(b, sizeof b, "%s%llu.%07llu", neg ? "-" : "", q / 10000000ULL, q % 10000000ULL);
  char c[80];
  snprintf(c, sizeof c, "%15s", b);
  return c;
}

int main() {
  struct sigaction sa; memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = onfpe; sa.sa_flags = SA_SIGINFO;
  // The handler is in place before the traps are enabled, so the first trapped operation already
  // ends with the right status.
  sigaction(SIGFPE, &sa, nullptr);
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  if (const char* v = getenv("REFMODEL_VARIANT")) VARIANT = (unsigned)atoi(v);
  read_config();
  bool ok = true;
  // The word arrays have 21 elements and are used from 1, so 20 symbols is the most they hold.
  if (NS > 20) ok = false;
  else if ((int64_t)NS * (int64_t)JU > 1024) ok = false;
  else {
    switch (V[2]) {
      // Tests JU = 2^NS in logarithms with a small tolerance; JU = 16 and NS = 4 pass. Cases 2 and
      // 6 leave out their one or two check symbols.
      case 1: ok = fabsl(logl((LD)JU) - (LD)NS * logl(2.0L)) <= 1E-08L; break;
      case 2: ok = fabsl(logl((LD)JU) - (LD)(NS - 1) * logl(2.0L)) <= 1E-08L; break;
      case 3: ok = false; break;
      case 4: ok = JU == NS; break;
      case 5: ok = (LD)JU - 2.0L * (LD)NS <= 1E-08L; break;
      case 6: ok = fabsl(logl((LD)JU) - (LD)(NS - 2) * logl(2.0L)) <= 1E-08L; break;
      default: break;
    }
  }
  if (ok && !(NS >= 1 && JU >= 1)) ok = false;
  if (!ok) { put(PARERR); nl(); put("0"); nl(); finish(1, nullptr); }
  // Code 5 is run as code 4 with words of length JU. This follows the check above, which needs the
  // NS that was given.
  if (V[2] == 5) { V[2] = 4; NS = JU; }
  // A larger table is cut down to 16 messages, and NS is set to match: 4, 5 or 6 symbols for the
  // binary codes with none, one or two checks, and 16 for code 4. BuildCodeTable would stop the
  // run if the two did not fit.
  if (JU > 16) {
    switch (V[2]) { case 1: NS = 4; break; case 2: NS = 5; break; case 4: NS = 16; break; case 6: NS = 6; break; default: break; }
    JU = 16;
  }
  RunTrials();
  nl();
  // Prints the rates of symbol errors, wrong messages and refused messages, in that order; the
  // erasure rate B[2] is counted but not shown.
  put(L1); put(fmt157(B[1])); nl();
  put(L2); put(fmt157(B[3])); nl();
  put(L3); put(fmt157(B[4])); nl();
  finish(0, nullptr);
}
