/*
 * Turns the counts of one block range into a JSON file with a checksum, reads such files back with
 * checks, and merges them into one total. The writer and the reader both compute the checksum over
 * Body, so its field order and number formats are part of the file format. CombineShards takes
 * records that passed ReadShardFile and adds them up only as long as their ranges join end to end.
 */
#include "control/shard_counts.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "control/input_file.h"

namespace {

constexpr const char* kKind = "chansim block counts";
constexpr int kVersion = 1;

// Running hash over a sequence of bytes. The result depends on the order and the width of what is
// fed in, so changing either makes the hashes and checksums of existing files stop matching.
struct Fnv {
    uint64_t h = 1469598103934665603ULL;
    void Bytes(const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ULL;
        }
    }
    void Int(int64_t v) {
        unsigned char b[8];
        // Low byte first by shifting, so the hash does not depend on the byte order of the
        // machine.
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i));
        Bytes(b, 8);
    }
    void Text(const std::string& s) {
        // The length goes in before the bytes, so that "ab" followed by "c" hashes differently
        // from "a" followed by "bc".
        Int(static_cast<int64_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    std::string Hex() const {
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
        return out;
    }
};

// Names in the file, in the same order as the fields in CountField; the two lists are paired by
// index and must change together.
const char* const kCountNames[] = {"blocks",      "symbols",  "symbol_errors", "erasures",
                                   "word_errors", "refusals", "bit_errors",    "bits"};

int64_t* CountField(RunCounts& c, int i) {
    int64_t* fields[] = {&c.blocks,      &c.symbols,  &c.symbol_errors, &c.erasures,
                         &c.word_errors, &c.refusals, &c.bit_errors,    &c.bits};
    return fields[i];
}

// Everything but the checksum, in a fixed order.
nlohmann::ordered_json Body(const ShardRecord& r) {
    nlohmann::ordered_json j;
    j["kind"] = kKind;
    j["version"] = kVersion;
    j["config"] = r.config;
    j["sets"] = r.sets;
    j["noise"] = r.noise;
    j["config_hash"] = r.config_hash;
    j["M"] = r.M;
    j["NS"] = r.NS;
    j["JU"] = r.JU;
    j["seed"] = r.seed;
    j["first"] = r.first;
    j["last"] = r.last;
    nlohmann::ordered_json counts;
    // A copy, because CountField hands out a pointer that can be written through and the record is
    // const.
    RunCounts c = r.counts;
    for (int i = 0; i < 8; ++i) counts[kCountNames[i]] = *CountField(c, i);
    j["counts"] = counts;
    j["seconds"] = static_cast<double>(r.seconds);  // reporting only: not part of any result
    return j;
}

// Hashes the compact form, so the indentation of the file plays no part. Bytes that are not UTF-8,
// as a path may hold, are replaced instead of raising an exception; the file gets the same
// replacement, so the checksum still agrees when read back.
std::string Checksum(const nlohmann::ordered_json& body) {
    Fnv f;
    f.Text(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return f.Hex();
}

// A field that cannot be an integer of its type; what() names the field.
struct NotAnInteger : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An integer of the file: a JSON integer that fits T. A fraction or a value
// beyond T would otherwise be cut to T before the checksum is computed over
// it (so that the edited file still passes), and converting a double
// beyond T is undefined.
template <typename T>
T WholeNumber(const nlohmann::ordered_json& parent, const char* name) {
    // A missing name throws the JSON library's own exception, which ReadShardFile catches apart
    // from NotAnInteger.
    const nlohmann::ordered_json& j = parent.at(name);
    // Tested first because the library also answers true to is_number_integer for unsigned values;
    // above the signed range they would not fit the int64_t used below. For a 32-bit T, 2147483647
    // passes and 2147483648 goes to the throw.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(u);
    } else if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if (v >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
            (v < 0 || static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<T>::max())))
            return static_cast<T>(v);
    }
    throw NotAnInteger("\"" + std::string(name) + "\" " + j.dump() + " is not an integer of " +
                       std::to_string(8 * sizeof(T)) + " bits");
}

