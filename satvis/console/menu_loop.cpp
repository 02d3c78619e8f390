#include "console/menu_loop.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "console/console.h"
#include "console/keys.h"
#include "console/progress.h"
#include "console/screen.h"
#include "console/table_run.h"
#include "base/cp866.h"
#include "base/orbit_file.h"
#include "base/output_file.h"
#include "base/records.h"
#include "files/report_tables.h"
#include "files/report_writer.h"
#include "base/termination.h"
#include "kepler/geometry.h"

namespace {

constexpr int MENU_LINES = 7;
constexpr int MENU_WIDTH = 43;
constexpr int MENU_COLUMN = 17;
constexpr int MENU_FIRST_ROW = 7;
constexpr int EXIT_LINE = 7;

constexpr WindowRect MENU_WINDOW = {15, 6, 46, 8};
constexpr WindowRect NAME_WINDOW = {20, 18, 37, 2};
constexpr WindowRect PROGRESS_WINDOW = {26, 19, 23, 3};
constexpr int BAR_COLUMN = 28;
constexpr int BAR_ROW = 21;

// The texts of the screen, in code page 866. Menu line 1 spells its first
// word with a Latin "c" as the third letter; the other lines are all
// Cyrillic. Every menu line is blank-padded to 43 characters.
struct ScreenTexts {
    char menu[MENU_LINES][MENU_WIDTH + 1];
    char prompt[32];
    char notice[64];
    char press_key[32];
    char scan_step_not_positive[32];
    char scan_step_too_small[32];
    char probe_step_too_small[32];
    char probe_step_too_large[32];
    char zone_out_of_order[32];
    char boundary_not_found[32];
    char not_finite[32];
};

void Convert(const char* utf8, char* out, std::size_t size) {
    if (Utf8ToCp866(utf8, out, size) < 0) std::abort();  // a fault in the texts below
}

void FillTexts(ScreenTexts& t) {
    const char* menu[MENU_LINES] = {
        " Раcсчет зон видимости",
        " Рассчет расстояния и радиальной скорости",
        " Рассчет азимута и угла места",
        " Рассчет угловых скоростей",
        " Рассчет разности расстояний",
        " Рассчет разности радиальных скоростей",
        " Выход",
    };
    for (int k = 0; k < MENU_LINES; ++k) {
        Convert(menu[k], t.menu[k], sizeof t.menu[k]);
        for (std::size_t j = std::strlen(t.menu[k]); j < MENU_WIDTH; ++j) t.menu[k][j] = ' ';
        t.menu[k][MENU_WIDTH] = '\0';
    }
    Convert("Имя выходного файла:", t.prompt, sizeof t.prompt);
    Convert("Работа программы завершена.", t.notice, sizeof t.notice);
    // Reports of a zone search that cannot go on, at most 22 characters.
    Convert("Нажмите любую клавишу", t.press_key, sizeof t.press_key);
    Convert("Шаг поиска зон <= 0!", t.scan_step_not_positive, sizeof t.scan_step_not_positive);
    Convert("Шаг поиска зон мал!", t.scan_step_too_small, sizeof t.scan_step_too_small);
    Convert("Шаг пробы слишком мал", t.probe_step_too_small, sizeof t.probe_step_too_small);
    // Refusals that keep the zone table from listing wrong zones.
    Convert("Шаг пробы слишком велик!", t.probe_step_too_large, sizeof t.probe_step_too_large);
    Convert("Неверные границы зоны!", t.zone_out_of_order, sizeof t.zone_out_of_order);
    Convert("Граница не найдена!", t.boundary_not_found, sizeof t.boundary_not_found);
    // A row whose value is not a number (a degenerate geometry) is not written.
    Convert("Результат не число!", t.not_finite, sizeof t.not_finite);
}

// Everything the program holds for the run.
struct Program {
    ScreenTexts texts;
    OrbitRecords input;  // of the orbit file
    ReportFile report;
    ProgressState progress;
};

enum class Outcome { Complete, Abandoned };

void Write(const char* cp866) { ConsoleWrite(cp866, static_cast<int>(std::strlen(cp866))); }

// A failure of the report file: the terminal back, one line on standard
// error, status 2. What the file holds so far (whole lines) is kept under
// its name.
[[noreturn]] void ReportFailure(Program& p, OutputFile& out, const char* what,
                                const std::string& reason) {
    p.report.fd = -1;
    if (TerminationSignal() != 0) {
        // A write cut short by a termination signal: the end by the signal.
        OutputDiscard(out);
        ConsoleRestore();
        EndByTermination();
    }
    if (out.fd >= 0) (void)OutputCommit(out);
    ConsoleRestore();
    std::fprintf(stderr, "satvis: %s %s: %s\n", what, p.report.display_name, reason.c_str());
    std::exit(2);
}

[[noreturn]] void ReportWriteFailure(Program& p, OutputFile& out) {
    ReportFailure(p, out, "cannot write the report file", std::strerror(p.report.error_number));
}

// A calculation that cannot go on: a message in the progress window, one
// key (an extended key is taken whole; at the end of input nothing is
// waited for), and the menu again.
void AbandonCalculation(const char* reason, const ScreenTexts& t) {
    const char* lines[2] = {reason, t.press_key};
    // A message wider than the window gets a window widened to hold it.
    WindowRect window = PROGRESS_WINDOW;
    const int widest = static_cast<int>(std::strlen(reason));
    if (widest > window.width - 1) {
        const int more = (widest - (window.width - 1) + 1) / 2;
        window.left = static_cast<int16_t>(window.left - more);
        window.width = static_cast<int16_t>(window.width + 2 * more);
        DrawWindow(window);
    }
    ConsoleSetTextColor(7);
    ConsoleSetBackground(1);
    const int inner_left = window.left + 1;
    const int inner_width = window.width - 1;
    for (int k = 0; k < 2; ++k) {
        char row[64];
        std::memset(row, ' ', static_cast<std::size_t>(inner_width));
        const int length = static_cast<int>(std::strlen(lines[k]));
        const int offset = length < inner_width ? (inner_width - length) / 2 : 0;
        std::memcpy(row + offset, lines[k],
                    static_cast<std::size_t>(length < inner_width ? length : inner_width));
        ConsoleSetPosition(window.top + 1 + k, inner_left);
        ConsoleWrite(row, inner_width);
    }
    ConsoleFlush();
    if (ReadKey() == KEY_CODE_EXTENDED) ReadKey();
}

// The zone search's diagnostic stop: the report closed with what it holds,
// the terminal back, the diagnostic on standard output, status 1.
[[noreturn]] void DiagnosticStop(Program& p, OutputFile& out, const R2cadaDiagnostic& diagnostic) {
    p.report.fd = -1;
    if (!OutputCommit(out))
        ReportFailure(p, out, "cannot close the report file", OutputFailureReason(out));
    ConsoleRestore();
    for (const auto& line : diagnostic.lines) ConsolePrintLine(line);
    std::exit(1);
}

// The menu's calculation of table `line` into the open report, with the
// bar in the progress window; the walk failures of the zone search end it
// with their message, the diagnostic stop and write failures end the
// program.
Outcome Calculate(Program& p, OutputFile& out, int line) {
    const TableInputs inputs = {&p.input.orbit, &p.input.site, &p.input.pair, &p.input.settings};
    TableSink sink = {DataFormat::Report, &p.report, nullptr, 0.0f};
    TableProgress progress = {ProgressKind::Screen, BAR_COLUMN, BAR_ROW, p.progress, -1, ""};
    R2cadaDiagnostic diagnostic;
    const TableOutcome outcome = RunTable(inputs, line, sink, progress, diagnostic);
    p.progress = progress.state;
    // A calculation that cannot go on ends with its message and a key wait.
    const char* reason = nullptr;
    switch (outcome) {
        case TableOutcome::Complete: return Outcome::Complete;
        case TableOutcome::ScanStepNotPositive: reason = p.texts.scan_step_not_positive; break;
        case TableOutcome::ScanStepTooSmall: reason = p.texts.scan_step_too_small; break;
        case TableOutcome::ProbeStepTooSmall: reason = p.texts.probe_step_too_small; break;
        case TableOutcome::BoundaryNotFound: reason = p.texts.boundary_not_found; break;
        case TableOutcome::ProbeStepTooLarge: reason = p.texts.probe_step_too_large; break;
        case TableOutcome::ZoneOutOfOrder: reason = p.texts.zone_out_of_order; break;
        case TableOutcome::NotFinite: reason = p.texts.not_finite; break;
        case TableOutcome::DiagnosticStop: DiagnosticStop(p, out, diagnostic);
        case TableOutcome::WriteFailed: ReportWriteFailure(p, out);
        case TableOutcome::Terminated:
            // The handler removed the temporary report already.
            p.report.fd = -1;
            OutputDiscard(out);
            ConsoleRestore();
            EndByTermination();
    }
    if (reason != nullptr) {
        AbandonCalculation(reason, p.texts);
        return Outcome::Abandoned;
    }
    return Outcome::Complete;
}

void ClosingScreen(const ScreenTexts& t) {
    ConsoleEndFullScreen();
    ConsoleSetBackground(0);
    ConsoleSetTextColor(7);
    int columns = 0, rows = 0;
    ConsoleScreenSize(columns, rows);
    char blanks[512];
    std::memset(blanks, ' ', sizeof blanks);
    for (int r = 1; r <= rows; ++r) {
        ConsoleSetPosition(r, 1);
        ConsoleWrite(blanks, columns < 512 ? columns : 512);
    }
    ConsoleStandardOutput("", 0, true);
    const char stripe[6] = {'\xDF', '\xDF', '\xDF', '\xDF', '\xDF', '\xDF'};  // upper half block
    ConsoleSetBackground(1);
    ConsoleSetTextColor(7);
    ConsoleSetPosition(20, 1);
    ConsoleWrite(stripe, 6);
    ConsoleSetBackground(0);
    ConsoleSetTextColor(4);
    ConsoleSetPosition(21, 1);
    ConsoleWrite(stripe, 6);
    ConsoleSetTextColor(7);
    ConsoleStandardOutput("", 0, true);
    ConsoleStandardOutput(t.notice, static_cast<int>(std::strlen(t.notice)), true);
    ConsoleShowCursor(true);
}

}  // namespace

