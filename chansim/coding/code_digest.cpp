// The code table's digest for the decoders.
#include "coding/code_digest.h"

#include <cstring>

int32_t NearestRowOfMask(const CodeTableDigest& digest, uint32_t mask) {
    // Decisions are +1 or -1, so at an entry +1 or -1 they differ where the
    // mask bit disagrees with the entry's sign, and at any other entry (0,
    // or an integer beyond +-1) they always differ: distance = the signed
    // positions that disagree plus the unsigned ones. The search is the one
    // of MinimumDistancePlain: the first row of least distance, refused on
    // a tie for it or when no row is nearer than NS.
    const int32_t NS = digest.ns;
    int32_t best = NS;
    int32_t second = NS;
    int32_t decoded = 0;
    for (int32_t i = 1; i <= digest.ju; ++i) {
        const uint32_t signed_entries = digest.signed_entries[i];
        const int32_t d = __builtin_popcount((mask ^ digest.plus[i]) & signed_entries) + NS -
                          __builtin_popcount(signed_entries);
        const bool below_best = d < best;
        const bool below_second = d < second;
        decoded = below_best ? i : decoded;
        second = below_best ? best : (below_second ? d : second);
        best = below_best ? d : best;
    }
    return second == best ? 0 : decoded;
}

namespace {

// Row i (entries +-1 only) as sign times Walsh function j, where function j
// of order n takes (-1)^popcount(j & (k - 1)) at position k: the sign is the
// first entry, bit b of j is set where the entry at 2^b + 1 has the other
// sign; false when the row is no such function.
bool WalshRow(const int32_t row[53], int32_t n, int32_t& index, int32_t& sign) {
    sign = row[1];
    index = 0;
    for (int32_t b = 1; b < n; b <<= 1)
        if (row[b + 1] != sign) index |= b;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t walsh = (__builtin_popcount(static_cast<uint32_t>(index & (k - 1))) & 1) ? -1 : 1;
        if (row[k] != sign * walsh) return false;
    }
    return true;
}

}  // namespace

void DigestCodeTable(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                     CodeTableDigest& digest) {
    std::memset(&digest, 0, sizeof digest);
    if (NS < 1 || NS > 20 || JU < 1 || JU > 30) return;
    digest.ns = NS;
    digest.ju = JU;
    bool all_signed = true;
    for (int32_t i = 1; i <= JU; ++i) {
        uint32_t plus = 0, signed_entries = 0;
        for (int32_t k = 1; k <= NS; ++k) {
            const int32_t e = CodeTable[i][k];
            plus |= static_cast<uint32_t>(e == 1) << (k - 1);
            signed_entries |= static_cast<uint32_t>(e == 1 || e == -1) << (k - 1);
        }
        digest.plus[i] = plus;
        digest.signed_entries[i] = signed_entries;
        digest.any_signed |= static_cast<int32_t>(signed_entries != 0);
        all_signed = all_signed && signed_entries == (uint32_t{1} << NS) - 1;
    }
    if (NS <= 8)
        for (uint32_t mask = 0; mask < (uint32_t{1} << NS); ++mask)
            digest.nearest[mask] = static_cast<int8_t>(NearestRowOfMask(digest, mask));
    const bool power_of_two = (NS & (NS - 1)) == 0;
    digest.walsh = static_cast<int32_t>(all_signed && power_of_two);
    for (int32_t i = 1; i <= JU && digest.walsh; ++i)
        digest.walsh = static_cast<int32_t>(
            WalshRow(CodeTable[i], NS, digest.walsh_index[i], digest.walsh_sign[i]));
    digest.ready = 1;
}
