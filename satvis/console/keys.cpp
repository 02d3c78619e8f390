/*
 * Maps keys to PC key codes in two ways: DecodeTerminalKey takes characters and the terminal
 * library's function keys, DecodeInputByte takes plain bytes and passes most on unchanged. Both
 * work on a state the caller keeps between calls. Each copies the flags it needs, clears them and
 * then sets them anew, so a flag affects only the very next key or byte.
 */
#include "console/keys.h"

#include <ncursesw/curses.h>

#include "base/cp866.h"

namespace {

KeyCodes None() { return KeyCodes{{0, 0}, 0}; }
KeyCodes One(int code) { return KeyCodes{{code, 0}, 1}; }
KeyCodes Extended(int scan) { return KeyCodes{{KEY_CODE_EXTENDED, scan}, 2}; }

// Scan codes of the PC keyboard for the terminal library's function keys.
int ScanCode(unsigned long key) {
    switch (key) {
        case KEY_UP: return SCAN_UP;
        case KEY_DOWN: return SCAN_DOWN;
        case KEY_LEFT: return 75;
        case KEY_RIGHT: return 77;
        case KEY_HOME: case KEY_A1: return 71;
        case KEY_END: case KEY_C1: return 79;
        case KEY_PPAGE: case KEY_A3: return 73;
        case KEY_NPAGE: case KEY_C3: return 81;
        case KEY_B2: return 76;
        case KEY_IC: return 82;
        case KEY_DC: return 83;
        case KEY_F(11): return 133;
        case KEY_F(12): return 134;
        default: break;
    }
    // F1 to F10 have consecutive scan codes from 59, so F3 gives 61 and F10 gives 68; F11 and F12
    // do not follow on from these and have their own cases above.
    if (key >= static_cast<unsigned long>(KEY_F(1)) && key <= static_cast<unsigned long>(KEY_F(10)))
        return 59 + static_cast<int>(key - KEY_F(1));
    return -1;
}

}  // namespace

KeyCodes DecodeTerminalKey(bool is_function_key, unsigned long key, KeyDecoderState& state) {
    const bool after_cr = state.after_cr;
    state.after_cr = false;
    state.after_extended = false;
    if (is_function_key) {
        if (key == static_cast<unsigned long>(KEY_BACKSPACE)) return One(KEY_CODE_BACKSPACE);
        if (key == static_cast<unsigned long>(KEY_ENTER)) return One(KEY_CODE_ENTER);
        const int scan = ScanCode(key);
        return scan < 0 ? None() : Extended(scan);  // the resize event and the like
    }
    switch (key) {
        case 0: return Extended(3);
        case 8: case 127: return One(KEY_CODE_BACKSPACE);
        case '\r':
            state.after_cr = true;
            return One(KEY_CODE_ENTER);
        // In CR LF LF the first LF belongs to the CR and gives nothing; it also finds the flag
        // already cleared for the second LF, which is an Enter of its own.
        case '\n': return after_cr ? None() : One(KEY_CODE_ENTER);
        default: break;
    }
    const int code = UnicodeToCp866(static_cast<char32_t>(key));
    return code < 0 ? None() : One(code);
}

KeyCodes DecodeInputByte(unsigned char byte, KeyDecoderState& state) {
    const bool after_cr = state.after_cr;
    const bool scan_code = state.after_extended;
    state.after_cr = false;
    state.after_extended = false;
    // This comes before the CR and LF tests: after a 0, a 13 is passed on as a scan code and
    // leaves after_cr false, so an LF behind it still counts as Enter.
    if (scan_code) return One(byte);  // the second half of an extended key
    if (byte == 0) state.after_extended = true;
    state.after_cr = byte == '\r';
    if (byte == '\r') return One(KEY_CODE_ENTER);
    if (byte == '\n') return after_cr ? None() : One(KEY_CODE_ENTER);
    return One(byte);
}
