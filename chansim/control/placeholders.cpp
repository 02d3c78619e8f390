/*
 * Both functions build their line on the console piece by piece; SelectorError then ends the
 * program, while Placeholder returns.
 */
#include "control/placeholders.h"

#include "control/console.h"
#include "control/stops.h"

void Placeholder(const char* name) {
    ConsoleWrite("Procedure ");
    ConsoleWrite(name);
    ConsoleWrite(" отсутствует;");
    ConsoleLineBreak();
}

void SelectorError(const char* message, int64_t value) {
    ConsoleWrite(message);
    ConsoleWriteInt(value);
    ConsoleLineBreak();
    EndProgram(1);
}
