// The text console: one output buffer written with write(2), so that every
// way out of the program (normal end, error stop, the arithmetic-fault
// handler) can flush it without touching stdio.
//
// Terminal form: UTF-8 text, ANSI/VT cursor control, CR LF line breaks.
// Fixed form (standard output not a terminal): code page 866 bytes, no
// escape sequences, clearing writes nothing, "column c of row 1" is a
// carriage return and c - 1 spaces, a line break is LF.
#include "app/console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kBufferSize = 1 << 16;
char out_buffer[kBufferSize];
int out_length = 0;

// -1: not yet known, 0: fixed form, 1: terminal.
int out_mode = -1;
// Where the console writes: standard output, or standard error when
// standard output carries a machine-readable record.
int out_fd = STDOUT_FILENO;
bool errors_muted = false;  // ConsoleMuteErrors

void FlushAtExit() { ConsoleFlush(); }

bool Terminal() {
    if (out_mode < 0) {
        out_mode = isatty(out_fd) ? 1 : 0;
        // A stage that ends the program through exit() loses nothing either.
        std::atexit(FlushAtExit);
    }
    return out_mode == 1;
}

// errno of the first write that failed, 0 while every write succeeded.
int write_error = 0;

void WriteAll(const char* p, int n) {
    while (n > 0) {
        const ssize_t w = write(out_fd, p, static_cast<size_t>(n));
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Standard output left non-blocking by whoever started us:
                // wait until the reader takes more.
                struct pollfd ready = {out_fd, POLLOUT, 0};
                if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            // Nowhere left to write to: the rest is dropped, and the end of
            // the program reports the loss.
            if (write_error == 0) write_error = errno;
            return;
        }
        p += w;
        n -= static_cast<int>(w);
    }
}

void Put(const char* p, int n) {
    if (n >= kBufferSize) {
        ConsoleFlush();
        WriteAll(p, n);
        return;
    }
    if (out_length + n > kBufferSize) ConsoleFlush();
    std::memcpy(out_buffer + out_length, p, static_cast<size_t>(n));
    out_length += n;
}

void PutByte(char c) {
    if (out_length == kBufferSize) ConsoleFlush();
    out_buffer[out_length++] = c;
}

// Unicode code point of a code page 866 byte (the Cyrillic letters and the
// upper signs; the box-drawing range maps to its Unicode block).
unsigned Cp866CodePoint(unsigned char b) {
    static const unsigned short kBox[48] = {
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
        0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
        0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
    static const unsigned short kTop[16] = {0x401, 0x451, 0x404, 0x454, 0x407, 0x457, 0x40E, 0x45E,
                                            0xB0,  0x2219, 0xB7, 0x221A, 0x2116, 0xA4, 0x25A0, 0xA0};
    if (b < 0x80) return b;
    if (b < 0xB0) return 0x410 + (b - 0x80);
    if (b < 0xE0) return kBox[b - 0xB0];
    if (b < 0xF0) return 0x440 + (b - 0xE0);
    return kTop[b - 0xF0];
}

void PutUtf8CodePoint(unsigned cp) {
    if (cp < 0x80) {
        PutByte(static_cast<char>(cp));
    } else if (cp < 0x800) {
        PutByte(static_cast<char>(0xC0 | (cp >> 6)));
        PutByte(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        PutByte(static_cast<char>(0xE0 | (cp >> 12)));
        PutByte(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        PutByte(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void PutCp866FromUtf8(const char* s) {
    const std::string bytes = Cp866FromUtf8(s);
    Put(bytes.data(), static_cast<int>(bytes.size()));
}

void PutDecimal(int64_t value) {
    char digits[24];
    int n = 0;
    uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    if (value < 0) PutByte('-');
    while (n > 0) PutByte(digits[--n]);
}

// Terminal input settings while a key is awaited; restored on every way out.
struct termios saved_input;
volatile sig_atomic_t input_raw = 0;

void RestoreInput() {
    if (input_raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_input);
        input_raw = 0;
    }
}

// A termination signal while waiting: put the terminal back, then die of
// the signal as usual.
void OnTerminate(int sig) {
    RestoreInput();
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

TextForm ConsoleTextForm() { return Terminal() ? TextForm::kTerminal : TextForm::kCp866; }

void ConsoleWriteBytes(const std::string& bytes) {
    Put(bytes.data(), static_cast<int>(bytes.size()));
}

void ConsoleClear() {
    if (Terminal()) Put("\x1b[2J\x1b[H", 7);
}

void ConsoleGoto(int column, int row) {
    if (Terminal()) {
        PutByte('\x1b');
        PutByte('[');
        PutDecimal(row);
        PutByte(';');
        PutDecimal(column);
        PutByte('H');
        return;
    }
    PutByte('\r');
    for (int i = 1; i < column; ++i) PutByte(' ');
}

void ConsoleWrite(const char* utf8) {
    if (Terminal())
        Put(utf8, static_cast<int>(std::strlen(utf8)));
    else
        PutCp866FromUtf8(utf8);
}

void ConsoleWriteCp866(const char* bytes, int length) {
    if (Terminal()) {
        for (int i = 0; i < length; ++i)
            PutUtf8CodePoint(Cp866CodePoint(static_cast<unsigned char>(bytes[i])));
    } else {
        Put(bytes, length);
    }
}

void ConsoleWriteInt(int64_t value) { PutDecimal(value); }

void ConsoleLineBreak() {
    if (Terminal()) PutByte('\r');
    PutByte('\n');
}

void ConsoleFlush() {
    const int n = out_length;
    out_length = 0;
    if (n > 0) WriteAll(out_buffer, n);
}

void ConsoleRestore() { RestoreInput(); }

void ConsoleToStandardError() {
    ConsoleFlush();
    out_fd = STDERR_FILENO;
    out_mode = -1;
}

bool ConsoleShowsErrors() { return !errors_muted; }

void ConsoleMuteErrors() { errors_muted = true; }

int ConsoleWriteError() { return write_error; }

void ConsoleWaitKey() {
    ConsoleFlush();
    unsigned char c;
    if (!isatty(STDIN_FILENO)) {
        while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
        }
        return;
    }
    struct termios raw;
    if (tcgetattr(STDIN_FILENO, &saved_input) != 0) {
        (void)!read(STDIN_FILENO, &c, 1);
        return;
    }
    raw = saved_input;
    // No line editing, no echo, and Ctrl-C is a key like any other.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction on_term {}, old_term {}, old_hup {}, old_quit {};
    on_term.sa_handler = OnTerminate;
    sigemptyset(&on_term.sa_mask);
    sigaction(SIGTERM, &on_term, &old_term);
    sigaction(SIGHUP, &on_term, &old_hup);
    sigaction(SIGQUIT, &on_term, &old_quit);
    input_raw = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
    }
    RestoreInput();
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
}

void ConsoleWriteText(const ConsoleText& text) {
    for (const ConsoleText::Piece& p : text.pieces()) {
        switch (p.kind) {
            case ConsoleText::Kind::kClear: ConsoleClear(); break;
            case ConsoleText::Kind::kGoto: ConsoleGoto(p.column, p.row); break;
            case ConsoleText::Kind::kUtf8: ConsoleWrite(p.bytes.c_str()); break;
            case ConsoleText::Kind::kCp866:
                ConsoleWriteCp866(p.bytes.data(), static_cast<int>(p.bytes.size()));
                break;
            case ConsoleText::Kind::kBreak: ConsoleLineBreak(); break;
        }
    }
}
