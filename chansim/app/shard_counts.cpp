/*
 * Writes the block counts of a range of a run as JSON files, reads them back and merges them into
 * the counts of the whole run. One function builds the JSON body from a record, and the checksum
 * is taken over that body both when writing and, from the values just read, when reading. Reading
 * goes from parsing through the kind, version, fields and checksum to the plausibility of the
 * counts, and ends with whether a complete or a partial file was asked for. Merging expects
 * records that passed this reading and accepts only ranges that cover 1..M without gap or overlap.
 */
#include "app/shard_counts.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/input_file.h"

namespace {

// This text is written into files and compared on reading, so changing it makes existing files
// unreadable.
constexpr const char* kKind = "chansim block counts";
// The kind of a range's counts so far: a reader of complete files does not
// take it for one.
constexpr const char* kPartialKind = "chansim partial block counts";
// Reading accepts this number only. The later fields \"run\" and \"batches\" are optional instead
// of raising it, so files without them still read.
constexpr int kVersion = 1;

// A running 64-bit hash, used for both the file checksum and the configuration hash. A change to
// the start value, the multiplier or the way values are fed in makes existing files fail their
// checksum or no longer match their configuration.
struct Fnv {
    uint64_t h = 1469598103934665603ULL;
    void Bytes(const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ULL;
        }
    }
    // Eight bytes, lowest first, taken by shifts so that the hash is the same on machines of
    // either byte order: 258 gives 2, 1 and six zeros.
    void Int(int64_t v) {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i));
        Bytes(b, 8);
    }
    // The length goes in first, so that neighbouring texts cannot run together: \"ab\", \"c\" and
    // \"a\", \"bc\" feed different bytes.
    void Text(const std::string& s) {
        Int(static_cast<int64_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    // Always 16 digits, with leading zeros, because the hashes are compared as texts; the 17th
    // char is the terminator.
    std::string Hex() const {
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
        return out;
    }
};

// The order must be that of CountField and of the field lists in ShardCountsPlausible and
// AddChecked, since a name and its count are matched by index alone.
const char* const kCountNames[] = {"blocks",      "symbols",  "symbol_errors", "erasures",
                                   "word_errors", "refusals", "bit_errors",    "bits"};

// The pointer leads into c and lasts no longer than c does; i must be 0..7 and is not checked.
int64_t* CountField(RunCounts& c, int i) {
    int64_t* fields[] = {&c.blocks,      &c.symbols,  &c.symbol_errors, &c.erasures,
                         &c.word_errors, &c.refusals, &c.bit_errors,    &c.bits};
    return fields[i];
}

// What was run: the fields of the run record of the same names.
nlohmann::ordered_json RunInfoJson(const ShardRecord::RunInfo& info) {
    // The long double values are narrowed to double here. The checksum is taken after that, so a
    // reader that holds doubles computes the same one.
    nlohmann::ordered_json j;
    j["version"] = info.version;
    j["command_line"] = info.command_line;
    j["set_records"] = info.set_records;
    j["sigma"] = static_cast<double>(info.sigma);
    if (info.ebn0_known)
        j["sigma_ebn0_db"] = static_cast<double>(info.sigma_ebn0_db);
    else
        j["sigma_ebn0_db"] = nullptr;
    nlohmann::ordered_json named = nlohmann::ordered_json::object();
    // The names become object keys, so of two entries with one name the later value would stand.
    for (const auto& n : info.named) named[n.name] = static_cast<double>(n.value);
    j["named"] = named;
    j["interval"] = info.interval;
    return j;
}

// The batch cells from the first that holds a block: [blocks,
// symbol_errors, word_errors, refusals, bit_errors] each.
nlohmann::ordered_json BatchesJson(const BatchCounts& b) {
    // The empty cells in front are replaced by their number: with one block a batch, the range
    // 101:250 gives first_batch 100 and a list starting with block 101. Empty cells further on are
    // written. When no cell holds a block, the list is empty.
    size_t first = 0;
    while (first < b.cells.size() && b.cells[first].blocks == 0) ++first;
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (size_t i = first; i < b.cells.size(); ++i) {
        const BatchCell& c = b.cells[i];
        cells.push_back({c.blocks, c.symbol_errors, c.word_errors, c.refusals, c.bit_errors});
    }
    nlohmann::ordered_json j;
    j["blocks_per_batch"] = b.size;
    j["first_batch"] = first;
    j["cells"] = cells;
    return j;
}

// Everything but the checksum, in a fixed order; a partial file's own
// fields come last.
nlohmann::ordered_json Body(const ShardRecord& r, const PartialShardRecord* partial = nullptr) {
    // The checksum covers this body, and the reader builds it again from the record, so a new,
    // renamed or moved field invalidates existing files unless it is written only when the record
    // has it. The ordered JSON type matters here, as it keeps the order of insertion.
    nlohmann::ordered_json j;
    j["kind"] = partial != nullptr ? kPartialKind : kKind;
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
    // A copy, because CountField hands out pointers to fields that may be changed and r is const.
    RunCounts c = r.counts;
    for (int i = 0; i < 8; ++i) counts[kCountNames[i]] = *CountField(c, i);
    j["counts"] = counts;
    j["seconds"] = static_cast<double>(r.seconds);  // reporting only: not part of any result
    // Added later, each only when the record has it, so that a file written
    // before keeps its checksum.
    if (r.has_run_info) j["run"] = RunInfoJson(r.run_info);
    if (r.has_batches) j["batches"] = BatchesJson(r.counts.batches);
    if (partial != nullptr) {
        nlohmann::ordered_json mark;
        mark["range_last"] = partial->range_last;
        mark["stopped_by"] = partial->stopped_by;
        j["partial"] = mark;
    }
    return j;
}

// Hashes the compact form, so line breaks and indentation in the file do not matter. Bytes that
// are not valid UTF-8 are replaced instead of throwing; the file itself is written with the same
// replacement, so the text read back still gives this checksum.
std::string Checksum(const nlohmann::ordered_json& body) {
    Fnv f;
    f.Text(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return f.Hex();
}

// A refusal found while reading the fields: the message names the field.
struct Refused {
    std::string message;
};

// The field as a whole number in lo..hi. A number written with a fraction
// or an exponent, or beyond the range, is refused as it stands in the
// file, before anything is converted (a conversion would cut it to a
// value the checksum then covers).
int64_t WholeNumber(const nlohmann::ordered_json& object, const char* key, int64_t lo, int64_t hi) {
    // A missing key throws a JSON exception, which ReadCountsFile turns into a message like any
    // other refusal.
    const nlohmann::ordered_json& v = object.at(key);
    const std::string shown = v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string range = std::to_string(lo) + ".." + std::to_string(hi);
    if (!v.is_number_integer())
        throw Refused{std::string("\"") + key + "\" is " + shown + ", not a whole number in " + range};
    // The parser keeps a number from 2^63 up to 2^64 - 1 as unsigned, and converting it would give
    // a negative one: 9223372036854775808 would become -2^63. Larger numbers are kept as floating
    // point and are refused above.
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        throw Refused{std::string("\"") + key + "\" is " + shown + ", beyond " + range};
    const int64_t n = v.get<int64_t>();
    if (n < lo || n > hi)
        throw Refused{std::string("\"") + key + "\" is " + shown + ", not within " + range};
    return n;
}

// Object keys exactly these, each once (the parser callback has refused
// a repeated key already), and any of the optional ones.
void ExactKeys(const nlohmann::ordered_json& object, std::initializer_list<const char*> keys,
               const char* what, std::initializer_list<const char*> optional = {}) {
    // Unknown fields have to be refused here, because the checksum is computed from the record
    // read and would not notice them.
    if (!object.is_object()) throw Refused{std::string(what) + " is not an object"};
    for (const char* k : keys)
        if (!object.contains(k)) throw Refused{std::string(what) + " has no \"" + k + "\""};
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        for (const char* k : optional) known = known || it.key() == k;
        if (!known) throw Refused{std::string(what) + " has an unknown field \"" + it.key() + "\""};
    }
}

std::string TextField(const nlohmann::ordered_json& object, const char* key) {
    const nlohmann::ordered_json& v = object.at(key);
    if (!v.is_string()) throw Refused{std::string("\"") + key + "\" is not a text"};
    return v.get<std::string>();
}

// A finite number (or, where allowed, null: -1 in `known`).
long double RealField(const nlohmann::ordered_json& object, const char* key, bool null_allowed,
                      bool* known = nullptr) {
    // For an allowed null the result is 0 and known is set to false; for a number known is set to
    // true. A caller that allows null needs known to tell a real 0 from an absent value.
    const nlohmann::ordered_json& v = object.at(key);
    if (null_allowed && v.is_null()) {
        if (known != nullptr) *known = false;
        return 0.0L;
    }
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        throw Refused{std::string("\"") + key + "\" is " + v.dump() + ", not a finite number"};
    if (known != nullptr) *known = true;
    return v.get<double>();
}

// Must accept just what RunInfoJson writes: a field added there and not here makes every file with
// run information unreadable.
ShardRecord::RunInfo ReadRunInfo(const nlohmann::ordered_json& j) {
    ExactKeys(j, {"version", "command_line", "set_records", "sigma", "sigma_ebn0_db", "named",
                  "interval"},
              "\"run\"");
    ShardRecord::RunInfo info;
    info.version = TextField(j, "version");
    info.command_line = TextField(j, "command_line");
    const nlohmann::ordered_json& sets = j.at("set_records");
    if (!sets.is_array()) throw Refused{"\"set_records\" is not a list of texts"};
    for (const auto& record : sets) {
        if (!record.is_string()) throw Refused{"\"set_records\" is not a list of texts"};
        info.set_records.push_back(record.get<std::string>());
    }
    info.sigma = RealField(j, "sigma", false);
    info.sigma_ebn0_db = RealField(j, "sigma_ebn0_db", true, &info.ebn0_known);
    const nlohmann::ordered_json& named = j.at("named");
    if (!named.is_object()) throw Refused{"\"named\" is not an object"};
    // The keys are free here, as they are names of values and not fields of the format; only the
    // values are checked.
    for (auto it = named.begin(); it != named.end(); ++it)
        info.named.push_back({it.key(), RealField(named, it.key().c_str(), false)});
    info.interval = TextField(j, "interval");
    // RunInfoOf takes this text from IntervalMethodName, so a further method name has to be added
    // here before files carrying it can be read.
    if (info.interval != "wilson95" && info.interval != "batch-means95")
        throw Refused{"\"interval\" is \"" + info.interval + "\", not wilson95 or batch-means95"};
    return info;
}

// The cells as written, onto the grid from batch 0; their plausibility is
// checked with the counts.
BatchCounts ReadBatches(const nlohmann::ordered_json& j) {
    ExactKeys(j, {"blocks_per_batch", "first_batch", "cells"}, "\"batches\"");
    BatchCounts b;
    // 2^62 is the largest power of two an int64_t can hold.
    b.size = WholeNumber(j, "blocks_per_batch", 1, int64_t{1} << 62);
    // A power of two has a single bit set, so clearing the lowest one leaves 0: 8 & 7 is 0, but 6
    // & 5 is 4.
    if ((b.size & (b.size - 1)) != 0)
        throw Refused{"\"blocks_per_batch\" is " + std::to_string(b.size) + ", not a power of two"};
    const int64_t first = WholeNumber(j, "first_batch", 0, kMaxBatches - 1);
    const nlohmann::ordered_json& cells = j.at("cells");
    // Together with the limit on first this keeps the grid within kMaxBatches cells, so a small
    // file cannot ask for a huge allocation below.
    if (!cells.is_array() || static_cast<int64_t>(cells.size()) > kMaxBatches - first)
        throw Refused{"\"cells\" is not a list of at most " + std::to_string(kMaxBatches - first) +
                      " batches"};
    // Brings back the empty cells that BatchesJson left out, so that a cell's index is its batch
    // number again: first_batch 100 puts the first cell written at index 100.
    b.cells.resize(static_cast<size_t>(first));
    for (const auto& cell : cells) {
        if (!cell.is_array() || cell.size() != 5)
            throw Refused{"a batch of \"cells\" is not a list of 5 counts"};
        // The five counts are given names for a moment so that WholeNumber can check them and name
        // the bad one in its message.
        nlohmann::ordered_json named;
        const char* const names[] = {"blocks", "symbol_errors", "word_errors", "refusals", "bit_errors"};
        for (size_t i = 0; i < 5; ++i) named[names[i]] = cell[i];
        b.cells.push_back(BatchCell{WholeNumber(named, "blocks", 0, INT64_MAX),
                                    WholeNumber(named, "symbol_errors", 0, INT64_MAX),
                                    WholeNumber(named, "word_errors", 0, INT64_MAX),
                                    WholeNumber(named, "refusals", 0, INT64_MAX),
                                    WholeNumber(named, "bit_errors", 0, INT64_MAX)});
    }
    return b;
}

// Parses the text, refusing an object with a key twice: the checksum is of
// the fields as read, and a second copy of a field would be read past it.
nlohmann::ordered_json ParseWithoutRepeats(const std::string& text) {
    // One list of keys for each object now open, innermost last. A key may therefore occur in
    // different objects, as \"version\" does in the file and in \"run\", but not twice in the same
    // one.
    std::vector<std::vector<std::string>> open_objects;
    std::string repeated;
    nlohmann::ordered_json::parser_callback_t watch =
        [&](int, nlohmann::json::parse_event_t event, nlohmann::ordered_json& parsed) {
            if (event == nlohmann::json::parse_event_t::object_start) {
                open_objects.emplace_back();
            } else if (event == nlohmann::json::parse_event_t::object_end) {
                if (!open_objects.empty()) open_objects.pop_back();
            } else if (event == nlohmann::json::parse_event_t::key && !open_objects.empty()) {
                const std::string key = parsed.get<std::string>();
                std::vector<std::string>& seen = open_objects.back();
                // Only the first repeat is kept for the message, and it is thrown after the parse,
                // so broken JSON is reported as such first.
                if (std::find(seen.begin(), seen.end(), key) != seen.end() && repeated.empty())
                    repeated = key;
                seen.push_back(key);
            }
            // True keeps the value; the callback only watches and drops nothing.
            return true;
        };
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, watch);
    if (!repeated.empty()) throw Refused{"the field \"" + repeated + "\" appears twice"};
    return j;
}

