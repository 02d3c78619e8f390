/*
 * Runs the output writer on real files, links, device nodes and FIFOs, and checks both the bytes
 * that arrive and what is left in the folder. Each test gets a fresh folder, removed again at its
 * end, so a name not on a test's list is a leftover of the writer. Most cases go through
 * WriteOutputFile; those on a late failure or another program's file call PlanOutput first, alter
 * the folder or fill the temporary, and only then write or commit. A FIFO needs a process at its
 * other end, so readers are forked and report through their exit status.
 */
#include "base/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

class OutputFileTest : public testing::Test {
protected:
    void SetUp() override {
        // A writable array and not a pointer to a literal: mkdtemp puts the unique name over the
        // X's in place.
        char name[] = "/tmp/chansim-output-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override {
        // The single quotes hold because the path is the fixed prefix plus mkdtemp's letters and
        // digits. Links in the folder are removed as links, their targets are not followed.
        ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    std::string At(const std::string& name) const { return dir + "/" + name; }
    static void Put(const std::string& path, const std::string& text) {
        // The stream is a temporary object, so the file is flushed and closed at the end of this
        // statement and the next line of a test sees all of it.
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so tests compare with text that is
    // not empty to prove that the file is there.
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The names in the folder other than those listed.
    std::vector<std::string> Others(const std::vector<std::string>& known) const {
        // A temporary left beside its target, such as a.json.part-1234, matches no listed name and
        // is returned. A listed name that is missing is not reported; tests check for that
        // separately.
        std::vector<std::string> out;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            bool listed = false;
            for (const std::string& k : known) listed = listed || k == n;
            if (!listed) out.push_back(n);
        }
        closedir(d);
        return out;
    }
    std::string dir;
};

TEST_F(OutputFileTest, NewAndRegularFilesAreReplacedWhole) {
    OutputError error;
    // The empty braces are default rules: no inputs to protect, mode 0666 before the umask, and no
    // stop flag.
    ASSERT_TRUE(WriteOutputFile(At("a.json"), "first\n", {}, error)) << error.message;
    EXPECT_EQ(Get(At("a.json")), "first\n");
    // Under a umask of 022 a new file gets 0666 & ~022 = 0644, so 0600 after the second write
    // shows that the bits were taken from the replaced file.
    chmod(At("a.json").c_str(), 0600);
    ASSERT_TRUE(WriteOutputFile(At("a.json"), "second\n", {}, error)) << error.message;
    EXPECT_EQ(Get(At("a.json")), "second\n");
    struct stat info;
    ASSERT_EQ(stat(At("a.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";
    EXPECT_TRUE(Others({"a.json"}).empty());
}

TEST_F(OutputFileTest, SymbolicLinkIsFollowedAndStaysALink) {
    Put(At("real.json"), "old\n");
    ASSERT_EQ(symlink("real.json", At("link.json").c_str()), 0);
    // Two links in a row: link2.json leads to link.json and that to real.json. Both hold relative
    // names, which must be resolved in the link's own folder and not in the working directory.
    ASSERT_EQ(symlink("link.json", At("link2.json").c_str()), 0);
    OutputError error;
    ASSERT_TRUE(WriteOutputFile(At("link2.json"), "new\n", {}, error)) << error.message;
    struct stat info;
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat(At("link2.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(lstat(At("link.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Get(At("real.json")), "new\n");
    // A dangling link: its target is made.
    ASSERT_EQ(symlink("made.json", At("dangling.json").c_str()), 0);
    // Resolving stops at made.json, which does not exist, and takes it as the name of a new file.
    ASSERT_TRUE(WriteOutputFile(At("dangling.json"), "made\n", {}, error)) << error.message;
    EXPECT_EQ(Get(At("made.json")), "made\n");
    EXPECT_TRUE(Others({"real.json", "link.json", "link2.json", "dangling.json", "made.json"})
                    .empty());
}

TEST_F(OutputFileTest, RefusalsWithStatusTwo) {
    Put(At("config.ini"), "@M=1;\n");
    ASSERT_EQ(link(At("config.ini").c_str(), At("hard.json").c_str()), 0);
    ASSERT_EQ(symlink("config.ini", At("soft.json").c_str()), 0);
    ASSERT_EQ(symlink("loop-b", At("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", At("loop-b").c_str()), 0);
    ASSERT_EQ(mkdir(At("folder").c_str(), 0755), 0);
    OutputRules rules;
    // The same spelling as the first case's path, which selects the wording "an input of this
    // run". The hard and soft links reach the same inode under other names and get "the input",
    // with the input's name after it.
    rules.inputs = {At("config.ini")};
    struct Case {
        std::string path, says;
    } cases[] = {
        {At("config.ini"), "an input of this run"},
        {At("hard.json"), "the input"},  // another name of the same file
        {At("soft.json"), "the input"},
        {At("folder"), "is a directory"},
        {At("loop-a"), "cannot be resolved"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        OutputError error;
        EXPECT_FALSE(WriteOutputFile(c.path, "x", rules, error)) << c.path;
        EXPECT_EQ(error.status, kOutputRefused) << c.path;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << c.path << ": " << error.message;
    }
    // The refusals must come before any write: the input keeps its text, and no temporary appears
    // beside the refused names.
    EXPECT_EQ(Get(At("config.ini")), "@M=1;\n");
    EXPECT_TRUE(Others({"config.ini", "hard.json", "soft.json", "loop-a", "loop-b", "folder"})
                    .empty());
}

// Device nodes of the test's own (the null and the full device), so that
// a fault here can never replace the system's /dev/null; skipped where
// nodes cannot be made (not root, or a container that forbids it).
TEST_F(OutputFileTest, DeviceIsWrittenInPlace) {
    // If only the first node can be made, the skip still leaves it to TearDown, which removes the
    // whole folder.
    if (mknod(At("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(At("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make device nodes here";
    OutputError error;
    ASSERT_TRUE(WriteOutputFile(At("null"), "nothing\n", {}, error)) << error.message;
    struct stat info;
    ASSERT_EQ(lstat(At("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // A link to the device: the device is written, the link stays.
    ASSERT_EQ(symlink("null", At("to-null").c_str()), 0);
    ASSERT_TRUE(WriteOutputFile(At("to-null"), "nothing\n", {}, error)) << error.message;
    ASSERT_EQ(lstat(At("null").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // A full device fails the write with its reason and status 101.
    EXPECT_FALSE(WriteOutputFile(At("full"), "nothing\n", {}, error));
    EXPECT_EQ(error.status, kOutputNotWritten);
    // The word comes from the quoted path in the message, the next one from the system's text for
    // ENOSPC.
    EXPECT_NE(error.message.find("full"), std::string::npos) << error.message;
    EXPECT_NE(error.message.find("No space left"), std::string::npos) << error.message;
    ASSERT_EQ(lstat(At("full").c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // Into a device, a file another program wrote is copied and removed.
    OutputPlan plan;
    // For a device the plan already creates an empty scratch file, in TMPDIR or /tmp and so
    // outside the test folder. Put then fills it in the place of the other program.
    ASSERT_TRUE(PlanOutput(At("null"), {}, plan, error)) << error.message;
    EXPECT_TRUE(plan.in_place);
    Put(plan.temporary, "<svg/>\n");
    ASSERT_TRUE(CommitOutput(plan, {}, error)) << error.message;
    // Others cannot see the scratch file, which lies outside the folder, so its removal is checked
    // by its own path.
    EXPECT_NE(access(plan.temporary.c_str(), F_OK), 0);
    EXPECT_TRUE(Others({"null", "full", "to-null"}).empty());
}

TEST_F(OutputFileTest, FifoIsWrittenInPlace) {
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);
    // The two sides may open in either order: the reader's open blocks until a writer comes, and
    // the writer retries while there is no reader. The reader's loop ends only when the writer
    // closes its descriptor.
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        const int fd = open(At("pipe").c_str(), O_RDONLY);
        std::string got;
        char b[64];
        ssize_t n;
        while ((n = read(fd, b, sizeof b)) > 0) got.append(b, static_cast<size_t>(n));
        // _exit ends the child at once, so it does not run on into the parent's remaining tests or
        // flush the parent's buffered output a second time.
        _exit(got == "through\n" ? 0 : 1);
    }
    OutputError error;
    EXPECT_TRUE(WriteOutputFile(At("pipe"), "through\n", {}, error)) << error.message;
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat info;
    ASSERT_EQ(lstat(At("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(Others({"pipe"}).empty());
}

// A FIFO whose reader is missing or stuck gives up once the stop flag has
// been up a moment, with the file named, instead of holding the program in
// open() or write(); one whose reader takes the bytes gets them all, flag
// or not. Each write runs in a child so that a write that never returns
// fails the case (after a minute) instead of hanging the test.
TEST_F(OutputFileTest, FifoWaitEndsOnTheStopFlag) {
    enum class Reader { kNone, kStuck, kReadsAll, kLate };
    struct Case {
        const char* what;
        Reader reader;
        bool flag;          // the stop flag raised (at once, or after 200 ms for kNone)
        size_t size;        // bytes written
        bool written;       // WriteOutputFile's result
        const char* says;   // in the message of a stopped write
    };
    // A size of 1 << 20 is 1 MiB, more than a pipe holds by default, so the writer must meet a
    // full pipe and wait for room. Without a reader the open never succeeds, so there 10 bytes are
    // enough.
    const Case cases[] = {
        {"no reader, flag raised while waiting", Reader::kNone, true, 10, false,
         "is a FIFO that no program opened for reading before the stop"},
        {"a reader that reads nothing", Reader::kStuck, true, 1 << 20, false,
         "is a FIFO whose reader took no more before the stop; what it got is cut short"},
        {"a reader that takes everything", Reader::kReadsAll, true, 1 << 20, true, ""},
        {"a reader that comes late, no flag", Reader::kLate, false, 1 << 20, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pipe = At("pipe");
        // Removes the FIFO of the case before; in the first case there is none and the failure
        // does not matter.
        unlink(pipe.c_str());
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        pid_t reader = -1;
        if (c.reader != Reader::kNone) {
            reader = fork();
            ASSERT_GE(reader, 0);
            if (reader == 0) {
                // At 20 ms a step, the writer finds no reader for about 300 / 20 = 15 tries before
                // this one opens the FIFO.
                if (c.reader == Reader::kLate) usleep(300000);
                const int fd = open(pipe.c_str(), O_RDONLY);
                if (c.reader == Reader::kStuck) {
                    pause();  // holds the FIFO open, reads nothing
                    _exit(0);
                }
                size_t got = 0;
                char b[4096];
                ssize_t n;
                while ((n = read(fd, b, sizeof b)) > 0) got += static_cast<size_t>(n);
                _exit(got == c.size ? 0 : 1);
            }
        }
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // With a reader the flag is up from the start, so the case that reads everything shows
            // that a raised flag alone does not cut the output short. Without a reader it starts
            // down and the thread below raises it, when the writer is already waiting.
            std::atomic<bool> stop{c.flag && c.reader != Reader::kNone};
            std::thread raise;
            if (c.flag && c.reader == Reader::kNone)
                raise = std::thread([&stop] {
                    usleep(200000);
                    stop.store(true);
                });
            OutputRules rules;
            rules.stop = &stop;
            OutputError error;
            const bool ok = WriteOutputFile(pipe, std::string(c.size, 'x'), rules, error);
            if (raise.joinable()) raise.join();
            // A stopped write must match the whole message and not a part of it: the quoted path,
            // the table's words and, without a reader, the ending that the table leaves out. For a
            // write that succeeds only the result counts here; its bytes are checked by the
            // reader.
            const bool right =
                ok == c.written &&
                (ok || (error.stopped && error.status == kOutputNotWritten &&
                        error.message == "\"" + pipe + "\" " + c.says +
                                             (c.reader == Reader::kNone
                                                  ? "; nothing was written into it"
                                                  : "")));
            // A failed expectation in a forked child would not reach the parent's test result, so
            // the verdict travels as the exit status.
            _exit(right ? 0 : 1);
        }
        // While the child runs, waitpid returns 0 and leaves this value alone, and -1 does not
        // count as a normal exit, so a timeout falls into the branch that kills the writer.
        int status = -1;
        // 600 looks 100 ms apart make the minute. A stopped write should need little over a
        // second: up to 200 ms until the flag, then about 50 steps of 20 ms.
        for (int waited = 0; waited < 600 && waitpid(writer, &status, WNOHANG) == 0; ++waited)
            usleep(100000);
        if (!WIFEXITED(status)) {
            kill(writer, SIGKILL);
            waitpid(writer, &status, 0);
            ADD_FAILURE() << "the write did not return";
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "result or message";
        }
        if (reader > 0) {
            // This reader sleeps until a signal comes, so it must be killed before the wait below,
            // which would otherwise not return. The others end by themselves once the writer's end
            // is closed.
            if (c.reader == Reader::kStuck) kill(reader, SIGKILL);
            int read_status = 0;
            waitpid(reader, &read_status, 0);
            if (c.reader != Reader::kStuck)
                EXPECT_TRUE(WIFEXITED(read_status) && WEXITSTATUS(read_status) == 0)
                    << "the reader got other bytes";
        }
        EXPECT_TRUE(Others({"pipe"}).empty());
    }
}

TEST_F(OutputFileTest, FailedRenameLeavesNoTemporary) {
    // The name turns into a folder with a file in it while the run goes
    // on: the final rename fails.
    OutputPlan plan;
    OutputError error;
    ASSERT_TRUE(PlanOutput(At("late.json"), {}, plan, error)) << error.message;
    // The folder is made after the plan, so PlanOutput's refusal of a directory no longer applies.
    // WriteOutput fills the temporary and fails only at the rename, hence status 101 and not 2.
    ASSERT_EQ(mkdir(At("late.json").c_str(), 0755), 0);
    Put(At("late.json/inside"), "x");
    EXPECT_FALSE(WriteOutput(plan, "counts\n", {}, error));
    EXPECT_EQ(error.status, kOutputNotWritten);
    EXPECT_NE(error.message.find("late.json"), std::string::npos) << error.message;
    // The text after << is evaluated only when the expectation fails, so [0] is not applied to an
    // empty list.
    EXPECT_TRUE(Others({"late.json"}).empty()) << "temporary left: " << Others({"late.json"})[0];
}

TEST_F(OutputFileTest, CommitOfAnotherProgramsFile) {
    OutputPlan plan;
    OutputError error;
    ASSERT_TRUE(PlanOutput(At("plot.svg"), {}, plan, error)) << error.message;
    // Stands in for the other program: for a plain name the plan only chooses the temporary's
    // name, and this line creates the file.
    Put(plan.temporary, "<svg/>\n");
    ASSERT_TRUE(CommitOutput(plan, {}, error)) << error.message;
    EXPECT_EQ(Get(At("plot.svg")), "<svg/>\n");
    // A failed rename removes the other program's file too.
    ASSERT_TRUE(PlanOutput(At("late.svg"), {}, plan, error)) << error.message;
    // The plan was reset by the second PlanOutput, so this is the temporary of late.svg and no
    // longer that of plot.svg.
    Put(plan.temporary, "<svg/>\n");
    ASSERT_EQ(mkdir(At("late.svg").c_str(), 0755), 0);
    Put(At("late.svg/inside"), "x");
    EXPECT_FALSE(CommitOutput(plan, {}, error));
    // The failed commit must leave the earlier plot in place and nothing new beside it.
    EXPECT_TRUE(Others({"plot.svg", "late.svg"}).empty());
}

}  // namespace
