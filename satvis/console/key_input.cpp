/*
 * Turns the bytes of standard input into key codes and holds them in a short queue.
 * KeyInputReadBytes draws bytes from a block buffer, passes them to a decoder of keys.cpp and
 * queues the result for KeyInputPop. KeyInputStart has to come first, since the source it sets
 * decides how the bytes are read. One decoder state lasts across calls, so a CR LF split between
 * two of them still gives one Enter.
 */
#include "console/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Next byte of standard input, or -1 at its end (or when it fails).
int NextInputByte(KeyInput& c, TerminationCheck stop) {
    if (c.buffer_start < c.buffer_end) return c.buffer[c.buffer_start++];
    if (c.end_of_input) return -1;
    for (;;) {
        stop();
        const ssize_t n = ::read(STDIN_FILENO, c.buffer, sizeof c.buffer);
        if (n > 0) {
            c.buffer_start = 1;
            c.buffer_end = static_cast<int>(n);
            return c.buffer[0];
        }
        if (n < 0 && errno == EINTR) continue;  // a termination signal ends it above
        c.end_of_input = true;
        return -1;
    }
}

// A byte that follows within a short time (the rest of an escape sequence
// or of a UTF-8 character typed on a terminal), else -1.
int FollowingByte(KeyInput& c, TerminationCheck stop) {
    if (c.buffer_start < c.buffer_end) return c.buffer[c.buffer_start++];
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    // After a lone Esc nothing follows; without the 50 ms limit that key would not be delivered
    // until another one was typed.
    if (poll(&p, 1, 50) <= 0) return -1;
    return NextInputByte(c, stop);
}

// One key from a terminal read byte by byte: UTF-8 characters, the usual
// escape sequences of the cursor and editing keys, Backspace's 127.
void ReadTerminalBytes(KeyInput& c, TerminationCheck stop) {
    const int b = NextInputByte(c, stop);
    if (b < 0) return;
    if (b == 0x1B) {
        const int second = FollowingByte(c, stop);
        if (second == '[' || second == 'O') {
            int third = FollowingByte(c, stop);
            int scan = -1;
            switch (third) {
                case 'A': scan = SCAN_UP; break;
                case 'B': scan = SCAN_DOWN; break;
                case 'C': scan = 77; break;
                case 'D': scan = 75; break;
                case 'H': scan = 71; break;
                case 'F': scan = 79; break;
                default: break;
            }
            // ESC [ 3 ~ is Delete: the digit 3 picks editing[3], scan code 83.
            if (scan < 0 && third >= '1' && third <= '6' && FollowingByte(c, stop) == '~') {
                const int editing[7] = {-1, 71, 82, 83, 79, 73, 81};
                scan = editing[third - '0'];
            }
            if (scan >= 0) KeyInputPush(c, KeyCodes{{KEY_CODE_EXTENDED, scan}, 2});
            return;  // an unknown sequence is dropped
        }
        KeyInputPush(c, KeyCodes{{0x1B, 0}, 1});
        if (second >= 0)
            KeyInputPush(c,
                         DecodeTerminalKey(false, static_cast<unsigned long>(second), c.decoder));
        return;
    }
    unsigned long u = static_cast<unsigned long>(b);
    int more = 0;
    // The lead byte tells how many bytes follow: D0 96 gives 0x10 and one more byte, and (0x10 <<
    // 6) | 0x16 is U+0416.
    if ((b & 0xE0) == 0xC0) u = b & 0x1F, more = 1;
    else if ((b & 0xF0) == 0xE0) u = b & 0x0F, more = 2;
    else if ((b & 0xF8) == 0xF0) u = b & 0x07, more = 3;
    else if (b >= 0x80) return;  // not the start of a character
    for (int k = 0; k < more; ++k) {
        const int next = FollowingByte(c, stop);
        if (next < 0 || (next & 0xC0) != 0x80) return;
        u = (u << 6) | static_cast<unsigned long>(next & 0x3F);
    }
    KeyInputPush(c, DecodeTerminalKey(false, u, c.decoder));
}

}  // namespace

void KeyInputStart(KeyInput& c, bool in_terminal, bool curses_output) {
    if (in_terminal && curses_output) {
        c.source = KeySource::Curses;
    } else if (in_terminal) {
        c.source = KeySource::TerminalBytes;
        if (tcgetattr(STDIN_FILENO, &c.stdin_saved) == 0) {
            struct termios raw = c.stdin_saved;
            raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
            raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
            // With these two values read blocks until a byte is there, so a return of 0 means the
            // end of the input and not a timeout.
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            // True only when the mode was really changed, so KeyInputRestoreMode does not write
            // back a mode that was never saved.
            c.stdin_mode_changed = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        }
    } else {
        c.source = KeySource::Bytes;
    }
}

void KeyInputRestoreMode(KeyInput& c) {
    if (c.stdin_mode_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &c.stdin_saved);
        c.stdin_mode_changed = false;
    }
}

void KeyInputPush(KeyInput& c, const KeyCodes& k) {
    for (int j = 0; j < k.count && c.pending_count < KEY_QUEUE_SIZE; ++j)
        c.pending[c.pending_count++] = k.code[j];
}

bool KeyInputPop(KeyInput& c, int& code) {
    if (c.pending_count == 0) return false;
    code = c.pending[0];
    --c.pending_count;
    // The oldest code is at index 0 and the rest move down one place; the ranges overlap, hence
    // memmove.
    std::memmove(c.pending, c.pending + 1, sizeof(int) * static_cast<std::size_t>(c.pending_count));
    return true;
}

// A call can return with nothing queued and the input not ended, as for the LF of a CR LF or an
// unknown escape sequence, so the caller has to look at the queue and call again.
void KeyInputReadBytes(KeyInput& c, TerminationCheck stop) {
    if (c.source == KeySource::TerminalBytes) {
        ReadTerminalBytes(c, stop);
        return;
    }
    const int b = NextInputByte(c, stop);
    if (b >= 0) KeyInputPush(c, DecodeInputByte(static_cast<unsigned char>(b), c.decoder));
}

// The source and the saved terminal mode stay, so the mode can still be given back afterwards.
void KeyInputRestart(KeyInput& c) {
    c.end_of_input = false;
    c.buffer_start = 0;
    c.buffer_end = 0;
    c.pending_count = 0;
    c.decoder = KeyDecoderState{};
}
