#include "console/menu_loop.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "console/console.h"
#include "console/keys.h"
#include "console/progress.h"
#include "console/screen.h"
#include "files/cp866.h"
#include "files/orbit_file.h"
#include "files/records.h"
#include "files/report_tables.h"
#include "files/report_writer.h"
#include "geometry/geometry.h"
#include "geometry/table_terms.h"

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
    char boundary_not_found[32];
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
    Convert("Граница не найдена!", t.boundary_not_found, sizeof t.boundary_not_found);
}

// Everything the program holds for the run.
struct Program {
    ScreenTexts texts;
    OrbitElements orbit;
    AntennaSite site;
    AntennaPair pair;
    RunSettings settings;
    ReportFile report;
    ProgressState progress;
};

enum class Outcome { Complete, Abandoned };

void Write(const char* cp866) { ConsoleWrite(cp866, static_cast<int>(std::strlen(cp866))); }

// A failure of the report file: the terminal back, one line on standard
// error, status 2. What the file holds so far stays there.
[[noreturn]] void ReportFailure(Program& p, const char* what) {
    const int error_number = p.report.error_number;
    if (p.report.fd >= 0) {
        const int fd = p.report.fd;
        p.report.fd = -1;
        ::close(fd);
    }
    ConsoleRestore();
    std::fprintf(stderr, "satvis: %s %s: %s\n", what, p.report.display_name,
                 std::strerror(error_number));
    std::exit(2);
}

void CheckWritten(Program& p, bool ok) {
    if (!ok) ReportFailure(p, "cannot write the report file");
}

// A calculation that cannot go on: a message in the progress window, one
// key (an extended key is taken whole; at the end of input nothing is
// waited for), and the menu again.
void AbandonCalculation(const char* reason, const ScreenTexts& t) {
    ConsoleSetTextColor(7);
    ConsoleSetBackground(1);
    const int inner_left = PROGRESS_WINDOW.left + 1;
    const int inner_width = PROGRESS_WINDOW.width - 1;
    const char* lines[2] = {reason, t.press_key};
    for (int k = 0; k < 2; ++k) {
        char row[64];
        std::memset(row, ' ', static_cast<std::size_t>(inner_width));
        const int length = static_cast<int>(std::strlen(lines[k]));
        const int offset = length < inner_width ? (inner_width - length) / 2 : 0;
        std::memcpy(row + offset, lines[k],
                    static_cast<std::size_t>(length < inner_width ? length : inner_width));
        ConsoleSetPosition(PROGRESS_WINDOW.top + 1 + k, inner_left);
        ConsoleWrite(row, inner_width);
    }
    ConsoleFlush();
    if (ReadKey() == KEY_CODE_EXTENDED) ReadKey();
}

// The zone search's diagnostic stop: the report closed with what it holds,
// the terminal back, the diagnostic on standard output, status 1.
[[noreturn]] void DiagnosticStop(Program& p, const R2cadaDiagnostic& diagnostic) {
    if (!ReportClose(p.report)) ReportFailure(p, "cannot close the report file");
    ConsoleRestore();
    for (const auto& line : diagnostic.lines) ConsolePrintLine(line);
    std::exit(1);
}

// One step of the zone scan: is the satellite visible at t?
bool VisibleAt(const Program& p, const TableTerms& terms, const float& t) {
    TableRow row;
    ComputeTableRow(1, t, p.orbit, p.site, p.pair, terms, row);
    return row.visible;
}

// Menu line 1: scan the zone interval, find each zone with its entry and
// exit. The scan never moves back in time, and steps on past an exit that
// still counts as visible, so that no zone is found twice.
Outcome ZoneTable(Program& p) {
    const RunSettings& s = p.settings;
    int32_t zone_count = 0;
    float t = s.zone_start;
    CheckWritten(p, WriteTableHeader(p.report, 1));
    if (s.zone_start < s.zone_end && !(s.zone_step > 0.0f)) {
        AbandonCalculation(p.texts.scan_step_not_positive, p.texts);
        return Outcome::Abandoned;
    }
    // The terms that do not change with time, once for the whole scan.
    TableTerms terms;
    PrepareTableTerms(p.orbit, p.site, p.pair, s.min_elevation, terms);
    while (t < s.zone_end) {
        const bool visible = VisibleAt(p, terms, t);
        if (!visible) {
            const float next = t + s.zone_step;
            if (next == t) {
                AbandonCalculation(p.texts.scan_step_too_small, p.texts);
                return Outcome::Abandoned;
            }
            t = next;
        } else {
            float entry_time = 0.0f, exit_time = 0.0f;
            R2cadaDiagnostic diagnostic;
            const ZoneSearchStatus status =
                R2CADA(t, s.probe_step, s.zone_tolerance, p.orbit, p.site.latitude,
                       p.site.longitude, s.min_elevation, entry_time, exit_time, diagnostic);
            switch (status) {
                case ZoneSearchStatus::Found: break;
                case ZoneSearchStatus::DiagnosticStop: DiagnosticStop(p, diagnostic);
                case ZoneSearchStatus::ZeroStep:
                    AbandonCalculation(p.texts.probe_step_too_small, p.texts);
                    return Outcome::Abandoned;
                case ZoneSearchStatus::PassLimit:
                    AbandonCalculation(p.texts.boundary_not_found, p.texts);
                    return Outcome::Abandoned;
            }
            const float duration = exit_time - entry_time;
            zone_count = zone_count + 1;
            CheckWritten(p, WriteZoneRow(p.report, zone_count, entry_time, exit_time, duration));
            if (exit_time > t) t = exit_time;
            while (t < s.zone_end && VisibleAt(p, terms, t)) {
                const float next = t + s.zone_step;
                if (next == t) {
                    AbandonCalculation(p.texts.scan_step_too_small, p.texts);
                    return Outcome::Abandoned;
                }
                t = next;
            }
        }
        ShowProgress(t, s.zone_start, s.zone_end, BAR_COLUMN, BAR_ROW, p.progress);
    }
    if (zone_count == 0) CheckWritten(p, WriteNoZoneRow(p.report));
    return Outcome::Complete;
}

}  // namespace

