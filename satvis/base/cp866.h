// Code page 866: the single-byte Cyrillic code page in which satvis keeps
// every text it shows, reads or writes. Conversions to and from Unicode for
// the terminal, the file system and the UTF-8 literals of the sources.
#pragma once

#include <cstddef>

// The character of code c in code page 866 (0x00-0x7F are ASCII).
char32_t Cp866ToUnicode(unsigned char c);

// The character shown on the text screen for code c: as Cp866ToUnicode, but
// the control codes 1-31 and 127 show the PC screen's glyphs (smileys, card
// suits, arrows, the house) and 0 shows as a blank, so that no control code
// ever reaches the terminal.
char32_t Cp866Glyph(unsigned char c);

// The code page 866 code of character u, or -1 when the code page has none.
int UnicodeToCp866(char32_t u);

// Appends the UTF-8 form of u to out[*length] (at most 4 bytes; out must
// have room). Returns the new length.
std::size_t AppendUtf8(char32_t u, char* out, std::size_t length);

// Converts count code page 866 bytes to UTF-8 into out (capacity bytes,
// NUL-terminated when room is left). With glyphs the screen's glyphs are used
// for control codes (Cp866Glyph), otherwise the plain characters. Returns the
// number of bytes written, without the NUL; stops early rather than overflow.
std::size_t Cp866ToUtf8(const char* in, std::size_t count, char* out, std::size_t capacity,
                        bool glyphs);

// Converts a UTF-8 text to code page 866 bytes into out (capacity bytes,
// NUL-terminated). Returns the number of bytes written, without the NUL, or
// -1 when the text holds a character the code page lacks, is not valid UTF-8
// or does not fit.
long Utf8ToCp866(const char* utf8, char* out, std::size_t capacity);
