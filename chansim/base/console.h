// The text console of chansim. Texts are given as UTF-8; on a terminal they
// go out as UTF-8 with ANSI/VT cursor control, otherwise as code page 866
// bytes with no escape sequences, in a fixed form that tests compare byte
// for byte: clearing the screen writes nothing, moving to column c of row 1
// writes a carriage return and c - 1 spaces, a line break is LF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes the console writes for a text: UTF-8 with LF line breaks (as
// given, the form of texts kept as values), code page 866 with LF (the
// fixed form), UTF-8 with CR LF (a terminal).
enum class TextForm { kUtf8, kCp866, kTerminal };
// The form the console writes in now (the fixed form or a terminal).
TextForm ConsoleTextForm();
// Bytes already in the console's form (ConsoleTextForm), written as they are.
void ConsoleWriteBytes(const std::string& bytes);

// Console output kept as a value: what a stage writes for the screen (the
// reading line, a bad record's message), written on the console afterwards
// by ConsoleWriteText in the form the console then has.
class ConsoleText {
public:
    bool errors_shown = true;  // the messages of errors are written (the caller's switch)
    void Clear();
    void Goto(int column, int row);
    void Write(const char* utf8);
    void WriteCp866(const char* bytes, int length);
    void WriteInt(int64_t value);
    void LineBreak();
    bool empty() const { return pieces_.empty(); }
    // The bytes the fixed form writes for it.
    std::string FixedBytes() const;

private:
    friend void ConsoleWriteText(const ConsoleText& text);
    enum class Kind : uint8_t { kClear, kGoto, kUtf8, kCp866, kBreak };
    struct Piece {
        Kind kind;
        int column, row;
        std::string bytes;
    };
    std::vector<Piece> pieces_;
};
void ConsoleWriteText(const ConsoleText& text);

void ConsoleClear();
void ConsoleGoto(int column, int row);
void ConsoleWrite(const char* utf8);
// Text that is already code page 866 bytes (a name read from the
// configuration file): passed through unchanged in the fixed form,
// converted to UTF-8 on a terminal.
void ConsoleWriteCp866(const char* bytes, int length);
// The code page 866 bytes of UTF-8 text, as the fixed form writes them
// ('?' for a character the page lacks).
std::string Cp866FromUtf8(const char* utf8);
void ConsoleWriteInt(int64_t value);  // decimal, no leading spaces
void ConsoleLineBreak();
// Writes out what is buffered; safe to call from a signal handler.
void ConsoleFlush();
// errno of the first write to standard output that failed (a full disk,
// /dev/full, a reader that went away with SIGPIPE ignored, a descriptor
// not open for writing), 0 when everything written so far arrived.
int ConsoleWriteError();
// Puts the terminal's input settings back if a key wait changed them.
void ConsoleRestore();
// Sends the console to standard error from now on (its form chosen by
// whether standard error is a terminal), so that standard output carries
// only a machine-readable record.
void ConsoleToStandardError();
// Whether the messages of an error that ends the run (a bad record, the
// parameter-error report, a selector value outside a list, a missing file)
// are shown; a program whose errors are single English lines mutes them.
bool ConsoleShowsErrors();
void ConsoleMuteErrors();
// Waits for one key press without echo. When standard input is not a
// terminal, reads one byte and goes on at end of input.
void ConsoleWaitKey();
