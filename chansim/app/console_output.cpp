/*
 * Splits the engine's text at '\n' and writes each break through the console, so it becomes CR LF
 * on a terminal and LF otherwise.
 */
#include "app/console_output.h"

#include "app/console.h"
#include "engine/report.h"

void ConsoleWriteModelText(const std::string& text) {
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        const std::string piece = text.substr(from, end == std::string::npos ? end : end - from);
        if (!piece.empty()) ConsoleWrite(piece.c_str());
        // "a\n\nb" gives two breaks; none is added after b.
        if (end == std::string::npos) break;
        ConsoleLineBreak();
        from = end + 1;
    }
}

void WriteReportLines(const ParameterStore& P) { ConsoleWriteModelText(ReportLinesText(P)); }

void WriteReport(const ParameterStore& P) {
    ConsoleLineBreak();
    WriteReportLines(P);
}
