#include "app/program_exit.h"

#include <cstring>
#include <string>
#include <unistd.h>

#include "app/console.h"

namespace {

void WriteError(const std::string& line) {
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

bool one_line_errors = false;
std::string error_file;  // the configuration the one-line errors name

// "chansim: FILE line N: REASON (status 1)": the file and line of the
// record when the error has one, "--set" for a --set record.
std::string OneLineError(const RunStop& stop) {
    std::string where = stop.set_record ? std::string("--set") : error_file;
    if (!stop.set_record && stop.line > 0) where += " line " + std::to_string(stop.line);
    std::string reason = stop.reason;
    if (reason.empty()) {
        // A message with no English words: its own text, trimmed.
        reason = stop.message;
        while (!reason.empty() && (reason.back() == ' ' || reason.back() == '=')) reason.pop_back();
        while (!reason.empty() && reason.front() == ' ') reason.erase(0, 1);
    }
    return "chansim: " + where + ": " + reason + " (status 1)\n";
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
    if (stop.status == 1 && one_line_errors) {
        ConsoleRestore();
        WriteError(OneLineError(stop));
        _exit(1);
    }
    if (stop.status == 1) {
        if (stop.wait_for_key) ConsoleWaitKey();
        EndProgram(1);
    }
    ConsoleFlush();
    ConsoleRestore();
    WriteError(stop.status >= 100 ? StopLine(stop) : "chansim: " + stop.cause + "\n");
    _exit(stop.status);
}

void UseOneLineErrors(const std::string& config_path) {
    one_line_errors = true;
    error_file = config_path;
    ConsoleMuteErrors();
}
