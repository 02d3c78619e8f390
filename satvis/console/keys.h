// Key codes of the PC keyboard as satvis reads them: one code 0-255 per
// read; an extended key (arrows, function keys) gives 0 and then its scan
// code. These decoders turn what a terminal or a byte stream delivers into
// such codes.
#pragma once

#include <cwchar>

constexpr int KEY_END_OF_INPUT = -1;  // no more keys will come
constexpr int KEY_CODE_ENTER = 13;
constexpr int KEY_CODE_BACKSPACE = 8;
constexpr int KEY_CODE_EXTENDED = 0;
constexpr int SCAN_UP = 72;
constexpr int SCAN_DOWN = 80;

// Up to two codes produced by one key.
struct KeyCodes {
    int code[2];
    int count;
};

// What the decoders remember between keys: a CR was the last thing read, so
// an LF right after it belongs to the same Enter.
struct KeyDecoderState {
    bool after_cr;
    bool after_extended;  // a 0 was read: the next byte is a scan code
};

// A key from the terminal library: is_function_key tells a function key
// code (arrows, Backspace, F1 ...) from a character. A character becomes its
// code page 866 code (one without a code is ignored: count 0); 127 and 8 are
// Backspace; CR, LF and CR LF give one Enter. A NUL typed on the terminal
// gives 0 and 3, as on the PC keyboard.
KeyCodes DecodeTerminalKey(bool is_function_key, unsigned long key, KeyDecoderState& state);

// A byte from standard input that is not a terminal: the byte itself, except
// that CR, LF and CR LF give one Enter. The byte after a 0 is a scan code and
// is passed on as it is.
KeyCodes DecodeInputByte(unsigned char byte, KeyDecoderState& state);
