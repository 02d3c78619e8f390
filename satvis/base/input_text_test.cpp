// The reading that comes before every record of an input file.
#include "base/input_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        char pattern[] = "/tmp/satvis_input_XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

TEST(InputText, ReadsARegularFileUpToItsLimit) {
    Scratch s;
    const std::string file = s.Write("sets.tle", "\xEF\xBB\xBF" "first \r\nsecond\t\n\nlast");
    std::string text, error;
    ASSERT_TRUE(ReadInputText(InputFile{file, "element set file", 1 << 20}, text, error)) << error;
    EXPECT_EQ(text.size(), 24u);  // the bytes as the file holds them
    EXPECT_EQ(InputLines(text), (std::vector<std::string>{"first", "second", "", "last"}));
    EXPECT_EQ(InputLines("a\n"), std::vector<std::string>{"a"});
    EXPECT_TRUE(InputLines("").empty());
    // Only the first bytes, to tell the form.
    ASSERT_TRUE(ReadInputText(InputFile{file, "element set file", 1 << 20, 8}, text, error));
    EXPECT_EQ(text, "\xEF\xBB\xBF" "first");

    // One byte more than the limit is refused before it is read.
    const std::string large = s.Write("large.json", std::string((1 << 20) + 1, ' '));
    EXPECT_FALSE(ReadInputText(InputFile{large, "element set file", 1 << 20}, text, error));
    EXPECT_EQ(error, large + ": the element set file is larger than 1 MiB, the most that is read");
    EXPECT_FALSE(ReadInputText(InputFile{s.path + "/none", "sites file", 1 << 20}, text, error));
    EXPECT_EQ(error, s.path + "/none: cannot open the sites file: No such file or directory");
    // A FIFO would hold the reading in its opening; a folder is no file.
    const std::string fifo = s.path + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, s.path}) {
        EXPECT_FALSE(ReadInputText(InputFile{name, "element set file", 1 << 20}, text, error));
        EXPECT_EQ(error, name + ": not a regular file");
    }
}

TEST(InputText, PrintableAndTrimmed) {
    EXPECT_EQ(PrintableText("a\tb\x7f\xC3\xA9"), "a\\x09b\\x7F\\xC3\\xA9");
    EXPECT_EQ(TrimmedText(" \t x y \r\n"), "x y");
}

}  // namespace