// floor(log2(JU)) for JU >= 1; 0 otherwise (no information bits).
int64_t FloorLog2(int32_t JU) {
    // Halves until 1 is left: 12 goes to 6, 3 and 1, which gives 3.
    int64_t bits = 0;
    for (int64_t v = JU; v > 1; v >>= 1) ++bits;
    return bits;
}

// Tells whether the counts could have come from the stated range. The order matters: each check
// relies on the ones before it to keep its own arithmetic in range. CountBlock counts a refused
// block as a refusal and not as a word error, so the two together cannot exceed the blocks: with
// 100 blocks and 10 refusals, at most 90 word errors pass.
bool CountsFit(const ShardRecord& r, std::string& error) {
    const RunCounts& c = r.counts;
    RunCounts copy = c;
    for (int i = 0; i < 8; ++i)
        if (*CountField(copy, i) < 0) {
            error = std::string("negative count ") + kCountNames[i];
            return false;
        }
    if (r.first < 1 || r.last < r.first || r.last > r.M) {
        error = "block range " + std::to_string(r.first) + ":" + std::to_string(r.last) +
                " is not within 1.." + std::to_string(r.M);
        return false;
    }
    // By now the range lies within 1..M and M has 32 bits, so the difference cannot overflow. The
    // product is formed only after blocks is known to equal the length of the range, which keeps
    // it within 64 bits.
    if (c.blocks != r.last - r.first + 1 || c.symbols != c.blocks * r.NS) {
        error = "the counts do not cover the block range " + std::to_string(r.first) + ":" +
                std::to_string(r.last);
        return false;
    }
    // Every count is non-negative here, so the differences cannot overflow.
    if (c.symbol_errors > c.symbols || c.erasures > c.symbols || c.refusals > c.blocks ||
        c.word_errors > c.blocks - c.refusals || c.bit_errors > c.bits) {
        error = "more events counted than trials";
        return false;
    }
    // A block carries log2(JU) information bits at most; this also keeps
    // the sums of a whole run's files far within 64 bits.
    if (c.bits > c.blocks * FloorLog2(r.JU)) {
        error = "more information bits counted than " + std::to_string(c.blocks) +
                " blocks of JU = " + std::to_string(r.JU) + " carry";
        return false;
    }
    return true;
}

}  // namespace

std::string ConfigurationHash(const ParameterStore& P, const std::string& noise) {
    Fnv f;
    f.Text(noise);
    f.Int(P.NS);
    f.Int(P.JU);
    f.Int(P.M);
    f.Int(P.IX);
    for (int i = 1; i <= 20; ++i) f.Int(P.V[i]);
    for (int i = 1; i <= 250; ++i) {
        unsigned char b[6];
        // The six-byte form is hashed, not the long double in memory, whose padding bytes have no
        // defined value.
        Real6Bytes(P.A[i], b);
        f.Bytes(b, 6);
    }
    return f.Hex();
}

bool WriteShardFile(const std::string& path, const ShardRecord& r, std::string& error) {
    nlohmann::ordered_json j = Body(r);
    // The checksum covers the body without the checksum field itself, which is also what the
    // reader rebuilds.
    j["checksum"] = Checksum(Body(r));
    const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The process number keeps two processes that write the same path from sharing one temporary
    // file.
    const std::string temporary = path + ".part." + std::to_string(getpid());
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Kept because fclose may change errno before the message about a failed write is made.
    const int saved = errno;
    // Buffered data may reach the disk only here, so a full disk can show up in fclose after
    // fwrite has succeeded.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = "cannot write " + temporary + ": " + std::strerror(written ? errno : saved);
        std::remove(temporary.c_str());
        return false;
    }
    // Within one folder the rename replaces path in one step, so a reader finds the earlier file
    // or the whole new one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Fills r field by field, so after a false return it may hold part of a file and must not be used.
