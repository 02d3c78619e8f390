// Reserved model variants and selector errors.
#pragma once

#include <cstdint>

// A reserved model variant: writes "Procedure <name> отсутствует;" and a
// line break; the run goes on. Draws nothing and changes no state.
void Placeholder(const char* name);

// A selector value outside a model's list: writes the message (UTF-8 text,
// for example " Неверно задан тип радиоканала V[7]= "), the value in
// decimal and a line break, then ends the program with status 1.
[[noreturn]] void SelectorError(const char* message, int64_t value);
