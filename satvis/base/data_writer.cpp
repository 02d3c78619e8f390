/*
 * Writes computed tables as CSV or JSON to a file descriptor, through a memory buffer. A table is
 * begun once, given its rows one by one, and ended; the end closes the JSON document and flushes
 * what is still buffered. Rows of both formats take their column order from one list per table
 * number, and their numbers from the same shortest float text. The first write error stays in the
 * file's state and makes later writes and flushes fail, so a caller may stop at any false result.
 */
#include "base/data_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/termination.h"

// Tries 1 to 8 significant digits until the text reads back as the same float; 9 are enough for
// every float, so that count needs no test. For 0.1f one digit does: "1e-01" has exponent -1,
// hence 1 decimal and "0.1".
int FloatText(float value, char (&out)[32]) {
    if (std::isnan(value)) return std::snprintf(out, sizeof out, "nan");
    if (std::isinf(value)) return std::snprintf(out, sizeof out, value < 0 ? "-inf" : "inf");
    if (value == 0.0f) return std::snprintf(out, sizeof out, std::signbit(value) ? "-0" : "0");
    // The fewest significant digits that read back as the same float.
    int digits = 1;
    for (; digits < 9; ++digits) {
        std::snprintf(out, sizeof out, "%.*e", digits - 1, static_cast<double>(value));
        if (std::strtof(out, nullptr) == value) break;
    }
    // Printed again because a loop that runs out leaves the 8-digit text in out, while digits is
    // 9.
    std::snprintf(out, sizeof out, "%.*e", digits - 1, static_cast<double>(value));
    // Written without an exponent where that stays short: the decimal
    // exponent of the first digit from -5 to 9.
    const int exponent = std::atoi(std::strchr(out, 'e') + 1);
    if (exponent >= -5 && exponent <= 9) {
        // Digits left after the point: 1234.5 has 5 digits and exponent 3, so 1 decimal; 1500 has
        // 2 digits and would get -2, so 0. At most 13 decimals arise (9 digits, exponent -5),
        // which fits the 32 bytes.
        const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
        return std::snprintf(out, sizeof out, "%.*f", decimals, static_cast<double>(value));
    }
    return static_cast<int>(std::strlen(out));
}

// True means that the bytes were accepted, not that they have reached the file; they are sent once
// 64 KiB have gathered, or by DataFlush.
bool DataWrite(DataFile& file, const char* bytes, std::size_t count) {
    file.buffer.append(bytes, count);
    if (file.buffer.size() >= (1u << 16)) return DataFlush(file);
    return file.error_number == 0;
}

bool DataWrite(DataFile& file, const std::string& text) {
    return DataWrite(file, text.data(), text.size());
}

