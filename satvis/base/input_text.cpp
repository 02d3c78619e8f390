/*
 * Loads a text input whole or by its first bytes, and offers the helpers that cut it into lines
 * and clean up its fields. Reading checks the kind of file, then its size, then the byte count,
 * and each failure returns false with a one-line message. The helpers work on strings alone, so
 * they can be used in any order once the text is there.
 */
#include "base/input_text.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Takes the reason from errno, so callers zero it before the step that may fail; at zero the
// message ends without a reason.
bool Failed(const InputFile& file, const char* doing, std::string& error) {
    error = file.path + ": " + doing + " the " + file.what;
    if (errno != 0) error += std::string(": ") + std::strerror(errno);
    return false;
}

}  // namespace

bool ReadInputText(const InputFile& file, std::string& text, std::string& error) {
    text.clear();
    struct stat info;
    // A failed stat is not reported here: the open below fails in its turn and supplies the
    // reason.
    const bool known = ::stat(file.path.c_str(), &info) == 0;
    if (known && !S_ISREG(info.st_mode)) {
        error = file.path + ": not a regular file";
        return false;
    }
    errno = 0;
    std::ifstream in(file.path, std::ios::binary);
    if (!in) return Failed(file, "cannot open", error);
    // The size of the file opened (the name may name another file by now).
    std::size_t size = 0;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) {
        errno = 0;
        return Failed(file, "cannot read", error);
    }
    size = static_cast<std::size_t>(end);
    // With a prefix the limit does not apply, since the prefix itself bounds what is read.
    if (file.prefix == 0 && size > file.at_most) {
        error = file.path + ": the " + file.what + " is larger than " +
                std::to_string(file.at_most >> 20) + " MiB, the most that is read";
        return false;
    }
    const std::size_t wanted = file.prefix > 0 && file.prefix < size ? file.prefix : size;
    text.assign(wanted, '\0');
    errno = 0;
    in.read(text.data(), static_cast<std::streamsize>(wanted));
    // A file that shrank after it was measured gives fewer bytes than wanted and counts as a
    // failure.
    if (in.bad() || static_cast<std::size_t>(in.gcount()) != wanted) return Failed(file, "cannot read", error);
    return true;
}

std::vector<std::string> InputLines(const std::string& text) {
    std::vector<std::string> lines;
    // A byte order mark before the first line is no part of it.
    std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // For "a\n" start becomes 2, the size, so no empty line follows the final line feed.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string l = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.pop_back();
        lines.push_back(std::move(l));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::string PrintableText(const std::string& text) {
    std::string out;
    // Unsigned, so that byte C3 prints as \xC3 and is not sign-extended to a negative number.
    for (unsigned char ch : text) {
        if (ch >= 0x20 && ch < 0x7f) {
            out += static_cast<char>(ch);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", ch);
            out += code;
        }
    }
    return out;
}

std::string TrimmedText(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}