int RunSatvis(const char* orbit_file) {
    Program p;
    std::memset(&p, 0, sizeof p);
    p.report.fd = -1;
    FillTexts(p.texts);

    char error[ORBIT_ERROR_SIZE];
    if (!ReadOrbitFile(orbit_file, p.input, error)) {
        std::fprintf(stderr, "satvis: %s\n", error);
        return 2;
    }
    OrbitCheck check = CheckOrbitElements(p.input.orbit);
    if (check.fault == OrbitFault::None) check = CheckAntennaPair(p.input.pair);
    if (check.fault != OrbitFault::None) {
        std::fprintf(stderr, "satvis: %s, line %d: %s %.9g %s\n", orbit_file, check.file_line,
                     check.field, static_cast<double>(check.value), check.reason);
        return 2;
    }

    ConsoleStart();
    const char* lines[MENU_LINES];
    int columns[MENU_LINES], rows[MENU_LINES];
    for (int k = 0; k < MENU_LINES; ++k) {
        lines[k] = p.texts.menu[k];
        columns[k] = MENU_COLUMN;
        rows[k] = MENU_FIRST_ROW + k;
    }
    for (;;) {
        DrawBackground();
        WindowRect menu = MENU_WINDOW;
        DrawWindow(menu);
        const int32_t choice = MenuSelect(MENU_LINES, lines, MENU_WIDTH, columns, rows);
        if (choice == 0 || choice == EXIT_LINE) break;

        WindowRect name_window = NAME_WINDOW;
        DrawWindow(name_window);
        ConsoleSetTextColor(7);
        ConsoleSetBackground(1);
        ConsoleSetPosition(19, 22);
        Write(p.texts.prompt);
        char file_name[FILE_NAME_SIZE];
        if (!ReadFileName(file_name)) break;  // the input ended: leave as through the exit line
        ClearWindow(name_window);
        WindowRect progress_window = PROGRESS_WINDOW;
        DrawWindow(progress_window);

        // Written under a temporary name and renamed when the table is done
        // (a device or a pipe is written in place); never over the orbit file.
        ReportName(p.report, file_name);
        OutputFile out;
        if (!OutputOpen(out, p.report.display_name, {orbit_file}))
            ReportFailure(p, out, "cannot create the report file", OutputFailureReason(out));
        p.report.fd = out.fd;
        p.progress.started = 0;
        p.progress.filled = 0;
        ShowProgress(0.0f, 0.0f, 1.0f, {BAR_COLUMN, BAR_ROW}, p.progress);
        const Outcome outcome = Calculate(p, out, choice);
        p.report.fd = -1;
        if (!OutputCommit(out))
            ReportFailure(p, out, "cannot close the report file", OutputFailureReason(out));
        if (outcome == Outcome::Complete) {
            ShowProgress(1.0f, 0.0f, 1.0f, {BAR_COLUMN, BAR_ROW}, p.progress);
            ConsoleBell();
        }
    }
    ClosingScreen(p.texts);
    ConsoleRestore();
    return 0;
}