// log2(JU) when JU is a power of two (the bits of one message), else -1.
int MessageBits(int32_t JU) {
    // 16 gives 4 and 1 gives 0, while 12 gives -1 because 12 & 11 is 8. The largest power of two
    // in an int32_t is 2^30, so the shift below stays in range.
    if (JU < 1 || (JU & (JU - 1)) != 0) return -1;
    int bits = 0;
    while ((int32_t{1} << bits) < JU) ++bits;
    return bits;
}

// The batch cells against the range and the counts (which are plausible):
// after each cell's blocks are those of its batch within the range, every
// bound below is a product of a cell's blocks with NS or log2(JU), at most
// the range's symbols or bits, and the sums stay below the counts.
bool BatchesPlausible(const ShardRecord& r, int bits_per_block, std::string& error) {
    // Call only after the other checks of ShardCountsPlausible: the products and sums below are
    // not checked for overflow and rely on them.
    const BatchCounts& b = r.counts.batches;
    // Must come first, as it ties each cell's blocks to the range; without it c.blocks could be
    // any number and the products below could overflow.
    if (!BatchesCoverRange(b, r.first, r.last)) {
        error = "the batches are not those of the block range " + std::to_string(r.first) + ":" +
                std::to_string(r.last);
        return false;
    }
    BatchCell total;
    for (size_t i = 0; i < b.cells.size(); ++i) {
        const BatchCell& c = b.cells[i];
        const int64_t symbols = c.blocks * r.NS;
        // A negative bits_per_block means that no bits were counted, so a single bit error is
        // already too many.
        const int64_t bits = bits_per_block < 0 ? 0 : c.blocks * bits_per_block;
        // The word errors and refusals are each compared with the blocks before they are added, so
        // their sum cannot overflow even if the file says 2^63 - 1.
        if (c.symbol_errors > symbols || c.word_errors > c.blocks || c.refusals > c.blocks ||
            c.word_errors + c.refusals > c.blocks || c.bit_errors > bits) {
            error = "batch " + std::to_string(i) + " counts more events than trials";
            return false;
        }
        total.blocks += c.blocks;
        total.symbol_errors += c.symbol_errors;
        total.word_errors += c.word_errors;
        total.refusals += c.refusals;
        total.bit_errors += c.bit_errors;
    }
    const RunCounts& n = r.counts;
    // The cells hold only these five counts; symbols, erasures and bits have no batch values to
    // compare.
    if (total.blocks != n.blocks || total.symbol_errors != n.symbol_errors ||
        total.word_errors != n.word_errors || total.refusals != n.refusals ||
        total.bit_errors != n.bit_errors) {
        error = "the batches do not add up to the counts";
        return false;
    }
    return true;
}

}  // namespace

