/*
 * Supplies the fixed Russian texts of the six report tables and writes their header lines and
 * rows. The texts are kept in the source as UTF-8 and converted to code page 866 once, on first
 * use, after which all functions share the same buffers. Each row function builds a short array of
 * items and hands it to ReportWriteLine, which does the column layout and the writing. The caller
 * opens the report first and writes a table's header before its rows; a false result means that a
 * line was not written.
 */
#include "files/report_tables.h"

#include <cstdlib>

#include "base/cp866.h"

namespace {

// The texts as they stand in the report. A few Latin letters stand inside
// the Russian words and must stay so: the "m" of "переm." in the angular
// rate header and the "c" of "отноc." in the range-rate difference header.
struct Texts {
    // Sizes are in code page 866 bytes, one for each character, plus the terminating zero that
    // TextItem needs to find the length.
    char zone_title[64];
    char zone_columns[96];
    char headers[7][96];  // [2]..[6]
    char no_zone[32];
    char not_visible[32];
    char blanks14[15];
    char blanks15[16];
};

// A negative result ends the program at the first use of any text, so a wrong character or too
// small a buffer cannot go unnoticed into a report.
void Convert(const char* utf8, char* out, std::size_t size) {
    if (Utf8ToCp866(utf8, out, size) < 0) std::abort();  // a fault in the texts below
}

const Texts& TheTexts() {
    // A local static is initialised once, even with several threads, and lives until the program
    // ends. Items keep only a pointer to their text, so these buffers must neither move nor go
    // away.
    static Texts texts = [] {
        // Zeroed first, so the unused headers[0] and headers[1] are empty strings.
        Texts t{};
        Convert("       Параметры зон видимости:  ", t.zone_title, sizeof t.zone_title);
        Convert("Зона.  Время входа, сек. Время выхода, сек. Время видимости, сек.", t.zone_columns, sizeof t.zone_columns);
        Convert("Текущее время,сек. Эксц. аномалия. Расстояние,км. Рад. скорость, км/с.", t.headers[2], sizeof t.headers[2]);
        Convert("Текущее время, сек. Азимут, град.   Угол места, град.", t.headers[3], sizeof t.headers[3]);
        Convert("Тек.время,сек.Скор.перемещ. по азимуту,град/с.Скор.переm. по углу места,град/с.", t.headers[4], sizeof t.headers[4]);
        Convert("Текущее время, сек. Разность расстояний относительно второй антенны, км.", t.headers[5], sizeof t.headers[5]);
        Convert("Текущее время, сек.  Разность радиальных скоростей отноc. второй антенны,км/с.", t.headers[6], sizeof t.headers[6]);
        Convert("Зон видимости нет!", t.no_zone, sizeof t.no_zone);
        Convert("     Нет видимости!  ", t.not_visible, sizeof t.not_visible);
        Convert("              ", t.blanks14, sizeof t.blanks14);
        Convert("               ", t.blanks15, sizeof t.blanks15);
        return t;
    }();
    return texts;
}

}  // namespace

// Table 1 gives "" for any line past its two texts, which stands for its empty third line. A table
// outside 1 to 6, or a further line of tables 2 to 6, gives nullptr.
const char* ReportHeaderText(int table, int line) {
    const Texts& t = TheTexts();
    if (table == 1) return line == 0 ? t.zone_title : line == 1 ? t.zone_columns : "";
    if (table >= 2 && table <= 6 && line == 0) return t.headers[table];
    return nullptr;
}

const char* NoZoneText() { return TheTexts().no_zone; }
const char* NotVisibleText() { return TheTexts().not_visible; }

// The table must be 1 to 6: for any other number the text is nullptr, and TextItem takes its
// length.
bool WriteTableHeader(ReportFile& report, int table) {
    if (table == 1) {
        const ReportItem title = TextItem(ReportHeaderText(1, 0));
        const ReportItem columns = TextItem(ReportHeaderText(1, 1));
        // The three lines are written in turn and the first failure stops the rest. No items at
        // all gives the blank line under the titles.
        return ReportWriteLine(report, &title, 1) && ReportWriteLine(report, &columns, 1) &&
               ReportWriteLine(report, nullptr, 0);
    }
    const ReportItem header = TextItem(ReportHeaderText(table, 0));
    return ReportWriteLine(report, &header, 1);
}

bool WriteZoneRow(ReportFile& report, int32_t zone, float entry_time, float exit_time,
                  float duration) {
    const ReportItem items[4] = {IntegerItem(zone), RealItem(entry_time), RealItem(exit_time),
                                 RealItem(duration)};
    return ReportWriteLine(report, items, 4);
}

bool WriteNoZoneRow(ReportFile& report) {
    const ReportItem item = TextItem(NoZoneText());
    return ReportWriteLine(report, &item, 1);
}

bool WriteNotVisibleRow(ReportFile& report, float t) {
    // A text after a number gets no blank from the layout, so the gap comes from the blanks at the
    // start of the text itself.
    const ReportItem items[2] = {RealItem(t), TextItem(NotVisibleText())};
    return ReportWriteLine(report, items, 2);
}

// The count may be at most 3, since items holds t and three values. With 2 the last element stays
// unused and the line has three items.
bool WriteValuesRow(ReportFile& report, float t, const float* values, int count) {
    ReportItem items[4] = {RealItem(t)};
    for (int k = 0; k < count && k < 3; ++k) items[k + 1] = RealItem(values[k]);
    return ReportWriteLine(report, items, count + 1);
}

bool WriteDifferenceRow(ReportFile& report, int table, float t, float difference) {
    const Texts& texts = TheTexts();
    // The blanks are a text item between two numbers. Besides widening the gap, this keeps the
    // layout from adding the extra column it puts between adjacent numbers.
    const ReportItem items[3] = {RealItem(t),
                                 TextItem(table == 5 ? texts.blanks14 : texts.blanks15),
                                 RealItem(difference)};
    return ReportWriteLine(report, items, 3);
}
