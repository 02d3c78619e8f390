/*
 * Builds RunStop values, throws them wrapped in EngineStop, and words them for the stop line.
 * Run-time stops test the floating-point flags first, so a pending arithmetic fault replaces the
 * stop asked for; errors of status 1 skip that test. Throwing leaves the flags up, so they must be
 * cleared before later work is tested.
 */
#include "base/stops.h"

#include <cfenv>

int ArithmeticFault() {
    const int raised = fetestexcept(FE_DIVBYZERO | FE_INVALID);
    if (raised & FE_DIVBYZERO) return kDivisionByZero;
    if (raised & FE_INVALID) return kInvalidOperation;
    return 0;
}

void ClearArithmeticFaults() { feclearexcept(FE_DIVBYZERO | FE_INVALID); }

// Needs a flag up: with none, the stop would carry status 0, which RunStop reads as having gone
// through.
void RaiseArithmeticFault() {
    const int fault = ArithmeticFault();
    RunStop stop;
    stop.status = fault;
    stop.cause = PlainStopReason(fault);
    throw EngineStop{stop};
}

void RaiseStop(int status, const char* detail) {
    // May throw in place of the requested stop: asking for 205 after a division by zero yields
    // 200, and the detail is dropped.
    StopOnArithmeticFault();
    RunStop stop;
    stop.status = status;
    stop.cause = PlainStopReason(status);
    if (detail != nullptr) stop.detail = detail;
    throw EngineStop{stop};
}

void RaiseStopWithCause(int status, const std::string& cause) {
    StopOnArithmeticFault();
    RunStop stop;
    stop.status = status;
    stop.cause = cause;
    throw EngineStop{stop};
}

void RaiseError(const char* message, bool wait_for_key, int64_t line) {
    RaiseErrorWithReason(message, std::string(), wait_for_key, line);
}

void RaiseErrorWithReason(const char* message, const std::string& reason, bool wait_for_key,
                          int64_t line, bool set_record) {
    // The cause stays empty here, because the message carries the wording for status 1.
    RunStop stop;
    stop.status = 1;
    stop.message = message;
    stop.wait_for_key = wait_for_key;
    stop.line = line;
    stop.reason = reason;
    stop.set_record = set_record;
    throw EngineStop{stop};
}

const char* PlainStopReason(int status) {
    switch (status) {
        case kReadPastEnd: return "read past end of file";
        case kReportNotWritten: return "cannot write the report";
        case kFileNotOpen: return "file not open";
        case kDivisionByZero: return "division by zero";
        case kFloatOverflow: return "floating-point overflow";
        case kInvalidOperation: return "invalid floating-point operation";
        default: return "run-time error";
    }
}

std::string StopLine(const RunStop& stop) {
    std::string line = "chansim: ";
    // Status 103 with no cause and the detail "No such file or directory" gives "chansim: file not
    // open: No such file or directory (status 103)".
    line.append(stop.cause.empty() ? PlainStopReason(stop.status) : stop.cause.c_str());
    if (!stop.detail.empty()) line.append(": ").append(stop.detail);
    line.append(" (status ").append(std::to_string(stop.status)).append(")\n");
    return line;
}