int64_t TableRowCount(const RunSettings& settings) {
    const long double start = settings.table_start;
    const long double end = settings.table_end;
    const long double step = settings.table_step;
    if (step == 0.0L) return 0;
    const long double n = std::trunc((end + step - start) / step);
    if (!std::isfinite(n) || !(n > 0.0L)) return 0;
    if (n >= 9.2e18L) return INT64_MAX;
    return static_cast<int64_t>(n);
}

namespace {

// Menu lines 2 to 6: one row per time of the grid.
Outcome GridTable(Program& p, int line) {
    const RunSettings& s = p.settings;
    float saved_radius = 0.0f;
    if (line == 3 || line == 4) {
        saved_radius = p.site.radius;
        p.site.radius = p.pair.vertical_tilt;  // read as the tilt of the horizon
    }
    CheckWritten(p, WriteTableHeader(p.report, line));
    int64_t n = TableRowCount(s);
    float t = s.table_start;
    // The terms that do not change with time, once for the whole table.
    TableTerms terms;
    PrepareTableTerms(p.orbit, p.site, p.pair, s.min_elevation, terms);
    while (n > 0) {
        TableRow row;
        ComputeTableRow(line, t, p.orbit, p.site, p.pair, terms, row);
        const bool visible = row.visible;
        float values[3] = {row.values[0], row.values[1], row.values[2]};
        const float difference = row.values[0];
        if (line == 3 || line == 4) {
            values[0] = RadToDeg(row.values[0]);
            values[1] = RadToDeg(row.values[1]);
        }
        bool ok;
        if (!visible)
            ok = WriteNotVisibleRow(p.report, t);
        else if (line <= 4)
            ok = WriteValuesRow(p.report, t, values, line == 2 ? 3 : 2);
        else
            ok = WriteDifferenceRow(p.report, line, t, difference);
        if (!ok) {
            if (line == 3 || line == 4) p.site.radius = saved_radius;
            ReportFailure(p, "cannot write the report file");
        }
        ShowProgress(t, s.table_start, s.table_end, BAR_COLUMN, BAR_ROW, p.progress);
        t = t + s.table_step;
        n = n - 1;
    }
    if (line == 3 || line == 4) p.site.radius = saved_radius;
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

int RunSatvis() {
    Program p;
    std::memset(&p, 0, sizeof p);
    p.report.fd = -1;
    FillTexts(p.texts);

    char error[ORBIT_ERROR_SIZE];
    if (!ReadOrbitFile(ORBIT_FILE_NAME, p.orbit, p.site, p.pair, p.settings, error)) {
        std::fprintf(stderr, "satvis: %s\n", error);
        return 2;
    }
    const OrbitCheck check = CheckOrbitElements(p.orbit);
    if (check.fault != OrbitFault::None) {
        std::fprintf(stderr, "satvis: %s, line %d: %s %.9g %s\n", ORBIT_FILE_NAME, check.file_line,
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

        if (!ReportOpen(p.report, file_name)) ReportFailure(p, "cannot create the report file");
        p.progress.started = 0;
        p.progress.filled = 0;
        ShowProgress(0.0f, 0.0f, 1.0f, BAR_COLUMN, BAR_ROW, p.progress);
        const Outcome outcome = choice == 1 ? ZoneTable(p) : GridTable(p, choice);
        if (!ReportClose(p.report)) ReportFailure(p, "cannot close the report file");
        if (outcome == Outcome::Complete) {
            ShowProgress(1.0f, 0.0f, 1.0f, BAR_COLUMN, BAR_ROW, p.progress);
            ConsoleBell();
        }
    }
    ClosingScreen(p.texts);
    ConsoleRestore();
    return 0;
}