// The order of the checks matters: negative counts go first, then the sizes and the range, and
// only then the products that depend on them. On failure error names the first problem found.
bool ShardCountsPlausible(const ShardRecord& r, std::string& error) {
    const RunCounts& c = r.counts;
    const int64_t fields[] = {c.blocks,      c.symbols,  c.symbol_errors, c.erasures,
                              c.word_errors, c.refusals, c.bit_errors,    c.bits};
    for (int i = 0; i < 8; ++i)
        if (fields[i] < 0) {
            error = std::string("negative count ") + kCountNames[i];
            return false;
        }
    if (r.M < 1 || r.NS < 1 || r.JU < 1) {
        error = "M, NS and JU must be at least 1";
        return false;
    }
    // With last at most M, an int32_t, the number of blocks computed below cannot overflow.
    if (r.first < 1 || r.last < r.first || r.last > r.M) {
        error = "block range " + std::to_string(r.first) + ":" + std::to_string(r.last) +
                " is not within 1.." + std::to_string(r.M);
        return false;
    }
    // From here every product and sum is checked: a count may be anything
    // up to 2^63 - 1.
    int64_t symbols = 0;
    // Blocks 101:250 with NS = 16 must have 150 blocks and 2400 symbols; a file with any other
    // numbers did not count the whole range it names.
    if (c.blocks != r.last - r.first + 1 || __builtin_mul_overflow(c.blocks, int64_t{r.NS}, &symbols) ||
        c.symbols != symbols) {
        error = "the counts do not cover the block range " + std::to_string(r.first) + ":" +
                std::to_string(r.last);
        return false;
    }
    // An erased symbol is also a symbol error unless 0 was sent, so the two
    // are each bounded by the symbols, not their sum. A word error and a
    // refusal exclude each other.
    int64_t decided_wrong = 0;
    if (c.symbol_errors > c.symbols || c.erasures > c.symbols ||
        __builtin_add_overflow(c.word_errors, c.refusals, &decided_wrong) ||
        decided_wrong > c.blocks) {
        error = "more events counted than trials";
        return false;
    }
    // The information bits are log2(JU) a block, counted for every block or
    // for none (a source that sends no messages, JU not a power of two).
    const int per_block = MessageBits(r.JU);
    int64_t all_bits = 0;
    // With JU = 16 the 150 blocks of 101:250 carry 600 bits. 0 is accepted for any JU, while a JU
    // that is no power of two accepts nothing but 0.
    if (c.bits != 0 && (per_block < 0 ||
                        __builtin_mul_overflow(c.blocks, int64_t{per_block}, &all_bits) ||
                        c.bits != all_bits)) {
        error = "bits " + std::to_string(c.bits) + " are not log2(JU) = " +
                (per_block < 0 ? std::string("(JU not a power of two)") : std::to_string(per_block)) +
                " for each of the " + std::to_string(c.blocks) + " blocks";
        return false;
    }
    // Where no bits were counted this also demands that there are no bit errors.
    if (c.bit_errors > c.bits) {
        error = "more bit errors counted than bits";
        return false;
    }
    if (!std::isfinite(r.seconds) || r.seconds < 0.0L) {
        error = "the time taken is not a finite number of seconds, 0 or more";
        return false;
    }
    // The batches are optional, so a record without them is complete at this point. With no bits
    // counted, -1 is passed on even if JU is a power of two, so that no cell may claim bit errors.
    return !r.has_batches || BatchesPlausible(r, c.bits == 0 ? -1 : per_block, error);
}

