// Test support: what the models write, as the bytes the console sends to a
// pipe (code page 866, LF line breaks), also from a death-test child.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/screen_text.h"
#include "base/parameters.h"
#include "base/placeholders.h"

namespace console_test {

// Code page 866 form of a UTF-8 text of Latin and Russian letters.
inline std::string Cp866(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        const unsigned cp = ((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        if (cp == 0x401) out += '\xF0';
        else if (cp == 0x451) out += '\xF1';
        else if (cp < 0x440) out += static_cast<char>(0x80 + (cp - 0x410));
        else out += static_cast<char>(0xE0 + (cp - 0x440));
    }
    return out;
}

// The record the models of a test write into (code page 866 bytes, as the
// console's fixed form): what a run hands to the console. A test gives it
// to the models through RecordedParams or as their `out`.
inline ModelOutput& ModelRecord() {
    static ModelOutput record = [] {
        ModelOutput r;
        r.form = TextForm::kCp866;
        return r;
    }();
    return record;
}
// Model parameters, all zero, that write into ModelRecord.
inline RealParams RecordedParams() {
    RealParams A{};
    A.output = &ModelRecord();
    return A;
}
// What the models wrote into ModelRecord since the last call, and empties it.
inline std::string TakeModelText() {
    std::string text;
    text.swap(ModelRecord().text);
    ModelRecord().line_name = nullptr;
    return text;
}

inline void StartCapture() {
    TakeModelText();
    testing::internal::CaptureStdout();
}

// What went to standard output (nothing below the commands writes there),
// then what the models wrote into ModelRecord.
inline std::string EndCapture() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout() + TakeModelText();
}

// Standard output of a death-test child goes to a file of its own: one per
// test and process, since tests run in parallel. Take the path in the
// parent, before the death test, and hand it to both calls.
inline std::string ChildOutputPath() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "console_" + info->test_suite_name() + "_" + info->name() + "_" +
           std::to_string(getpid());
}

inline void RedirectChildOutput(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

inline std::string ChildOutput(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    in.close();
    std::remove(path.c_str());
    return s.str();
}

}  // namespace console_test
