// The output helper: what each kind of existing name becomes, the run's own
// inputs refused, and no temporary left behind by a failed rename.
#include "base/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scratch folder, removed with what it holds.
struct Scratch {
    std::string path;
    Scratch() {
        // mkdtemp fills in the X's of this array and returns a pointer to it; path keeps its own
        // copy.
        char pattern[] = "/tmp/satvis_output_XXXXXX";
        path = ::mkdtemp(pattern);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so nothing outside the
    // folder is touched.
    ~Scratch() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Hidden names are listed as well, so a temporary such as ".table.txt.XXXXXX" left in the folder
// makes the comparisons fail.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    while (const dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(d);
    // readdir promises no order; sorting lets the result be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as "", the same as an empty one. Links are followed.
std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary object, so the file is flushed and closed by the end of this
    // statement.
    std::ofstream(path, std::ios::binary) << text;
}

// Writes straight to the descriptor, with no buffer to flush before the commit. A short write
// counts as a failure.
bool WriteText(OutputFile& out, const std::string& text) {
    return ::write(out.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

TEST(OutputFile, ANewOrRegularFileIsReplacedWhenComplete) {
    Scratch s;
    Write(s / "old.txt", "old");
    // The first name does not exist yet and the second holds "old"; both must go through a
    // temporary file.
    for (const char* name : {"new.txt", "old.txt"}) {
        OutputFile out;
        ASSERT_TRUE(OutputOpen(out, s / name, {}));
        EXPECT_FALSE(out.direct);
        ASSERT_TRUE(WriteText(out, "table"));
        // Until the commit the name holds what it held.
        EXPECT_EQ(Read(s / name), std::string(name) == "old.txt" ? "old" : "");
        ASSERT_TRUE(OutputCommit(out));
        EXPECT_EQ(Read(s / name), "table");
    }
    EXPECT_EQ(Names(s.path), (std::vector<std::string>{"new.txt", "old.txt"}));
    // A discarded output leaves the old file and no temporary.
    OutputFile out;
    // old.txt holds "table" from the loop above, and the discarded "half" must not reach it.
    ASSERT_TRUE(OutputOpen(out, s / "old.txt", {}));
    ASSERT_TRUE(WriteText(out, "half"));
    OutputDiscard(out);
    EXPECT_EQ(Read(s / "old.txt"), "table");
    EXPECT_EQ(Names(s.path), (std::vector<std::string>{"new.txt", "old.txt"}));
}

TEST(OutputFile, ALinkIsFollowedAndItsTargetReplaced) {
    Scratch s;
    Write(s / "real.txt", "old");
    ASSERT_EQ(::symlink("real.txt", (s / "link").c_str()), 0);
    // link2 names link, which names real.txt, so two steps are needed to find the file to replace.
    ASSERT_EQ(::symlink("link", (s / "link2").c_str()), 0);        // a chain of links
    ASSERT_EQ(::symlink("missing.txt", (s / "dangling").c_str()), 0);  // names nothing yet
    // The order matters for the checks after the loop: link and link2 both end at real.txt, so it
    // keeps the text written last, "link2".
    for (const char* name : {"link", "link2", "dangling"}) {
        OutputFile out;
        ASSERT_TRUE(OutputOpen(out, s / name, {})) << name;
        ASSERT_TRUE(WriteText(out, name));
        ASSERT_TRUE(OutputCommit(out)) << name;
        struct stat st;
        // lstat looks at the link itself; stat would follow it and could not tell whether the
        // rename had replaced the link.
        ASSERT_EQ(::lstat((s / name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name << " is no longer a link";
        EXPECT_EQ(Read(s / name), name);
    }
    EXPECT_EQ(Read(s / "real.txt"), "link2");
    // The dangling link's target was created by the commit, in the folder of the link.
    EXPECT_EQ(Read(s / "missing.txt"), "dangling");
    EXPECT_EQ(Names(s.path),
              (std::vector<std::string>{"dangling", "link", "link2", "missing.txt", "real.txt"}));
}

TEST(OutputFile, DevicesAndPipesAreWrittenInPlaceDirectoriesRefused) {
    Scratch s;
    OutputFile out;
    // The same OutputFile is used for several opens in this test, which works because OutputOpen
    // sets all its fields anew.
    ASSERT_TRUE(OutputOpen(out, "/dev/null", {}));
    EXPECT_TRUE(out.direct);
    ASSERT_TRUE(WriteText(out, "x"));
    ASSERT_TRUE(OutputCommit(out));
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // A rename over the name would have left a regular file in place of the device.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A FIFO with a reader: written in place, still a FIFO, nothing beside it.
    ASSERT_EQ(::mkfifo((s / "pipe").c_str(), 0600), 0);
    // The reader is opened first because opening a FIFO for writing waits until one exists.
    // O_NONBLOCK keeps this open from waiting for a writer in turn.
    const int reader = ::open((s / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(OutputOpen(out, s / "pipe", {}));
    EXPECT_TRUE(out.direct);
    ASSERT_TRUE(WriteText(out, "rows"));
    ASSERT_TRUE(OutputCommit(out));
    // Zeroed and longer than the four bytes expected, so the text read is terminated for the
    // comparison.
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 4);
    EXPECT_EQ(std::string(got), "rows");
    ::close(reader);
    ASSERT_EQ(::lstat((s / "pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Directories, and names that can only be one, are refused.
    ASSERT_EQ(::mkdir((s / "folder").c_str(), 0700), 0);
    // "new/" does not exist, so it is refused for its trailing slash alone, without help from
    // stat.
    for (const std::string& name : {s / "folder", s / "folder/", s / "new/"}) {
        EXPECT_FALSE(OutputOpen(out, name, {})) << name;
        EXPECT_EQ(out.error_number, EISDIR) << name;
    }
    // An empty name names nothing (not a directory).
    EXPECT_FALSE(OutputOpen(out, "", {}));
    EXPECT_EQ(out.error_number, ENOENT);
    EXPECT_EQ(Names(s.path), (std::vector<std::string>{"folder", "pipe"}));
}

TEST(OutputFile, TheRunsOwnInputsAreRefusedUnderAnyName) {
    Scratch s;
    Write(s / "orbita.dat", "orbit");
    Write(s / "sets.tle", "sets");
    ASSERT_EQ(::symlink("orbita.dat", (s / "link").c_str()), 0);
    // A hard link has no target to follow; it is recognised because it shares the device and inode
    // of sets.tle.
    ASSERT_EQ(::link((s / "sets.tle").c_str(), (s / "hard").c_str()), 0);
    const std::vector<std::string> inputs = {s / "orbita.dat", s / "sets.tle"};
    struct Case {
        std::string name;
        std::string input;  // the input it is
    };
    // The same file under its own name, a different spelling of the path, a symbolic link and a
    // hard link. Comparing the path strings would catch just the first.
    const Case cases[] = {{s / "orbita.dat", s / "orbita.dat"},
                          {s.path + "/./orbita.dat", s / "orbita.dat"},
                          {s / "link", s / "orbita.dat"},
                          {s / "hard", s / "sets.tle"}};
    for (const Case& c : cases) {
        OutputFile out;
        EXPECT_FALSE(OutputOpen(out, c.name, inputs)) << c.name;
        // The input is reported as it is spelled in the list, not as the name that was asked for.
        EXPECT_EQ(out.input, c.input) << c.name;
        EXPECT_NE(OutputFailureReason(out).find("an input of this run"), std::string::npos);
    }
    EXPECT_EQ(Read(s / "orbita.dat"), "orbit");
    EXPECT_EQ(Read(s / "sets.tle"), "sets");
    // Another file is no input.
    OutputFile out;
    // A list of inputs must not get in the way of an unrelated name. Discarding the output then
    // leaves the folder as it was.
    ASSERT_TRUE(OutputOpen(out, s / "table.txt", inputs));
    OutputDiscard(out);
    EXPECT_EQ(Names(s.path), (std::vector<std::string>{"hard", "link", "orbita.dat", "sets.tle"}));
}

TEST(OutputFile, AFailedRenameLeavesNoTemporary) {
    Scratch s;
    OutputFile out;
    ASSERT_TRUE(OutputOpen(out, s / "table.txt", {}));
    ASSERT_TRUE(WriteText(out, "rows"));
    // While it was written, a folder that is not empty took the name: the
    // rename cannot replace it.
    ASSERT_EQ(::mkdir((s / "table.txt").c_str(), 0700), 0);
    // Put inside the new folder so that the last check can show that the failed commit left its
    // contents alone.
    Write(s / "table.txt/inside", "x");
    EXPECT_FALSE(OutputCommit(out));
    // Any error number will do, as the one given for this case may differ between systems.
    EXPECT_NE(out.error_number, 0);
    // The commit has to unlink its temporary after the failed rename; otherwise a second, hidden
    // name would be listed here.
    EXPECT_EQ(Names(s.path), (std::vector<std::string>{"table.txt"}));
    EXPECT_EQ(Names(s / "table.txt"), (std::vector<std::string>{"inside"}));
}

}  // namespace
