// Texts for the program's screen kept as values, and the code page 866 form
// of a text: what the engine writes (the reading line, a bad record's
// message, the models' lines) goes into these, and the commands write them
// on the console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes the console writes for a text: UTF-8 with LF line breaks (as
// given, the form of texts kept as values), code page 866 with LF (the
// fixed form), UTF-8 with CR LF (a terminal).
enum class TextForm { kUtf8, kCp866, kTerminal };

// Console output kept as a value: what a stage writes for the screen (the
// reading line, a bad record's message), written on the console afterwards
// by the commands in the form the console then has.
class ConsoleText {
public:
    bool errors_shown = true;  // the messages of errors are written (the caller's switch)
    void Clear();
    void Goto(int column, int row);
    void Write(const char* utf8);
    void WriteCp866(const char* bytes, int length);
    void WriteInt(int64_t value);
    void LineBreak();
    bool empty() const { return pieces_.empty(); }
    // The bytes the fixed form writes for it.
    std::string FixedBytes() const;

    // The pieces in the order written, for the console that puts them out.
    enum class Kind : uint8_t { kClear, kGoto, kUtf8, kCp866, kBreak };
    struct Piece {
        Kind kind;
        int column, row;
        std::string bytes;
    };
    const std::vector<Piece>& pieces() const { return pieces_; }

private:
    std::vector<Piece> pieces_;
};

// The code page 866 bytes of UTF-8 text, as the fixed form writes them
// ('?' for a character the page lacks).
std::string Cp866FromUtf8(const char* utf8);