// The noise is hashed with the configuration and also kept as text, since ShardOfRun compares
// both.
RunIdentity IdentityOf(const ParameterStore& P, const std::string& noise) {
    RunIdentity id;
    id.config_hash = ConfigurationHash(P, noise);
    id.noise = noise;
    id.M = P.M;
    id.NS = P.NS;
    id.JU = P.JU;
    id.seed = P.IX;
    return id;
}

// The messages have no subject, so the caller can put the file's name in front.
bool ShardOfRun(const ShardRecord& r, const RunIdentity& run, std::string& error) {
    if (r.config_hash != run.config_hash || r.noise != run.noise) {
        error = "was made from another configuration (its hash or noise differs)";
        return false;
    }
    // The hash covers these four values as well, but a file's hash is only recorded text that
    // reading does not compute again from its fields. They are compared one by one so that a file
    // whose hash and fields disagree is refused.
    struct Field {
        const char* name;
        int32_t recorded, configured;
    } const fields[] = {{"M", r.M, run.M}, {"NS", r.NS, run.NS}, {"JU", r.JU, run.JU},
                        {"seed", r.seed, run.seed}};
    for (const Field& f : fields)
        if (f.recorded != f.configured) {
            error = std::string("records ") + f.name + " = " + std::to_string(f.recorded) +
                    " but the configuration has " + std::to_string(f.configured);
            return false;
        }
    return true;
}