bool DataFlush(DataFile& file) {
    // A failed flush keeps the whole buffer, including any part already written. Refusing to go on
    // after an error keeps that part from being sent twice.
    if (file.error_number != 0) return false;
    std::size_t done = 0;
    while (done < file.buffer.size()) {
        const ssize_t n = ::write(file.fd, file.buffer.data() + done, file.buffer.size() - done);
        if (n < 0) {
            // An interrupted write is repeated only while TerminationSignal() is 0. Otherwise
            // EINTR is recorded like any other error, and the output ends here.
            if (errno == EINTR && TerminationSignal() == 0) continue;  // a signal ends the write
            file.error_number = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    file.buffer.clear();
    return true;
}

namespace {

constexpr int MAX_COLUMNS = 5;
struct TableColumns {
    const char* name;
    int count;
    const char* columns[MAX_COLUMNS];
};

// The table number is the index; any number outside 1 to 6 gets entry 0, with an empty name and no
// columns.
const TableColumns& Columns(int table) {
    static const TableColumns tables[7] = {
        {"", 0, {}},
        {"zones", 4, {"zone", "entry_time_s", "exit_time_s", "duration_s"}},
        {"range", 5, {"time_s", "eccentric_anomaly_rad", "range_km", "range_rate_km_s", "visible"}},
        {"azel", 4, {"time_s", "azimuth_deg", "elevation_deg", "visible"}},
        {"rates", 4, {"time_s", "azimuth_rate_deg_s", "elevation_rate_deg_s", "visible"}},
        {"range-diff", 3, {"time_s", "range_difference_km", "visible"}},
        {"rate-diff", 3, {"time_s", "range_rate_difference_km_s", "visible"}},
    };
    return tables[table >= 1 && table <= 6 ? table : 0];
}

// A float as a JSON number at full float precision: the double nearest the
// float's shortest decimal text, which the JSON writer prints as that text.
nlohmann::ordered_json Number(float value) {
    // JSON has no NaN or infinity, so these become null; the CSV side writes them as text.
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    FloatText(value, text);
    // Widening 0.1f directly would print as 0.10000000149011612; going through the text gives 0.1.
    return std::strtod(text, nullptr);
}

// The values of one row in the chosen azimuth convention.
void Convention(const TableData& data, float (&values)[3]) {
    // Values arrive in the north-west sense, so only north-east output changes them, and only in
    // the tables with an azimuth or its rate.
    if (data.azimuth != AzimuthConvention::NorthEast) return;
    if (data.table == 3) {
        // Reversing the sense of rotation maps 90 to 270. Zero is kept as 0, since 360 - 0 would
        // give 360, and an input of -10 gives 370, brought back to 10.
        const long double turned = 360.0L - values[0];
        values[0] = values[0] == 0.0f ? 0.0f : static_cast<float>(turned >= 360.0L ? turned - 360.0L : turned);
    } else if (data.table == 4) {
        // A rate has no origin to turn about, so reversing the sense only changes its sign.
        values[0] = -values[0];
    }
}

// Fields are joined without quoting, so they must hold no comma or line break; the callers pass
// number texts or empty ones.
bool CsvLine(TableData& data, const char* const* fields, int count) {
    std::string line;
    for (int k = 0; k < count; ++k) {
        if (k > 0) line += ',';
        line += fields[k];
    }
    line += "\n";
    return DataWrite(data.file, line);
}

bool JsonRow(TableData& data, const nlohmann::ordered_json& row) {
    // The separator goes before a row, not after it, so the last row needs no special care. This
    // relies on the row count being reset when the table begins.
    std::string text = data.rows == 0 ? "\n" : ",\n";
    text += row.dump();
    data.rows = data.rows + 1;
    return DataWrite(data.file, text);
}

}  // namespace

const char* TableName(int table) { return Columns(table).name; }

// Marks the azimuth columns of a north-west header: "time_s,azimuth_deg,visible" becomes
// "time_s,azimuth_deg_nw,visible". JSON column names stay unmarked, as its head states the
// convention.
std::string AzimuthHeader(const std::string& header, AzimuthConvention convention) {
    if (convention != AzimuthConvention::NorthWest) return header;
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = header.find(',', start);
        const std::string name =
            header.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (start > 0) out += ',';
        out += name;
        if (name.find("azimuth") != std::string::npos) out += "_nw";
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

bool TableDataBegin(TableData& data) {
    const TableColumns& c = Columns(data.table);
    data.rows = 0;
    if (data.format == DataFormat::Csv) {
        std::string header;
        for (int k = 0; k < c.count; ++k) {
            if (k > 0) header += ',';
            header += c.columns[k];
        }
        return DataWrite(data.file, AzimuthHeader(header, data.azimuth) + "\n");
    }
    // The document's head through the JSON writer; the rows follow one by
    // one as the table is computed, so a long table is never held whole.
    nlohmann::ordered_json head = nlohmann::ordered_json::object();
    head["table"] = c.name;
    head["number"] = data.table;
    head["azimuth"] = data.azimuth == AzimuthConvention::NorthEast ? "north-east" : "north-west";
    head["columns"] = nlohmann::ordered_json::array();
    for (int k = 0; k < c.count; ++k) head["columns"].push_back(c.columns[k]);
    // Must stay the last key: the ordered object keeps insertion order, and the cut below relies
    // on the text ending with this array. Removing "]}" leaves "[" open for the rows.
    head["rows"] = nlohmann::ordered_json::array();
    std::string text = head.dump();
    // The dump ends with the empty rows array, "[]}": open it instead.
    text.resize(text.size() - 2);
    return DataWrite(data.file, text);
}

bool TableDataZone(TableData& data, int32_t zone, float entry_time, float exit_time,
                   float duration) {
    const TableColumns& c = Columns(1);
    if (data.format == DataFormat::Csv) {
        char number[16], entry[32], exit[32], length[32];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(zone));
        FloatText(entry_time, entry);
        FloatText(exit_time, exit);
        FloatText(duration, length);
        const char* fields[4] = {number, entry, exit, length};
        return CsvLine(data, fields, 4);
    }
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row[c.columns[0]] = zone;
    row[c.columns[1]] = Number(entry_time);
    row[c.columns[2]] = Number(exit_time);
    row[c.columns[3]] = Number(duration);
    return JsonRow(data, row);
}

// The first column is the time and the last the visibility flag, so a table has count - 2 values,
// at most 3. The table number must be 2 to 6; zones have their own function.
bool TableDataRow(TableData& data, float t, bool visible, const float (&values)[3]) {
    const TableColumns& c = Columns(data.table);
    const int value_count = c.count - 2;
    // The convention is applied to a copy, so the caller's values stay as computed.
    float shown[3] = {values[0], values[1], values[2]};
    Convention(data, shown);
    if (data.format == DataFormat::Csv) {
        char texts[MAX_COLUMNS][32];
        const char* fields[MAX_COLUMNS];
        FloatText(t, texts[0]);
        for (int k = 0; k < value_count; ++k) {
            // A hidden row keeps its time and all its columns: with two values, time 12.5 gives
            // "12.5,,,0". JSON uses null in the same places.
            if (visible)
                FloatText(shown[k], texts[k + 1]);
            else
                texts[k + 1][0] = '\0';
        }
        std::snprintf(texts[c.count - 1], sizeof texts[0], "%d", visible ? 1 : 0);
        for (int k = 0; k < c.count; ++k) fields[k] = texts[k];
        return CsvLine(data, fields, c.count);
    }
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row[c.columns[0]] = Number(t);
    for (int k = 0; k < value_count; ++k)
        row[c.columns[k + 1]] = visible ? Number(shown[k]) : nlohmann::ordered_json(nullptr);
    row[c.columns[c.count - 1]] = visible ? 1 : 0;
    return JsonRow(data, row);
}

// Closes the array and object left open at the beginning, also when no row was written. Its result
// must be checked, as errors in the last buffered bytes show only in this flush.
bool TableDataEnd(TableData& data) {
    if (data.format == DataFormat::Json && !DataWrite(data.file, "\n]}\n", 4)) return false;
    return DataFlush(data.file);
}
