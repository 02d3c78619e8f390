// The console layer of satvis: a colour text screen addressed by row and
// column from 1, written in code page 866, and a keyboard read one code at a
// time without echo.
//
// On a terminal the screen is drawn with the terminal library (ncursesw):
// the 16 colours of the PC text screen (the nearest of 8 where the terminal
// has no more), code page 866 shown as Unicode, control codes shown as the
// PC screen's glyphs. The full screen is always 80 x 25: on a larger
// terminal it stands in the middle with the background pattern round it;
// on a smaller one only a line that gives the sizes is shown (the screen is
// kept and drawn as soon as it fits, and until then no key is taken but
// Esc, which ends the input); after any change of the terminal's size, seen
// while keys are awaited and whenever the screen is brought up to date, it
// is drawn anew whole. When standard output is not a terminal the texts go
// out as plain code page 866 bytes with a line break wherever the writing
// moves to another row, and nothing else. Keys come from the terminal, or as
// the bytes of standard input when that is not a terminal.
//
// The terminal is given back in the state it was found (modes, cursor,
// colours) by ConsoleRestore, which every way out calls; Ctrl-C and the
// termination signals restore it too before the program ends: their
// handler only records them (base/termination.h), and ReadKey, which is
// where the program waits, gives the terminal back and ends the process by
// the signal.
#pragma once

#include <cstdint>

// Prepares the screen and the keyboard. Call once, before any other call.
void ConsoleStart();

// Gives the terminal back (idempotent). Later writes go to standard output
// as the plain form (code page 866 bytes, or UTF-8 on a terminal).
void ConsoleRestore();

// Leaves the full-screen mode for the closing screen: from here on the
// screen operations draw on the terminal's normal screen, so that what is
// drawn stays visible after the program ends. No effect in the plain form.
void ConsoleEndFullScreen();

void ConsoleSetPosition(int row, int column);
void ConsoleSetTextColor(int index);   // 0-15
void ConsoleSetBackground(int index);  // 0-15
// Writes count code page 866 characters at the position with the current
// colours and moves the position on; cells outside the screen are dropped.
void ConsoleWrite(const char* cp866, int count);
void ConsoleShowCursor(bool on);
// Text columns and rows of the screen: 80 x 25 for the full screen and the
// plain form; after ConsoleEndFullScreen the terminal's own size (80 x 25
// when it cannot be asked).
void ConsoleScreenSize(int& columns, int& rows);
// Shows what was drawn (the terminal library draws only on demand).
void ConsoleFlush();

// One key code 0-255, without echo, waiting for it; an extended key gives 0
// and then its scan code. KEY_END_OF_INPUT (-1) when no key will ever come.
int32_t ReadKey();
// Forgets what the keyboard has read and decoded and that its input had
// ended, so that ReadKey starts on standard input afresh (for a fuzz target
// or a test that feeds several key streams through one process).
void ConsoleRestartInput();

// Rings the bell (code 7 on standard output).
void ConsoleBell();

// Standard output at the current position: count code page 866 characters,
// then optionally a line end.
void ConsoleStandardOutput(const char* cp866, int count, bool line_end);

// After ConsoleRestore: one line of code page 866 text and a line end on
// standard output, as UTF-8 when it is a terminal, else the bytes.
void ConsolePrintLine(const char* cp866);