bool ReadShardOfRun(const std::string& path, const RunIdentity& run, ShardRecord& r,
                    std::string& error) {
    // The record must have been read before it is compared. On false r may be partly filled and
    // should not be used.
    return ReadShardFile(path, r, error) && ShardOfRun(r, run, error);
}

namespace {

// Adds the eight counts only; the batches of b are left to AddBatchCounts. The sums go into a
// copy, so a is unchanged when one overflows, and the copy carries a's own batches along.
bool AddChecked(RunCounts& a, const RunCounts& b) {
    int64_t* to[] = {&a.blocks,      &a.symbols,  &a.symbol_errors, &a.erasures,
                     &a.word_errors, &a.refusals, &a.bit_errors,    &a.bits};
    const int64_t from[] = {b.blocks,      b.symbols,  b.symbol_errors, b.erasures,
                            b.word_errors, b.refusals, b.bit_errors,    b.bits};
    RunCounts sum = a;
    int64_t* into[] = {&sum.blocks,      &sum.symbols,  &sum.symbol_errors, &sum.erasures,
                       &sum.word_errors, &sum.refusals, &sum.bit_errors,    &sum.bits};
    for (int i = 0; i < 8; ++i)
        if (__builtin_add_overflow(*to[i], from[i], into[i])) return false;
    a = sum;
    return true;
}

}  // namespace

// The order and width of the values are part of the hash: changing either makes existing counts
// files belong to no configuration. V and A are indexed from 1, so element 0 is not used.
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
        // Each A value is hashed in its six-byte form, so two values that give the same six bytes
        // count as the same configuration.
        Real6Bytes(P.A[i], b);
        f.Bytes(b, 6);
    }
    return f.Hex();
}