bool ReadShardFile(const std::string& path, ShardRecord& r, std::string& error) {
    // Only a regular file: a FIFO would hold the program in its opening and
    // a device such as /dev/zero would never end.
    char reason[kInputReasonSize];
    bool missing = false;
    const int fd = OpenInputFile(path.c_str(), reason, missing);
    // The descriptor serves only this check. A missing file goes on to the open below, which
    // reports the system's reason.
    if (fd >= 0) {
        close(fd);
    } else if (!missing) {
        error = "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open: " + std::string(std::strerror(errno));
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::ordered_json j;
    try {
        j = nlohmann::ordered_json::parse(text.str());
        if (!j.is_object() || j.value("kind", "") != kKind) {
            error = "not a chansim counts file";
            return false;
        }
        // Checked before the other fields, so that a file of another layout is reported by its
        // version and not by a field it lacks.
        if (WholeNumber<int>(j, "version") != kVersion) {
            error = "counts file version " + j.at("version").dump() + " is not " +
                    std::to_string(kVersion);
            return false;
        }
        r.config = j.at("config").get<std::string>();
        r.sets = j.at("sets").get<std::vector<std::string>>();
        r.noise = j.at("noise").get<std::string>();
        r.config_hash = j.at("config_hash").get<std::string>();
        r.M = WholeNumber<int32_t>(j, "M");
        r.NS = WholeNumber<int32_t>(j, "NS");
        r.JU = WholeNumber<int32_t>(j, "JU");
        r.seed = WholeNumber<int32_t>(j, "seed");
        r.first = WholeNumber<int64_t>(j, "first");
        r.last = WholeNumber<int64_t>(j, "last");
        const nlohmann::ordered_json& counts = j.at("counts");
        for (int i = 0; i < 8; ++i) *CountField(r.counts, i) = WholeNumber<int64_t>(counts, kCountNames[i]);
        r.seconds = j.at("seconds").get<double>();
        // Computed from the values just read, not from the bytes of the file, so other spacing
        // still passes while a changed value does not.
        if (j.at("checksum").get<std::string>() != Checksum(Body(r))) {
            error = "checksum does not match: the file was changed or damaged";
            return false;
        }
    } catch (const nlohmann::json::exception& e) {
        error = std::string("not a complete chansim counts file (") + e.what() + ")";
        return false;
    } catch (const NotAnInteger& e) {
        error = e.what();
        return false;
    }
    return CountsFit(r, error);
}

// Entry i of names belongs to shards[i]. The counts are added to what total already holds, while
// the ranges are being checked, so the caller starts from zero counts and drops total after a
// false return.
bool CombineShards(const std::vector<ShardRecord>& shards, const std::vector<std::string>& names,
                   RunCounts& total, std::string& error) {
    if (shards.empty()) {
        error = "no counts files";
        return false;
    }
    const ShardRecord& a = shards[0];
    for (size_t i = 1; i < shards.size(); ++i) {
        const ShardRecord& b = shards[i];
        if (b.config_hash != a.config_hash || b.M != a.M || b.NS != a.NS || b.JU != a.JU ||
            b.seed != a.seed || b.noise != a.noise) {
            error = names[i] + " belongs to another configuration than " + names[0];
            return false;
        }
    }
    // Sorts indices and leaves the records in place, so that names[i] still matches shards[i] in
    // the messages.
    std::vector<size_t> order(shards.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&](size_t x, size_t y) { return shards[x].first < shards[y].first; });
    // The lowest block not yet covered. With M = 100, the ranges 1:50 and 51:100 move it from 1 to
    // 51 and then to 101, which is past M and so complete.
    int64_t next = 1;
    for (const size_t i : order) {
        const ShardRecord& s = shards[i];
        if (s.first > next) {
            error = "blocks " + std::to_string(next) + ".." + std::to_string(s.first - 1) +
                    " are in no counts file";
            return false;
        }
        if (s.first < next) {
            // Names only the doubled blocks: after 1:50, a range 40:100 is reported as 40..50.
            error = names[i] + " counts blocks " + std::to_string(s.first) + ".." +
                    std::to_string(std::min<int64_t>(s.last, next - 1)) +
                    " that another file counts too";
            return false;
        }
        next = s.last + 1;
        AddCounts(total, s.counts);
    }
    // A gap at the end has no later shard to reveal it, so it is looked for here.
    if (next <= a.M) {
        error = "blocks " + std::to_string(next) + ".." + std::to_string(a.M) +
                " are in no counts file";
        return false;
    }
    return true;
}
