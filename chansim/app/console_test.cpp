/*
 * Checks the console's fixed form byte for byte. Written points the standard output descriptor at
 * a temporary file, runs the calls, flushes and reads the file back, so the tests see what passed
 * through the real buffer and write(2).
 */
#include "app/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// What the console writes to standard output while f runs, in the fixed
// form (standard output is a file here).
template <typename F>
std::string Written(F f) {
    // Text buffered earlier must leave now, or it would land in the captured file.
    ConsoleFlush();
    char path[] = "/tmp/chansim-console-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // The name goes at once; the open descriptor keeps the data until close.
    unlink(path);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    f();
    // Flushed before the descriptor is put back, or the tail would miss the file.
    ConsoleFlush();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string out;
    char buffer[4096];
    ssize_t n;
    lseek(fd, 0, SEEK_SET);
    while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    close(fd);
    return out;
}

TEST(ConsoleFixedForm, TextsAsCodePage866) {
    if (isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal";
    const std::string alphabet = Written([] {
        ConsoleWrite("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё№");
    });
    // The lower-case letters split after 0xAF and resume at 0xE0, because box-drawing signs fill
    // 0xB0 to 0xDF.
    EXPECT_EQ(alphabet, "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xFC");
    EXPECT_EQ(Written([] { ConsoleWrite("V[7]= ; x"); }), "V[7]= ; x");
}

TEST(ConsoleFixedForm, CursorLineBreakNumbersAndRawBytes) {
    if (isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal";
    EXPECT_EQ(Written([] { ConsoleClear(); }), "");
    EXPECT_EQ(Written([] { ConsoleGoto(5, 1); }), "\r    ");
    EXPECT_EQ(Written([] { ConsoleGoto(1, 1); }), "\r");
    EXPECT_EQ(Written([] { ConsoleLineBreak(); }), "\n");
    EXPECT_EQ(Written([] {
                  ConsoleWriteInt(0);
                  ConsoleWrite(" ");
                  ConsoleWriteInt(-2147483648LL);
                  ConsoleWrite(" ");
                  ConsoleWriteInt(INT64_MIN);
              }),
              "0 -2147483648 -9223372036854775808");
    // The zero byte shows that the length, not a terminator, sets the end.
    const char raw[] = {'\x8D', '\n', '\0', 'A'};
    EXPECT_EQ(Written([&] { ConsoleWriteCp866(raw, 4); }), std::string(raw, 4));
}

TEST(ConsoleFixedForm, LongOutputIsKeptWhole) {
    if (isatty(STDOUT_FILENO)) GTEST_SKIP() << "standard output is a terminal";
    // More than the buffer holds, in small and in large pieces.
    const std::string out = Written([] {
        // Each line is 29 bytes, so 870000 bytes pass through the 65536-byte buffer and force
        // flushes midway.
        for (int i = 0; i < 30000; ++i) {
            ConsoleWrite("Procedure R08B6 отсутствует;");
            ConsoleLineBreak();
        }
    });
    const std::string line = "Procedure R08B6 \xAE\xE2\xE1\xE3\xE2\xE1\xE2\xA2\xE3\xA5\xE2;\n";
    ASSERT_EQ(out.size(), line.size() * 30000);
    EXPECT_EQ(out.substr(0, line.size()), line);
    EXPECT_EQ(out.substr(out.size() - line.size()), line);
    // At least a buffer's size, so Put writes it directly after a flush.
    const std::string big(200000, 'x');
    EXPECT_EQ(Written([&] { ConsoleWrite(big.c_str()); }), big);
}

}  // namespace
