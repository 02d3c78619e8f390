// The key input of the console when the terminal library does not read the
// keys: standard input read byte by byte, either a terminal (put into a raw
// mode while the program runs: UTF-8 characters and the usual escape
// sequences of the cursor and editing keys are decoded) or a pipe or a file
// (each byte a key). Decoded codes wait in a short queue until ReadKey takes
// them one by one.
#pragma once

#include <termios.h>

#include "console/keys.h"

// Where keys come from:
//   Curses        - the terminal library (both ends are the terminal);
//   TerminalBytes - a terminal read byte by byte (output is not a terminal);
//   Bytes         - standard input that is not a terminal.
enum class KeySource { Curses, TerminalBytes, Bytes };

constexpr int KEY_QUEUE_SIZE = 8;
constexpr int KEY_BUFFER_SIZE = 4096;

struct KeyInput {
    KeySource source;
    bool stdin_mode_changed;
    struct termios stdin_saved;
    KeyDecoderState decoder;
    int pending[KEY_QUEUE_SIZE];  // codes decoded but not yet returned
    int pending_count;
    bool end_of_input;
    unsigned char buffer[KEY_BUFFER_SIZE];
    int buffer_start, buffer_end;
};

// Called wherever the input waits, before and after each read: a
// termination signal seen there ends the program (the console gives the
// terminal back first).
using TerminationCheck = void (*)();

// Sets the source: the terminal library's when both ends are the terminal
// and it draws; a terminal read byte by byte (put into its raw mode) when
// only standard input is one; else the bytes of standard input.
void KeyInputStart(KeyInput& keys, bool in_terminal, bool curses_output);

// Gives standard input back its mode (idempotent).
void KeyInputRestoreMode(KeyInput& keys);

// Queues the codes of one key (beyond the queue's room they are dropped).
void KeyInputPush(KeyInput& keys, const KeyCodes& codes);

// Takes the oldest queued code; false when none waits.
bool KeyInputPop(KeyInput& keys, int& code);

// Reads standard input until one key is queued or its end is reached
// (end_of_input), by the source's own rules (TerminalBytes or Bytes).
void KeyInputReadBytes(KeyInput& keys, TerminationCheck stop);

// Forgets what was read and decoded and that the input had ended.
void KeyInputRestart(KeyInput& keys);
