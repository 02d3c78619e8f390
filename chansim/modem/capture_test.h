// Helpers of the modem tests: generator steps worked out in 64-bit
// integers, console output caught in a file, and code page 866 text.
#pragma once

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/console_capture_test.h"
#include "base/screen_text.h"

namespace modem_test {

// The generator state after k uniform draws from seed.
inline int32_t Advance(int64_t seed, int k) {
    for (int i = 0; i < k; ++i) seed = seed * 16807 % 2147483647;
    return static_cast<int32_t>(seed);
}

// Standard output goes to the file at path until EndCapture.
inline int BeginCapture(const std::string& path) {
    console_test::TakeModelText();
    std::fflush(stdout);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    return saved;
}

// What was written to the file at path; the file is removed.
inline std::string ReadFile(const std::string& path) {
    std::ostringstream text;
    {
        std::ifstream in(path, std::ios::binary);
        text << in.rdbuf();
    }
    std::remove(path.c_str());
    return text.str();
}

// What the console wrote there, then what the models wrote into the test's
// record (console_test::ModelRecord) since BeginCapture.
inline std::string EndCapture(int saved, const std::string& path) {
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return ReadFile(path) + console_test::TakeModelText();
}

inline std::string CapturePath(const char* name) {
    return std::string(::testing::TempDir()) + "modem_" + name + "_" +
           std::to_string(getpid()) + ".out";
}

// UTF-8 text as the console writes it to a file: code page 866 bytes.
inline std::string Cp866(const std::string& utf8) {
    iconv_t cd = iconv_open("CP866", "UTF-8");
    std::string in = utf8;
    std::string out(in.size() * 2 + 1, '\0');
    char* src = in.data();
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    out.resize(out.size() - dst_left);
    return out;
}

// The line of a placeholder procedure.
inline std::string PlaceholderLine(const std::string& name) {
    return Cp866("Procedure " + name + " отсутствует;\n");
}

}  // namespace modem_test
