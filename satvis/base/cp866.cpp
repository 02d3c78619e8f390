/*
 * Converts text between single-byte code page 866 and Unicode through one table for the upper 128
 * codes, read by index one way and searched the other, so the two directions cannot disagree. The
 * buffer converters take one character at a time, as a single Unicode value between the two
 * encodings. Output to UTF-8 stops at a whole character when space runs out, while input from
 * UTF-8 fails as a whole.
 */
#include "base/cp866.h"

namespace {

// Codes 0x80-0xFF.
constexpr char16_t kUpperHalf[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// What the PC text screen shows for the control codes 1-31.
constexpr char16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr char32_t kHouse = 0x2302;  // shown for code 127

}  // namespace

char32_t Cp866ToUnicode(unsigned char c) {
    if (c < 0x80) return c;
    return kUpperHalf[c - 0x80];
}

// Both special cases come before the plain conversion, which would hand control codes through
// unchanged.
char32_t Cp866Glyph(unsigned char c) {
    if (c < 0x20) return kControlGlyphs[c];
    if (c == 0x7F) return kHouse;
    return Cp866ToUnicode(c);
}

// The control glyphs are not searched, so text made with them does not convert back: U+263A gives
// -1. U+0451 is found at k = 113 and gives 0xF1.
int UnicodeToCp866(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    for (int k = 0; k < 128; ++k)
        if (kUpperHalf[k] == u) return 0x80 + k;
    return -1;
}

// The length comes in by value, so the caller must keep the returned one. U+0416 takes the
// two-byte form: 0xC0 | 0x10 and 0x80 | 0x16, that is D0 96.
std::size_t AppendUtf8(char32_t u, char* out, std::size_t length) {
    if (u < 0x80) {
        out[length++] = static_cast<char>(u);
    } else if (u < 0x800) {
        out[length++] = static_cast<char>(0xC0 | (u >> 6));
        out[length++] = static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out[length++] = static_cast<char>(0xE0 | (u >> 12));
        out[length++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out[length++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out[length++] = static_cast<char>(0xF0 | (u >> 18));
        out[length++] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out[length++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out[length++] = static_cast<char>(0x80 | (u & 0x3F));
    }
    return length;
}

std::size_t Cp866ToUtf8(const char* in, std::size_t count, char* out, std::size_t capacity,
                        bool glyphs) {
    std::size_t length = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // Plain char may be signed; without the cast, codes from 0x80 up could turn negative.
        const unsigned char c = static_cast<unsigned char>(in[k]);
        const char32_t u = glyphs ? Cp866Glyph(c) : Cp866ToUnicode(c);
        // Keeps room for the longest form and the NUL, whatever the character needs: with capacity
        // 8, ASCII text stops after 4 characters.
        if (length + 4 >= capacity) break;
        length = AppendUtf8(u, out, length);
    }
    if (length < capacity) out[length] = '\0';
    return length;
}

// On -1, out may already hold the first characters, without a NUL. D0 96 gives u = 0x10, then
// 0x416, and is stored as 0x86.
long Utf8ToCp866(const char* utf8, char* out, std::size_t capacity) {
    std::size_t length = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        char32_t u;
        int more;
        if (*p < 0x80) {
            u = *p;
            more = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            u = *p & 0x1F;
            more = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            u = *p & 0x0F;
            more = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            u = *p & 0x07;
            more = 3;
        } else {
            return -1;
        }
        ++p;
        for (int k = 0; k < more; ++k, ++p) {
            // The closing NUL fails this test too, so a sequence cut short at the end of the text
            // is never read past.
            if ((*p & 0xC0) != 0x80) return -1;
            u = (u << 6) | (*p & 0x3F);
        }
        const int code = UnicodeToCp866(u);
        if (code < 0 || length + 1 >= capacity) return -1;
        out[length++] = static_cast<char>(code);
    }
    // Reached with no room only when capacity is 0 and the text is empty; the loop has kept a byte
    // for the NUL otherwise.
    if (length >= capacity) return -1;
    out[length] = '\0';
    return static_cast<long>(length);
}
