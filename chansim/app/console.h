// The text console of chansim: the commands' screen (the engine below
// writes into screen texts, base/screen_text.h, that the commands put out).
// Texts are given as UTF-8; on a terminal they go out as UTF-8 with ANSI/VT cursor control, otherwise as code page 866
// bytes with no escape sequences, in a fixed form that tests compare byte
// for byte: clearing the screen writes nothing, moving to column c of row 1
// writes a carriage return and c - 1 spaces, a line break is LF.
#pragma once

#include <cstdint>
#include <string>

#include "base/screen_text.h"

// The form the console writes in now (the fixed form or a terminal).
TextForm ConsoleTextForm();
// Bytes already in the console's form (ConsoleTextForm), written as they are.
void ConsoleWriteBytes(const std::string& bytes);

// Writes a screen text on the console in the form the console has now.
void ConsoleWriteText(const ConsoleText& text);

void ConsoleClear();
void ConsoleGoto(int column, int row);
void ConsoleWrite(const char* utf8);
// Text that is already code page 866 bytes (a name read from the
// configuration file): passed through unchanged in the fixed form,
// converted to UTF-8 on a terminal.
void ConsoleWriteCp866(const char* bytes, int length);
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
