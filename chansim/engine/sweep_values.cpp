// Value lists, point records and the Eb/N0 conversion of the sweeps.
#include "engine/sweep_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/config.h"
#include "modem/parameter_names.h"
#include "base/model_table.h"
#include "channel/channel_tables.h"

namespace {

// The length is tested before it is cast to int. Infinities and NaN are refused even if the
// reader's parser takes them, so sweep arithmetic starts from finite numbers.
bool ParseNumber(const std::string& text, long double& value) {
    if (text.empty() || text.size() > static_cast<size_t>(kConfigTextLength)) return false;
    return ParseConfigValue(text.data(), static_cast<int>(text.size()), value) &&
           std::isfinite(value);
}

// The index of "V[i]" / "A[i]": the form the reader accepts, and nothing
// after the "]".
bool ParseIndexedName(const std::string& name, char array, int limit, int& index) {
    if (name.size() < 4 || name[0] != array || name[1] != '[' || name.back() != ']') return false;
    // Drops the array letter, the "[" and the final "]": "A[151]" has 6 characters, so 3 are kept
    // from position 2, "151".
    const std::string inner = name.substr(2, name.size() - 3);
    // Only the last character was checked above, so a name such as "A[1]2]" has to be refused
    // here.
    if (inner.find(']') != std::string::npos) return false;
    return ParseConfigIndex(inner.data(), static_cast<int>(inner.size()), limit, index);
}

}  // namespace

// A colon anywhere makes the text a range, otherwise it is a comma list; "1,2:3" is therefore a
// faulty range. After an error in a list, `values` still holds the items read before it, so use it
// only on true.
bool ParseSweepList(const std::string& text, std::vector<long double>& values,
                    std::string& error) {
    values.clear();
    if (text.find(':') != std::string::npos) {
        const size_t first = text.find(':');
        const size_t second = text.find(':', first + 1);
        if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) {
            error = "range \"" + text + "\" is not start:step:stop";
            return false;
        }
        long double start, step, stop;
        if (!ParseNumber(text.substr(0, first), start) ||
            !ParseNumber(text.substr(first + 1, second - first - 1), step) ||
            !ParseNumber(text.substr(second + 1), stop)) {
            error = "range \"" + text + "\" has a part that is not a number";
            return false;
        }
        if (step == 0.0L) {
            error = "range \"" + text + "\" has a step of 0";
            return false;
        }
        // The quotient is positive whenever the step points towards stop, also downwards: 10:-2:0
        // gives 5 steps and 6 points. Equal start and stop give 0 steps and one point.
        const long double steps = (stop - start) / step;
        if (steps < 0.0L) {
            error = "range \"" + text + "\": the step leads away from the stop value";
            return false;
        }
        // A whole number of steps within a millionth of a step counts as
        // reaching stop, so that 0:0.1:1 ends at 1 although 0.1 is inexact.
        const long double count = std::floor(steps + 1e-6L) + 1.0L;
        // Compared while still a long double, because a tiny step can give a count too large for
        // the int cast below.
        if (count > kMaxSweepPoints) {
            error = "range \"" + text + "\" gives more than " + std::to_string(kMaxSweepPoints) +
                    " points";
            return false;
        }
        // Each point is computed from start, so rounding errors do not pile up from point to
        // point. A stop value off the grid is not added: 0:0.3:1 ends at 0.9.
        for (int i = 0; i < static_cast<int>(count); ++i) values.push_back(start + i * step);
        return true;
    }
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(',', begin);
        // For the last item npos serves as the length and takes the rest of the text. An empty
        // text, "1,,2" and a trailing comma each give an empty item, which ParseNumber refuses.
        const std::string item = text.substr(begin, end == std::string::npos ? end : end - begin);
        long double v;
        if (!ParseNumber(item, v)) {
            error = "value \"" + item + "\" of the list \"" + text + "\" is not a number";
            return false;
        }
        // Tested before the push, so a list of exactly kMaxSweepPoints values is accepted.
        if (values.size() >= static_cast<size_t>(kMaxSweepPoints)) {
            error = "list \"" + text + "\" has more than " + std::to_string(kMaxSweepPoints) +
                    " values";
            return false;
        }
        values.push_back(v);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return true;
}

std::string SweepValueText(long double value) {
    if (value == 0.0L) return "0";  // no "-0"
    char text[64];
    // Fifteen digits hide the rounding of a computed point, so 3 * 0.1 prints as 0.3.
    std::snprintf(text, sizeof text, "%.15Lg", value);
    return text;
}