bool WriteShardFile(const std::string& path, const ShardRecord& r, const OutputRules& rules,
                    OutputError& error) {
    // The record is written as it stands, with no plausibility check; ReadShardFile is what
    // refuses impossible counts.
    nlohmann::ordered_json j = Body(r);
    // Taken from a body with the real cells, before the marker replaces them in j. The reader
    // parses the list back to the same numbers, so its layout has no effect.
    j["checksum"] = Checksum(Body(r));
    // The batch cells one to a line rather than one number to a line: the
    // list goes in where a marker stands, the last text of the file before
    // the checksum (a marker's text in a name or path comes before it).
    nlohmann::ordered_json cells;
    const char* const kCellsMarker = "\"@cells@\"";
    if (r.has_batches) {
        cells = j["batches"]["cells"];
        j["batches"]["cells"] = "@cells@";
    }
    std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (r.has_batches) {
        std::string list = "[";
        for (size_t i = 0; i < cells.size(); ++i)
            list += std::string(i == 0 ? "" : ",") + "\n      " + cells[i].dump();
        // Without cells the list closes on the same line and reads [].
        list += cells.empty() ? "]" : "\n    ]";
        // Searching from the end is what makes the marker unambiguous: the free texts, such as
        // config and command_line, are written before the batches.
        const size_t at = text.rfind(kCellsMarker);
        text.replace(at, std::strlen(kCellsMarker), list);
    }
    return WriteOutputFile(path, text, rules, error);
}

// For part.json this is part.json.partial, beside the file of the finished range.
std::string PartialCountsPath(const std::string& counts_path) { return counts_path + ".partial"; }

bool WritePartialShardFile(const std::string& path, const PartialShardRecord& r,
                           const OutputRules& rules, OutputError& error) {
    // Passing r as the second argument adds the mark to the body, so range_last and stopped_by are
    // covered by the checksum too. The cells keep the default layout, one number to a line, which
    // the reader takes just as well.
    nlohmann::ordered_json j = Body(r.counted, &r);
    j["checksum"] = Checksum(Body(r.counted, &r));
    const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return WriteOutputFile(path, text, rules, error);
}

