// Machine-readable output of satvis: the rows of a table, or a pass list,
// as CSV (a header line of column names with their units, then one line
// per row) or JSON (through nlohmann-json). Numbers are written at full
// float precision: the shortest decimal text that reads back as the same
// float. Times in seconds, angles in degrees, lengths in km.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Formats of the batch commands.
enum class DataFormat { Report, Text, Csv, Json };
// Azimuths from north towards west (the report's convention), or clockwise
// from north (the compass convention).
enum class AzimuthConvention { NorthWest, NorthEast };

// A CSV header line (without its line end) with the names of the azimuth
// columns (every name holding "azimuth") suffixed "_nw" under the north-west
// convention, so that a reader can never take those numbers for compass
// azimuths; under the north-east convention the header as it is.
std::string AzimuthHeader(const std::string& header, AzimuthConvention convention);

// The shortest decimal text of the float that reads back as the same float
// (at most 9 significant digits); "nan", "inf", "-inf" when not finite.
int FloatText(float value, char (&out)[32]);

// A file written in large pieces; every failure keeps the system's reason.
struct DataFile {
    int fd;            // open for writing
    int error_number;  // errno of the first failure, 0 if none
    std::string buffer;
};
bool DataWrite(DataFile& file, const char* bytes, std::size_t count);
bool DataWrite(DataFile& file, const std::string& text);
// Writes out what the buffer holds.
bool DataFlush(DataFile& file);

// ---------------------------------------------------------------------------
// Rows of the six tables. Column names (with their units) of table 1 to 6:
//   1  zone, entry_time_s, exit_time_s, duration_s
//   2  time_s, eccentric_anomaly_rad, range_km, range_rate_km_s, visible
//   3  time_s, azimuth_deg, elevation_deg, visible
//   4  time_s, azimuth_rate_deg_s, elevation_rate_deg_s, visible
//   5  time_s, range_difference_km, visible
//   6  time_s, range_rate_difference_km_s, visible
// A row out of view keeps its time, has empty values (CSV) or null (JSON)
// and visible 0. Under the north-east convention the azimuth of table 3 is
// turned to clockwise from north and the azimuth rate of table 4 changes
// its sign.
struct TableData {
    DataFormat format;  // Csv or Json
    AzimuthConvention azimuth;
    int table;  // 1..6
    long rows;  // rows written so far
    DataFile file;
};
// Names of the tables on the command line, indexed by table number 1..6.
const char* TableName(int table);

bool TableDataBegin(TableData& data);
bool TableDataZone(TableData& data, int32_t zone, float entry_time, float exit_time,
                   float duration);
// values as the report has them: table 2 anomaly, range, range rate; 3
// azimuth, elevation (degrees, north towards west); 4 the two rates
// (degrees/s); 5 and 6 the difference in values[0].
bool TableDataRow(TableData& data, float t, bool visible, const float (&values)[3]);
// Closes the JSON document; writes out the buffer.
bool TableDataEnd(TableData& data);
