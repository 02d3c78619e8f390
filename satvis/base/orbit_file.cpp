#include "base/orbit_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

float DegToRad(const float& x) {
    return static_cast<float>(static_cast<long double>(x) * SINGLE_PI / 180.0L);
}

float RadToDeg(const float& x) {
    return static_cast<float>(static_cast<long double>(x) * 180.0L / SINGLE_PI);
}

namespace {

constexpr int ITEM_SIZE = 1024;  // longer lines are read, only this much is kept

// Reads one line into text (NUL-terminated, at most ITEM_SIZE - 1 bytes kept,
// the rest of a longer line read and dropped). A line ends at LF; the CR of
// CR LF is not part of it. False at the end of the file (no byte left) or on
// a read error, with the reason in file.error.
bool ReadLine(OrbitFile& file, char (&text)[ITEM_SIZE], bool& cut) {
    std::size_t length = 0;
    bool any = false;
    int c;
    cut = false;
    while ((c = std::getc(file.stream)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (length + 1 < ITEM_SIZE) text[length++] = static_cast<char>(c);
        else cut = true;
    }
    if (!any) {
        const int line = file.line + 1;
        if (std::ferror(file.stream))
            std::snprintf(file.error, sizeof file.error, "%s, line %d: %s", file.name, line,
                          std::strerror(errno));
        else
            std::snprintf(file.error, sizeof file.error,
                          "%s: the file ends before line %d (its values run to line %d)",
                          file.name, line, ORBIT_FILE_LAST_LINE);
        return false;
    }
    if (length > 0 && text[length - 1] == '\r' && c == '\n') --length;
    text[length] = '\0';
    ++file.line;
    return true;
}

// Sign, digits with an optional point (at least one digit), then optionally
// E or D with a sign and at least one digit.
bool IsDecimalNumber(const char* s) {
    if (*s == '+' || *s == '-') ++s;
    int digits = 0;
    while (*s >= '0' && *s <= '9') ++s, ++digits;
    if (*s == '.') {
        ++s;
        while (*s >= '0' && *s <= '9') ++s, ++digits;
    }
    if (digits == 0) return false;
    if (*s == 'E' || *s == 'e' || *s == 'D' || *s == 'd') {
        ++s;
        if (*s == '+' || *s == '-') ++s;
        int exponent_digits = 0;
        while (*s >= '0' && *s <= '9') ++s, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return *s == '\0';
}

}  // namespace

bool SkipLines(OrbitFile& file, int n) {
    char text[ITEM_SIZE];
    bool cut;
    for (int k = 0; k < n; ++k)
        if (!ReadLine(file, text, cut)) return false;
    return true;
}

bool ReadValue(OrbitFile& file, float& value) {
    char text[ITEM_SIZE];
    bool cut;
    if (!ReadLine(file, text, cut)) return false;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    char item[ITEM_SIZE];
    std::size_t length = 0;
    while (p[length] != '\0' && p[length] != ' ' && p[length] != '\t' && p[length] != ',') {
        item[length] = p[length];
        ++length;
    }
    item[length] = '\0';
    if (length == 0) {
        std::snprintf(file.error, sizeof file.error, "%s, line %d: no value on this line",
                      file.name, file.line);
        return false;
    }
    // An item that runs into the part of an overlong line that was not kept
    // cannot be read whole.
    if (!IsDecimalNumber(item) || (cut && p + length == text + std::strlen(text))) {
        std::snprintf(file.error, sizeof file.error, "%s, line %d: \"%.40s%s\" is not a number",
                      file.name, file.line, item, length > 40 ? "..." : "");
        return false;
    }
    char converted[ITEM_SIZE];
    for (std::size_t k = 0; k <= length; ++k)
        converted[k] = (item[k] == 'D' || item[k] == 'd') ? 'E' : item[k];
    const float x = std::strtof(converted, nullptr);
    if (std::isinf(x)) {
        std::snprintf(file.error, sizeof file.error,
                      "%s, line %d: \"%s\" is beyond the range of a single-precision number",
                      file.name, file.line, item);
        return false;
    }
    value = x;
    return true;
}

bool ReadOrbitFile(const char* name, OrbitRecords& records, char (&error)[ORBIT_ERROR_SIZE]) {
    OrbitElements& orbit = records.orbit;
    AntennaSite& site = records.site;
    AntennaPair& pair = records.pair;
    RunSettings& settings = records.settings;
    struct ValueLine {
        int line;
        float* target;
        bool degrees;
    };
    const ValueLine layout[] = {
        {4, &orbit.node_longitude, true},
        {6, &orbit.perigee_argument, true},
        {8, &orbit.inclination, true},
        {10, &orbit.eccentricity, false},
        {12, &orbit.perigee_time, false},
        {14, &orbit.semi_major_axis, false},
        {18, &site.latitude, true},
        {20, &site.longitude, true},
        {22, &site.radius, false},
        {24, &pair.vertical_tilt, false},  // given in radians
        {28, &pair.baseline_azimuth, true},
        {30, &pair.baseline_elevation, true},
        {32, &pair.baseline_length, false},
        {36, &settings.table_start, false},
        {38, &settings.table_end, false},
        {40, &settings.table_step, false},
        {44, &settings.zone_start, false},
        {46, &settings.zone_end, false},
        {48, &settings.zone_step, false},
        {50, &settings.probe_step, false},
        {53, &settings.zone_tolerance, false},
        {55, &settings.min_elevation, true},
    };

    OrbitFile file;
    file.name = name;
    file.line = 0;
    file.error[0] = '\0';
    error[0] = '\0';
    // Opened without blocking, so that a FIFO without a writer cannot hold
    // the program in open(), and read only when it is a regular file (a
    // device such as /dev/zero would never end).
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        std::snprintf(error, sizeof error, "%s: %s", name, std::strerror(errno));
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        std::snprintf(error, sizeof error, "%s: %s", name, std::strerror(errno));
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        std::snprintf(error, sizeof error, "%s: not a regular file", name);
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.stream = ::fdopen(fd, "rb");
    if (file.stream == nullptr) {
        std::snprintf(error, sizeof error, "%s: %s", name, std::strerror(errno));
        ::close(fd);
        return false;
    }
    bool ok = true;
    for (const ValueLine& v : layout) {
        ok = SkipLines(file, v.line - file.line - 1) && ReadValue(file, *v.target);
        if (!ok) break;
        if (v.degrees) *v.target = DegToRad(*v.target);
        if (v.target == &site.longitude) {
            pair.latitude = site.latitude;
            pair.longitude = site.longitude;
        }
    }
    std::fclose(file.stream);
    if (!ok) std::snprintf(error, sizeof error, "%s", file.error);
    return ok;
}
