/*
 * Collects screen output as an ordered list of pieces and flattens it on request into code page
 * 866 bytes. The writing methods only append, so conversion waits until FixedBytes walks the list
 * in the order written. UTF-8 pieces are decoded there one character at a time and mapped to the
 * page; pieces already in code page 866 are copied unchanged.
 */
#include "base/screen_text.h"

namespace {

// Code page 866 byte of a Unicode code point; '?' for what the page lacks.
unsigned char Cp866Byte(unsigned cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    // The page splits the lower-case letters: 0x43F maps to 0xAF, but the next one, 0x440, to
    // 0xE0, so one offset cannot serve both ranges.
    if (cp >= 0x410 && cp <= 0x43F) return static_cast<unsigned char>(0x80 + (cp - 0x410));
    if (cp >= 0x440 && cp <= 0x44F) return static_cast<unsigned char>(0xE0 + (cp - 0x440));
    switch (cp) {
        case 0x401: return 0xF0;  // Ё
        case 0x451: return 0xF1;  // ё
        case 0x404: return 0xF2;  // Є
        case 0x454: return 0xF3;  // є
        case 0x407: return 0xF4;  // Ї
        case 0x457: return 0xF5;  // ї
        case 0x40E: return 0xF6;  // Ў
        case 0x45E: return 0xF7;  // ў
        case 0xB0: return 0xF8;   // °
        case 0x2219: return 0xF9;
        case 0xB7: return 0xFA;
        case 0x221A: return 0xFB;
        case 0x2116: return 0xFC;  // №
        case 0xA4: return 0xFD;
        case 0x25A0: return 0xFE;
        case 0xA0: return 0xFF;
        default: return '?';
    }
}

}  // namespace

void ConsoleText::Clear() { pieces_.push_back({Kind::kClear, 0, 0, {}}); }
void ConsoleText::Goto(int column, int row) { pieces_.push_back({Kind::kGoto, column, row, {}}); }
void ConsoleText::Write(const char* utf8) { pieces_.push_back({Kind::kUtf8, 0, 0, utf8}); }
void ConsoleText::WriteCp866(const char* bytes, int length) {
    // The explicit length keeps zero bytes in the piece; it must not be negative, as the cast
    // would make it huge.
    pieces_.push_back({Kind::kCp866, 0, 0, std::string(bytes, static_cast<size_t>(length))});
}
void ConsoleText::WriteInt(int64_t value) {
    pieces_.push_back({Kind::kUtf8, 0, 0, std::to_string(value)});
}
void ConsoleText::LineBreak() { pieces_.push_back({Kind::kBreak, 0, 0, {}}); }

std::string ConsoleText::FixedBytes() const {
    std::string out;
    for (const Piece& p : pieces_) {
        switch (p.kind) {
            case Kind::kClear: break;
            // Columns count from 1 and the row is dropped: column 5 gives a carriage return and
            // four spaces, column 0 or 1 the return alone.
            case Kind::kGoto: out += '\r'; out.append(static_cast<size_t>(p.column > 1 ? p.column - 1 : 0), ' '); break;
            case Kind::kUtf8: out += Cp866FromUtf8(p.bytes.c_str()); break;
            case Kind::kCp866: out += p.bytes; break;
            case Kind::kBreak: out += '\n'; break;
        }
    }
    return out;
}

std::string Cp866FromUtf8(const char* utf8) {
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        unsigned cp = *p;
        int len = 1;
        // Testing p[1] keeps a sequence cut short from stepping over the terminator. Bytes 0xD0
        // 0x96 give 0x416, which maps to 0x86.
        if (cp >= 0xC0 && cp < 0xE0 && p[1]) {
            cp = ((cp & 0x1F) << 6) | (p[1] & 0x3F);
            len = 2;
        } else if (cp >= 0xE0 && cp < 0xF0 && p[1] && p[2]) {
            cp = ((cp & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            len = 3;
        } else if (cp >= 0x80) {
            // Stray or unsupported bytes become '?' singly, so a four-byte character gives four.
            // Left as it is, a stray 0xB0 would pass for the degree sign.
            cp = '?';
        }
        out += static_cast<char>(Cp866Byte(cp));
        p += len;
    }
    return out;
}