namespace {

// Reads a complete counts file (partial == nullptr) or a partial one, and
// refuses the other kind.
// The bytes of a counts file: only a regular file (a FIFO would hold the
// program in its opening and a device such as /dev/zero would never end).
bool CountsFileText(const std::string& path, std::string& text, std::string& error) {
    char reason[kInputReasonSize];
    bool missing = false;
    const int fd = OpenInputFile(path.c_str(), reason, missing);
    // The descriptor serves only as a test of the kind of file; the reading opens the path again
    // as a stream.
    if (fd >= 0) {
        close(fd);
    } else if (!missing) {
        error = "not a regular file";
        return false;
    }
    // A missing file comes through to here on purpose, so that the failed opening supplies the
    // system's reason for the message.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open: " + std::string(std::strerror(errno));
        return false;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

// The "partial" member of a partial counts file: the range it belongs to
// and what stopped it.
PartialShardRecord PartialMark(const nlohmann::ordered_json& j) {
    PartialShardRecord mark;
    // Asked separately so that a file of the partial kind without its mark gets a message of its
    // own.
    if (!j.contains("partial")) throw Refused{"the file has no \"partial\""};
    const nlohmann::ordered_json& p = j.at("partial");
    ExactKeys(p, {"range_last", "stopped_by"}, "\"partial\"");
    mark.range_last = WholeNumber(p, "range_last", 1, INT64_MAX);
    mark.stopped_by = p.at("stopped_by").get<std::string>();
    // These texts come from the writer of the partial file; a further reason for stopping must be
    // added here or such files cannot be read back.
    if (mark.stopped_by != "SIGTERM" && mark.stopped_by != "Ctrl-C" &&
        mark.stopped_by != "checkpoint")
        throw Refused{"\"stopped_by\" is \"" + mark.stopped_by +
                      "\", not SIGTERM, Ctrl-C or checkpoint"};
    return mark;
}

// The fields of a counts file (`fields`: its members but "partial"), each
// of its kind and range; throws Refused or a JSON exception.
void ReadShardFields(const nlohmann::ordered_json& j, const nlohmann::ordered_json& fields,
                     ShardRecord& r) {
    // Only a file of the partial kind has had \"partial\" taken out of fields, so a complete file
    // that carries one is refused for an unknown field.
    ExactKeys(fields, {"kind", "version", "config", "sets", "noise", "config_hash", "M", "NS", "JU",
                  "seed", "first", "last", "counts", "seconds", "checksum"},
              "the file", {"run", "batches"});
    r.config = j.at("config").get<std::string>();
    r.sets = j.at("sets").get<std::vector<std::string>>();
    r.noise = j.at("noise").get<std::string>();
    if (r.noise != "sum12" && r.noise != "normal")
        throw Refused{"\"noise\" is \"" + r.noise + "\", not sum12 or normal"};
    r.config_hash = j.at("config_hash").get<std::string>();
    // WholeNumber has already limited these values to the int32_t range, so the casts cut nothing.
    r.M = static_cast<int32_t>(WholeNumber(j, "M", 1, INT32_MAX));
    r.NS = static_cast<int32_t>(WholeNumber(j, "NS", 1, INT32_MAX));
    r.JU = static_cast<int32_t>(WholeNumber(j, "JU", 1, INT32_MAX));
    r.seed = static_cast<int32_t>(WholeNumber(j, "seed", INT32_MIN, INT32_MAX));
    r.first = WholeNumber(j, "first", 1, INT64_MAX);
    r.last = WholeNumber(j, "last", 1, INT64_MAX);
    const nlohmann::ordered_json& counts = j.at("counts");
    ExactKeys(counts,
              {"blocks", "symbols", "symbol_errors", "erasures", "word_errors", "refusals",
               "bit_errors", "bits"},
              "\"counts\"");
    // Relies on ExactKeys having found all eight names, and on each name having the index of its
    // field.
    for (int i = 0; i < 8; ++i)
        *CountField(r.counts, i) = WholeNumber(counts, kCountNames[i], 0, INT64_MAX);
    const nlohmann::ordered_json& seconds = j.at("seconds");
    // The order of the tests matters: get would throw a less helpful JSON exception if the value
    // were not a number.
    if (!seconds.is_number() || !std::isfinite(seconds.get<double>()) ||
        seconds.get<double>() < 0.0)
        throw Refused{"\"seconds\" is " + seconds.dump() +
                      ", not a finite number of seconds, 0 or more"};
    r.seconds = seconds.get<double>();
    r.has_run_info = j.contains("run");
    if (r.has_run_info) r.run_info = ReadRunInfo(j.at("run"));
    // The flag records whether the field was there at all, because Body must leave out what the
    // file left out or the checksum of an older file would not match.
    r.has_batches = j.contains("batches");
    if (r.has_batches) r.counts.batches = ReadBatches(j.at("batches"));
}

// The kind of file asked for: a complete one (partial == nullptr), or a
// partial one whose range holds its blocks, handed back in `partial`.
bool KindAsked(const ShardRecord& r, const PartialShardRecord* mark, PartialShardRecord* partial,
               std::string& error) {
    // mark tells what the file is and partial what the caller wants; a null pointer stands for a
    // complete file in both.
    const bool is_partial = mark != nullptr;
    const std::string range =
        std::to_string(r.first) + ":" + std::to_string(is_partial ? mark->range_last : 0);
    // Blocks 101..180 of the range 101:250 with M = 300 pass; a range_last of 170 would lie before
    // the last counted block, and 301 beyond the run.
    if (is_partial && (mark->range_last < r.last || mark->range_last > r.M)) {
        error = "the partial counts of blocks " + std::to_string(r.first) + ".." +
                std::to_string(r.last) + " name the range " + range +
                ", which does not hold them within 1.." + std::to_string(r.M);
        return false;
    }
    // Refused so that an unfinished range is not merged as a whole one; the message gives the
    // range to run again to complete it.
    if (is_partial && partial == nullptr) {
        error = "a partial counts file, not a complete one: it holds blocks " +
                std::to_string(r.first) + ".." + std::to_string(r.last) + " of the range " +
                range + " (" + (mark->stopped_by == "checkpoint" ? "a checkpoint"
                                                                 : "stopped by " + mark->stopped_by) +
                "); the same --blocks " + range + " --counts run continues it";
        return false;
    }
    if (!is_partial && partial != nullptr) {
        error = "a complete counts file, not a partial one";
        return false;
    }
    // Filled only after every check has passed, so a caller's partial record is untouched when
    // reading fails.
    if (partial != nullptr) {
        *partial = *mark;
        partial->counted = r;
    }
    return true;
}

// Returns true only when every step has passed. On false error has the reason, and r may already
// hold some of the file's values.
bool ReadCountsFile(const std::string& path, ShardRecord& r, PartialShardRecord* partial,
                    std::string& error) {
    std::string text;
    if (!CountsFileText(path, text, error)) return false;
    try {
        const nlohmann::ordered_json j = ParseWithoutRepeats(text);
        // The kind is tested before anything else, so that some other JSON file is called that and
        // not a counts file with missing fields.
        if (!j.is_object() || !j.contains("kind") || !j.at("kind").is_string() ||
            (j.at("kind").get<std::string>() != kKind &&
             j.at("kind").get<std::string>() != kPartialKind)) {
            error = "not a chansim counts file";
            return false;
        }
        const bool is_partial = j.at("kind").get<std::string>() == kPartialKind;
        // Comes before the fields, so a file of another version is refused for its version and not
        // for fields unknown here.
        if (!j.at("version").is_number_integer() || j.at("version") != kVersion) {
            error = "counts file version " + j.at("version").dump() + " is not " +
                    std::to_string(kVersion);
            return false;
        }
        PartialShardRecord mark;
        // A copy without the mark is used for the check of the keys, while j stays whole for
        // reading the values.
        nlohmann::ordered_json fields = j;
        if (is_partial) {
            mark = PartialMark(j);
            fields.erase("partial");
        }
        ReadShardFields(j, fields, r);
        // The body is built again from the record, so this compares values and not bytes: a file
        // with other indentation passes, one with a changed count does not.
        if (j.at("checksum").get<std::string>() != Checksum(Body(r, is_partial ? &mark : nullptr))) {
            error = "checksum does not match: the file was changed or damaged";
            return false;
        }
        // Still needed after a matching checksum, which shows only that the values are those
        // written and not that a run could have produced them.
        if (!ShardCountsPlausible(r, error)) return false;
        return KindAsked(r, is_partial ? &mark : nullptr, partial, error);
    } catch (const Refused& refused) {
        error = refused.message;
        return false;
    } catch (const nlohmann::json::exception& e) {
        error = std::string("not a complete chansim counts file (") + e.what() + ")";
        return false;
    }
}

}  // namespace

bool ReadShardFile(const std::string& path, ShardRecord& r, std::string& error) {
    return ReadCountsFile(path, r, nullptr, error);
}

bool ReadPartialShardFile(const std::string& path, PartialShardRecord& r, std::string& error) {
    // The counts are read into a record of their own, and KindAsked copies them into r with the
    // mark once the file is accepted.
    ShardRecord counted;
    return ReadCountsFile(path, counted, &r, error);
}

// Adds to total, which should start empty, and may leave it partly filled on failure. names must
// have an entry for each shard, at the same index.
bool CombineShards(const std::vector<ShardRecord>& shards, const std::vector<std::string>& names,
                   RunCounts& total, std::string& error) {
    if (shards.empty()) {
        error = "no counts files";
        return false;
    }
    const ShardRecord& a = shards[0];
    // Comparing each file with the first is enough, since equality carries over to the rest.
    for (size_t i = 1; i < shards.size(); ++i) {
        const ShardRecord& b = shards[i];
        if (b.config_hash != a.config_hash || b.M != a.M || b.NS != a.NS || b.JU != a.JU ||
            b.seed != a.seed || b.noise != a.noise) {
            error = names[i] + " belongs to another configuration than " + names[0];
            return false;
        }
    }
    // Indexes are sorted and not the records, so that names[i] still belongs to shards[i] in the
    // messages.
    std::vector<size_t> order(shards.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&](size_t x, size_t y) { return shards[x].first < shards[y].first; });
    // The lowest block not yet counted. The files 201:300, 1:100 and 101:200 are taken as 1:100,
    // 101:200 and 201:300, and next goes 1, 101, 201, 301.
    int64_t next = 1;
    bool with_batches = true;
    for (const size_t i : order) {
        const ShardRecord& s = shards[i];
        if (s.first > next) {
            error = "blocks " + std::to_string(next) + ".." + std::to_string(s.first - 1) +
                    " are in no counts file";
            return false;
        }
        // Files 1:100 and 90:200 are reported as sharing blocks 90..100. The smaller end is taken
        // because the later file may lie wholly within the earlier ones.
        if (s.first < next) {
            error = names[i] + " counts blocks " + std::to_string(s.first) + ".." +
                    std::to_string(std::min<int64_t>(s.last, next - 1)) +
                    " that another file counts too";
            return false;
        }
        next = s.last + 1;
        if (!AddChecked(total, s.counts)) {
            error = names[i] + ": the counts overflow when added to the others";
            return false;
        }
        // A file without batches leaves the total without them: its merge
        // gives Wilson's interval.
        if (s.has_batches && with_batches && !AddBatchCounts(total.batches, s.counts.batches)) {
            error = names[i] + ": the batch counts overflow when added to the others";
            return false;
        }
        // Once one file has no batches this stays false, and the batches of the files after it are
        // no longer added.
        with_batches = with_batches && s.has_batches;
    }
    // Drops what was added before the first file without batches was met, as those cells would
    // cover only a part of the blocks.
    if (!with_batches) total.batches = BatchCounts{};
    // A gap at the end has no following file to reveal it in the loop, so it is looked for here:
    // with M = 300 and the last file ending at 200, blocks 201..300 are missing.
    if (next <= a.M) {
        error = "blocks " + std::to_string(next) + ".." + std::to_string(a.M) +
                " are in no counts file";
        return false;
    }
    return true;
}

// The version is that of the running program and the interval is worked out from the record; the
// rest is copied, with sigma still at full precision until RunInfoJson narrows it.
ShardRecord::RunInfo RunInfoOf(const RunRecord& record) {
    ShardRecord::RunInfo info;
    info.version = ChansimVersion();
    info.command_line = record.command_line;
    info.set_records = record.set_records;
    info.sigma = record.sigma;
    info.ebn0_known = record.ebn0_known;
    info.sigma_ebn0_db = record.sigma_ebn0_db;
    info.named = record.named;
    info.interval = IntervalMethodName(RecordIntervalMethod(record));
    return info;
}
