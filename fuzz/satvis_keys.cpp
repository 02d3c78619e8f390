// Fuzz target: satvis's key decoders and the file-name editor on arbitrary
// byte streams. Promises: every decoded key is one or two codes 0-255; the
// editor ends at the end of the stream, and a name it accepts is 12 bytes
// that start with a typed character and hold no Enter, Backspace or the 0
// of an extended key.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/keys.h"
#include "console/screen.h"
#include "fuzz_support.h"

namespace {

void CheckCodes(const KeyCodes& k) {
    FUZZ_CHECK(k.count >= 0 && k.count <= 2, k.count);
    for (int j = 0; j < k.count; ++j) FUZZ_CHECK(k.code[j] >= 0 && k.code[j] <= 255, k.code[j]);
}

// Standard input becomes a pipe holding the bytes, then its end.
bool FeedStandardInput(const uint8_t* data, size_t size) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    const size_t room = size < 32768 ? size : 32768;  // below a pipe's capacity
    size_t done = 0;
    while (done < room) {
        const ssize_t n = write(ends[1], data + done, room - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp();

    // The decoders alone: bytes of standard input, and terminal keys made
    // of a flag byte and three bytes of key number.
    KeyDecoderState bytes_state{};
    for (size_t i = 0; i < size; ++i) CheckCodes(DecodeInputByte(data[i], bytes_state));
    KeyDecoderState terminal_state{};
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const unsigned long key = data[i + 1] | (data[i + 2] << 8) | (data[i + 3] << 16);
        CheckCodes(DecodeTerminalKey((data[i] & 1) != 0, key, terminal_state));
    }

    // The file-name editor, name after name, until the keys run out.
    if (!FeedStandardInput(data, size)) return 0;
    ConsoleStart();
    ConsoleRestartInput();
    char name[FILE_NAME_SIZE];
    size_t names = 0;
    while (ReadFileName(name)) {
        FUZZ_CHECK(++names <= size, names);  // every name takes at least one key
        FUZZ_CHECK(name[0] != ' ', name[0]);
        for (const char c : name) {
            const unsigned char b = static_cast<unsigned char>(c);
            FUZZ_CHECK(b != KEY_CODE_ENTER && b != '\n' && b != KEY_CODE_BACKSPACE &&
                           b != KEY_CODE_EXTENDED,
                       b);
        }
    }
    FUZZ_CHECK(ReadKey() == KEY_END_OF_INPUT, 0);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    close(null_in);
    return 0;
}