bool IsSweepableName(const std::string& name, std::string& error) {
    int index;
    if (name == "JU" || name == "NS" || name == "M" || name == "IX" ||
        ParseIndexedName(name, 'V', 20, index) || ParseIndexedName(name, 'A', 250, index) ||
        FindParameterName(name) != nullptr)
        return true;
    // Result entries are told apart only to give a clearer message; they are refused like unknown
    // names.
    if (ParseIndexedName(name, 'B', 20, index))
        error = "parameter " + name + " is a result entry, not a model parameter";
    else
        error = "parameter \"" + name +
                "\" is not one the configuration stores (JU, NS, M, IX, V[1..20], A[1..250] or an "
                "entry's name)";
    return false;
}

// Every check comes before the one assignment in the switch, so a refused name or value leaves P
// as it was.
bool StoreSweepValue(ParameterStore& P, const std::string& name, const std::string& text,
                     std::string& error) {
    if (!IsSweepableName(name, error)) return false;
    // Through the reader's own record rules, as "--set NAME=VALUE" goes.
    ConfigRecord record;
    RecordMeaning meaning;
    if (!RecordFromAssignment(name + "=" + text, record)) {
        error = "value \"" + text + "\" for " + name + " is too long";
        return false;
    }
    ClassifyRecord(record, meaning);
    if (meaning.kind == RecordKind::kBadValue) {
        error = "value \"" + text + "\" for " + name + " is not a number";
        return false;
    }
    if (meaning.kind == RecordKind::kTooLarge) {
        error = "value " + text + " for " + name + " is too large for a stored real";
        return false;
    }
    const bool integer = meaning.kind == RecordKind::kJU || meaning.kind == RecordKind::kNS ||
                         meaning.kind == RecordKind::kM || meaning.kind == RecordKind::kIX ||
                         meaning.kind == RecordKind::kV;
    // Must come before RoundToInt32 below: a value such as 3e9 is reported here instead of being
    // converted.
    if (integer && !FitsInt32(meaning.value)) {
        error = "value " + text + " for " + name + " does not fit a 32-bit integer";
        return false;
    }
    switch (meaning.kind) {
        case RecordKind::kJU: P.JU = RoundToInt32(meaning.value); break;
        case RecordKind::kNS: P.NS = RoundToInt32(meaning.value); break;
        case RecordKind::kM: P.M = RoundToInt32(meaning.value); break;
        case RecordKind::kIX: P.IX = RoundToInt32(meaning.value); break;
        case RecordKind::kV: P.V[meaning.index] = RoundToInt32(meaning.value); break;
        case RecordKind::kA: P.A[meaning.index] = meaning.value; break;
        default:
            error = "parameter " + name + " is not stored by the configuration reader";
            return false;
    }
    return true;
}

// Works out the two factors that tie Eb/N0 to the noise: the source and code selectors give the
// information bits per channel symbol, the channel selector the mean symbol energy. On false
// `meaning` may be half filled and must not be used.
bool DescribeEbN0(const ParameterStore& P, EbN0Meaning& meaning, std::string& error) {
    meaning = EbN0Meaning{};
    const int32_t source = P.V[selector::kSource];
    const int32_t code = P.V[selector::kCode];
    if (source == 5 || source == 6) {
        // A symbol source sends one binary source symbol per channel symbol.
        meaning.code_rate = 1.0L;
    } else if (source >= 1 && source <= 7) {
        if (code != 1 && code != 2 && code != 4 && code != 6) {
            error = "Eb/N0 has no meaning here: code type V[2] = " + std::to_string(code) +
                    " builds no code, so there is no code rate";
            return false;
        }
        // JU = 1 would give a rate of log2(1) = 0, by which the noise formula later divides, and
        // NS = 0 would divide by zero here.
        if (P.JU < 2 || P.NS < 1) {
            error = "Eb/N0 has no meaning here: JU = " + std::to_string(P.JU) + ", NS = " +
                    std::to_string(P.NS) + " carry no information bits";
            return false;
        }
        // A word of NS symbols carries log2(JU) bits: JU = 16 gives rate 1 with NS = 4 and 0.25
        // with NS = 16.
        meaning.code_rate = std::log2(static_cast<long double>(P.JU)) / P.NS;
    } else {
        error = "Eb/N0 has no meaning here: source type V[1] = " + std::to_string(source) +
                " is not a working message or symbol source";
        return false;
    }
    const int32_t channel = P.V[selector::kChannel];
    auto keyed = [&](long double depth, const char* entry) {
        // Levels 1 and (1 - m)/(1 + m): the mean of their squares.
        if (depth == -1.0L) {
            error = std::string("Eb/N0 has no meaning here: ") + entry +
                    " = -1 gives no signal level";
            return false;
        }
        // Depth 0 gives two equal levels and energy 1, depth 1 switches the second level off and
        // gives 0.5. A depth of -1 has been refused because it would divide by zero.
        const long double low = (1.0L - depth) / (1.0L + depth);
        meaning.symbol_energy = (1.0L + low * low) / 2.0L;
        return true;
    };
    switch (channel) {
        case 1: case 5: case 6: case 7: {
            // Symbol +-1 in phase plus the constant quadrature component q.
            const long double q = P.A[entry::kQuadrature];
            meaning.symbol_energy = 1.0L + q * q;
            // Channels 5 to 7 share the energy formula but never get this flag, and a quadrature
            // component or a rate other than exactly 1 clears it on channel 1 too.
            meaning.antipodal_uncoded = channel == 1 && q == 0.0L && meaning.code_rate == 1.0L;
            break;
        }
        case 2:
            if (!keyed(P.A[entry::kModulationDepth], "modulation depth A[172]")) return false;
            break;
        case 3:
            // Guards the conversion to an integer below. Written as a negated "less than" so that
            // NaN is refused as well.
            if (!(std::fabs(P.A[entry::kModulationParameter]) < 2147483647.0L)) {
                error = "Eb/N0 has no meaning here: A[171] does not fit a 32-bit integer";
                return false;
            }
            if (!keyed(static_cast<long double>(RoundToInt32(P.A[entry::kModulationParameter])),
                       "modulation parameter A[171]"))
                return false;
            break;
        case 4:
            meaning.symbol_energy = 1.0L;  // one branch of amplitude 1 per symbol
            break;
        default:
            error = "Eb/N0 has no meaning here: radio channel type V[7] = " +
                    std::to_string(channel) + " is not a working channel model";
            return false;
    }
    if (!(meaning.symbol_energy > 0.0L)) {
        error = "Eb/N0 has no meaning here: the signal has no energy";
        return false;
    }
    return true;
}

