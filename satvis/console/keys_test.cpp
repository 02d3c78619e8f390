/*
 * Checks both key decoders by feeding whole sequences through them and comparing the flattened
 * list of codes. Each helper call starts with a zeroed state and keeps it for its sequence, so CR
 * LF pairs and extended keys that span several calls are covered, while separate expectations
 * cannot affect each other.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include <ncursesw/curses.h>

#include <string>
#include <vector>

namespace {

struct TerminalKey {
    bool function_key;
    unsigned long key;
};

std::vector<int> Decode(const std::vector<TerminalKey>& keys) {
    KeyDecoderState state{};
    std::vector<int> codes;
    for (const TerminalKey& k : keys) {
        const KeyCodes c = DecodeTerminalKey(k.function_key, k.key, state);
        // Only the first count entries are valid; an ignored key has count 0 and adds nothing,
        // which is why an empty list can be expected.
        for (int j = 0; j < c.count; ++j) codes.push_back(c.code[j]);
    }
    return codes;
}

std::vector<int> DecodeBytes(const std::string& bytes) {
    KeyDecoderState state{};
    std::vector<int> codes;
    for (char b : bytes) {
        const KeyCodes c = DecodeInputByte(static_cast<unsigned char>(b), state);
        for (int j = 0; j < c.count; ++j) codes.push_back(c.code[j]);
    }
    return codes;
}

TEST(TerminalKeys, FunctionKeysGiveZeroAndTheirScanCode) {
    struct Case {
        int key;
        std::vector<int> codes;
    };
    // F1 and F10 are the two ends of the computed range, F12 lies outside it, and KEY_RESIZE
    // stands for the events that must give no code.
    const Case cases[] = {
        {KEY_UP, {0, 72}},     {KEY_DOWN, {0, 80}},   {KEY_LEFT, {0, 75}}, {KEY_RIGHT, {0, 77}},
        {KEY_HOME, {0, 71}},   {KEY_END, {0, 79}},    {KEY_PPAGE, {0, 73}}, {KEY_NPAGE, {0, 81}},
        {KEY_IC, {0, 82}},     {KEY_DC, {0, 83}},     {KEY_F(1), {0, 59}}, {KEY_F(10), {0, 68}},
        {KEY_F(12), {0, 134}}, {KEY_BACKSPACE, {8}},  {KEY_ENTER, {13}},   {KEY_RESIZE, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode({{true, static_cast<unsigned long>(c.key)}}), c.codes) << c.key;
}

TEST(TerminalKeys, Characters) {
    EXPECT_EQ(Decode({{false, 'a'}, {false, 'P'}}), (std::vector<int>{97, 80}));
    EXPECT_EQ(Decode({{false, 127}}), std::vector<int>{8});  // the Backspace key
    EXPECT_EQ(Decode({{false, 8}}), std::vector<int>{8});
    EXPECT_EQ(Decode({{false, 0x0416}, {false, 0x044F}, {false, 0x0451}}),
              (std::vector<int>{0x86, 0xEF, 0xF1}));  // Ж я ё in code page 866
    // The character after the ignored one shows that decoding goes on undisturbed.
    EXPECT_EQ(Decode({{false, 0x20AC}, {false, 'x'}}), std::vector<int>{'x'});  // no code for €
    // Other control codes pass as they are; only 0 becomes the pair 0, 3.
    EXPECT_EQ(Decode({{false, 3}}), std::vector<int>{3});
    EXPECT_EQ(Decode({{false, 0}}), (std::vector<int>{0, 3}));
}

TEST(TerminalKeys, CrLfAndCrLfAreOneEnterEach) {
    EXPECT_EQ(Decode({{false, '\r'}, {false, '\n'}}), std::vector<int>{13});
    EXPECT_EQ(Decode({{false, '\n'}, {false, '\n'}}), (std::vector<int>{13, 13}));
    // A second CR is a new Enter, as only an LF can be absorbed by the CR before it.
    EXPECT_EQ(Decode({{false, '\r'}, {false, '\r'}}), (std::vector<int>{13, 13}));
    EXPECT_EQ(Decode({{false, '\r'}, {false, 'a'}, {false, '\n'}}), (std::vector<int>{13, 97, 13}));
}

TEST(InputBytes, BytesAsTheyCome) {
    // The length is given because the text starts with a NUL, which would otherwise end the string
    // at once and leave nothing to decode.
    EXPECT_EQ(DecodeBytes(std::string("\0P\0H", 4)), (std::vector<int>{0, 80, 0, 72}));
    // Here 127 stays 127, unlike on the terminal, where it becomes Backspace.
    EXPECT_EQ(DecodeBytes("ab\x7f\x08"), (std::vector<int>{97, 98, 127, 8}));
    EXPECT_EQ(DecodeBytes("\x86\xEF"), (std::vector<int>{0x86, 0xEF}));
    // The LF after b has no CR before it and counts as an Enter, the one after the first CR does
    // not, and the two CRs after c give two.
    EXPECT_EQ(DecodeBytes("a\r\nb\nc\r\rd"), (std::vector<int>{97, 13, 98, 13, 99, 13, 13, 100}));
    // The byte after a 0 is a scan code even when it is a CR or an LF.
    EXPECT_EQ(DecodeBytes(std::string("\0\r\n", 3)), (std::vector<int>{0, 13, 13}));
}

}  // namespace
