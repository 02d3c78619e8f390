#include "app/program_exit.h"

#include <cstring>
#include <string>
#include <unistd.h>

#include "base/console.h"

namespace {

void WriteError(const std::string& line) {
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

void EndProgram(int status) {
    ConsoleFlush();
    // A run that would end as a success but whose output did not arrive
    // (the report among it) is not one.
    if (status == 0 && ConsoleWriteError() != 0) {
        RunStop stop;
        stop.status = kReportNotWritten;
        stop.cause = PlainStopReason(kReportNotWritten);
        stop.detail = std::strerror(ConsoleWriteError());
        EndWithStop(stop);
    }
    ConsoleRestore();
    _exit(status);
}

void EndWithStop(const RunStop& stop) {
    if (stop.status == 1) {
        if (stop.wait_for_key) ConsoleWaitKey();
        EndProgram(1);
    }
    ConsoleFlush();
    ConsoleRestore();
    WriteError(stop.status >= 100 ? StopLine(stop) : "chansim: " + stop.cause + "\n");
    _exit(stop.status);
}