// With Eb = energy / rate and N0 = 2 sigma^2, solving for sigma gives this root. Energy 1 and rate
// 1 give about 0.7071 at 0 dB and 0.2236 at 10 dB. The rate must not be 0; CheckEbN0 tests that
// first.
long double NoiseDeviationForEbN0(const EbN0Meaning& meaning, long double ebn0_db) {
    const long double ratio = std::pow(10.0L, ebn0_db / 10.0L);
    return std::sqrt(meaning.symbol_energy / (2.0L * meaning.code_rate * ratio));
}

bool CheckEbN0(const EbN0Meaning& meaning, long double ebn0_db, std::string& error) {
    // 10^(x/10) of |x| up to 10000 is far inside the extended range, so the
    // deviation is computed without overflow; the stored reals then bound
    // it much closer (about -760 to 770 dB).
    constexpr long double kFarLimit = 10000.0L;
    // NaN is neither above nor below 0, so it falls through to "is no number", while the
    // infinities are worded as overflow and underflow.
    if (!std::isfinite(ebn0_db) || std::fabs(ebn0_db) > kFarLimit) {
        error = "Eb/N0 of " + SweepValueText(ebn0_db) + " dB: 10^(Eb/N0 / 10) " +
                (ebn0_db > 0.0L ? "overflows" : ebn0_db < 0.0L ? "underflows" : "is no number");
        return false;
    }
    // Catches a `meaning` that DescribeEbN0 did not fill, before its rate is used as a divisor.
    if (!(meaning.code_rate > 0.0L) || !(meaning.symbol_energy > 0.0L)) {
        error = "Eb/N0 has no meaning without a code rate and a signal energy";
        return false;
    }
    const long double sigma = NoiseDeviationForEbN0(meaning, ebn0_db);
    // The upper bound lies 2^86 below 2^127, so a deviation just under 2^127 is refused too. NaN
    // fails both comparisons and is refused with it.
    if (!(sigma >= 0x1p-128L && sigma < 0x1p127L - 0x1p86L)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.6Lg", sigma);
        error = "Eb/N0 of " + SweepValueText(ebn0_db) + " dB gives the noise deviation A[151] = " +
                text + ", outside the stored reals (2^-128 to 2^127)";
        return false;
    }
    return true;
}

// Inverse of NoiseDeviationForEbN0: energy 1, rate 1 and sigma^2 = 0.5 give 10 log10(1) = 0 dB.
// Sigma is a divisor and must not be 0.
long double EbN0ForNoiseDeviation(const EbN0Meaning& meaning, long double sigma) {
    return 10.0L *
           std::log10(meaning.symbol_energy / (2.0L * meaning.code_rate * sigma * sigma));
}

// The textbook curve for uncoded +-1 signalling in Gaussian noise, about 0.0786 at 0 dB. It takes
// no code rate or symbol energy, so it fits only links for which DescribeEbN0 sets
// antipodal_uncoded.
long double AntipodalBitErrorRate(long double ebn0_db) {
    return std::erfc(std::sqrt(std::pow(10.0L, ebn0_db / 10.0L))) / 2.0L;
}
