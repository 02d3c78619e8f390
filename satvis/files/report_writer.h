// The report file of a calculation: a plain table, one line per call, built
// from text, integer and real items by fixed column rules, in code page 866
// with CR LF line ends.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Items and the layout of one line.
enum class ReportItemKind { Text, Integer, Real };
struct ReportItem {
    ReportItemKind kind;
    const char* text;  // Text: code page 866 bytes
    int length;        // Text: number of bytes
    int32_t integer;   // Integer
    float real;        // Real
};
ReportItem TextItem(const char* cp866, int length);
ReportItem TextItem(const char* cp866);  // NUL-terminated
ReportItem IntegerItem(int32_t value);
ReportItem RealItem(float value);

constexpr int INTEGER_FIELD = 11;
constexpr int REAL_FIELD = 15;
constexpr int LINE_COLUMNS = 79;  // columns after the leading blank of each line

// The decimal digits of value, "-" first when negative. Returns the length.
int FormatInteger(int32_t value, char (&out)[16]);

// The exact float rounded to 7 significant digits, halves away from zero:
// 1 <= k <= 7 integer digits (k taken before rounding) in fixed form with 6
// digits after the point, else d.ddddddE+xx; zero is 0.000000E+00; a value
// that is not a finite number is "NaN", "Inf" or "-Inf". Returns the length.
int FormatReal(float value, char (&out)[24]);

// Lays out the items as one report line (or more, where a text runs past the
// 79 free columns) with CR LF, into out. Returns the number of bytes, or -1
// when capacity is too small.
long LayoutLine(const ReportItem* items, int count, char* out, std::size_t capacity);

// ---------------------------------------------------------------------------
// The file. Every failure keeps the system's reason in error_number; what was
// written before it stays in the file.
constexpr int REPORT_NAME_SIZE = 12;
struct ReportFile {
    int fd;                  // -1 when not open
    char display_name[64];   // the name as the file system sees it (UTF-8)
    int error_number;        // errno of the last failure, 0 if none
    long whole_length;       // bytes of the whole lines written so far
};

// Takes the name of the 12 code page 866 characters typed (trailing blanks
// dropped, converted to UTF-8 for the file system) into display_name and
// starts the counts afresh; the file is opened by the caller.
void ReportName(ReportFile& report, const char (&name)[REPORT_NAME_SIZE]);
// Creates or replaces the file named by the 12 code page 866 characters
// typed, as ReportName takes them.
bool ReportOpen(ReportFile& report, const char (&name)[REPORT_NAME_SIZE]);
// Lays out and writes one line; a call with no items writes a line holding
// one blank. When a write fails after part of the line went out (a disk
// that fills up), the file is cut back to the end of the last whole line,
// so that it never ends in the middle of one.
bool ReportWriteLine(ReportFile& report, const ReportItem* items, int count);
bool ReportClose(ReportFile& report);
