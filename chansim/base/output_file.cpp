#include "base/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// As many links as the kernel follows in one path before it says ELOOP.
constexpr int kMaxLinks = 40;

std::string Quote(const std::string& path) { return "\"" + path + "\""; }

OutputError Refusal(const std::string& message) { return OutputError{kOutputRefused, message, ""}; }

OutputError WriteFailure(const std::string& path, int err) {
    return OutputError{kOutputNotWritten, "cannot write " + Quote(path) + ": " + std::strerror(err),
                       std::strerror(err)};
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);  // with its slash ("/" for the root)
}

// Follows symbolic links from `path` until a name that is not a link (or
// does not exist). False with errno ELOOP after kMaxLinks links, or the
// error of lstat/readlink.
bool FollowLinks(const std::string& path, std::string& target) {
    std::string name = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info;
        if (lstat(name.c_str(), &info) != 0) {
            if (errno != ENOENT) return false;
            target = name;  // a new file (or a dangling link's target)
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = name;
            return true;
        }
        char link[4096];
        const ssize_t n = readlink(name.c_str(), link, sizeof link - 1);
        if (n < 0) return false;
        if (n == static_cast<ssize_t>(sizeof link - 1)) {
            errno = ENAMETOOLONG;
            return false;
        }
        link[n] = '\0';
        name = link[0] == '/' ? std::string(link) : DirectoryOf(name) + link;
    }
    errno = ELOOP;
    return false;
}

// The input of rules that `name` is (by device and inode), or nullptr.
const std::string* InputAt(const std::string& name, const OutputRules& rules) {
    struct stat out;
    if (stat(name.c_str(), &out) != 0) return nullptr;
    for (const std::string& input : rules.inputs) {
        struct stat in;
        if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return &input;
    }
    return nullptr;
}

bool WriteAllBytes(int fd, const char* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = write(fd, data + sent, size - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// How long a FIFO's writer waits between two looks at its reader and the
// stop flag: short beside a person's patience or a batch system's grace
// time, long beside the cost of one open() or poll().
constexpr int kFifoStepMilliseconds = 20;
// Once the stop flag is up, a FIFO is given this many more steps (one
// second) with no reader or no byte taken before the write gives up: a
// reader that keeps taking the bytes is not cut short by a stop that came
// before or while it read, one that is gone or stuck does not hold the
// program.
constexpr int kStoppedSteps = 50;

bool Stopped(const OutputRules& rules) { return rules.stop != nullptr && rules.stop->load(); }

OutputError StopFailure(const std::string& path, const std::string& what) {
    OutputError error{kOutputNotWritten, Quote(path) + " is a FIFO " + what, "stopped"};
    error.stopped = true;
    return error;
}

// Opens a FIFO for writing without blocking in open(): with no reader that
// fails at once (ENXIO) and is tried again every step until a reader comes
// or the stop flag has been up for kStoppedSteps steps. A blocking open() would wait for the reader inside
// the kernel, where a handler that only sets the flag cannot end it (the
// call is restarted). -1 with the error.
int OpenFifo(const OutputPlan& plan, const OutputRules& rules, OutputError& error) {
    for (int stopped_steps = 0;;) {
        const int fd = open(plan.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno == EINTR) continue;
        if (errno != ENXIO) {
            error = WriteFailure(plan.path, errno);
            return -1;
        }
        if (Stopped(rules) && ++stopped_steps > kStoppedSteps) {
            error = StopFailure(plan.path,
                                "that no program opened for reading before the stop; nothing "
                                "was written into it");
            return -1;
        }
        poll(nullptr, 0, kFifoStepMilliseconds);
    }
}

// Writes into a FIFO opened without blocking: while the pipe is full, waits
// for room a step at a time, looking at the stop flag between the steps.
bool WriteFifoBytes(int fd, const std::string& bytes, const OutputPlan& plan,
                    const OutputRules& rules, OutputError& error) {
    size_t sent = 0;
    int stopped_steps = 0;  // steps with the flag up and no byte taken
    while (sent < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            stopped_steps = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (Stopped(rules) && ++stopped_steps > kStoppedSteps) {
                error = StopFailure(plan.path,
                                    "whose reader took no more before the stop; what it got is "
                                    "cut short");
                return false;
            }
            pollfd room{fd, POLLOUT, 0};
            poll(&room, 1, kFifoStepMilliseconds);
            continue;
        }
        error = WriteFailure(plan.path, n == 0 ? EIO : errno);
        return false;
    }
    return true;
}

// Opens a device or FIFO for writing, as it is (no creation, no truncation).
bool WriteInPlace(const OutputPlan& plan, const std::string& bytes, const OutputRules& rules,
                  OutputError& error) {
    if (plan.fifo) {
        const int fd = OpenFifo(plan, rules, error);
        if (fd < 0) return false;
        bool ok = WriteFifoBytes(fd, bytes, plan, rules, error);
        if (close(fd) != 0 && ok) {
            error = WriteFailure(plan.path, errno);
            ok = false;
        }
        return ok;
    }
    const int fd = open(plan.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = WriteFailure(plan.path, errno);
        return false;
    }
    bool ok = WriteAllBytes(fd, bytes.data(), bytes.size());
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) error = WriteFailure(plan.path, err);
    return ok;
}

// The permission bits a replacement gets: those of the file it replaces,
// else the rules' mode for a new file.
bool ExistingMode(const std::string& target, mode_t& mode) {
    struct stat info;
    if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    mode = info.st_mode & 0777;  // never set-id bits on a file we made
    return true;
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            errno = err;
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

}  // namespace

bool PlanOutput(const std::string& path, const OutputRules& rules, OutputPlan& plan,
                OutputError& error) {
    plan = OutputPlan{};
    plan.path = path;
    if (path.empty()) {
        error = Refusal("the file name is empty");
        return false;
    }
    if (!FollowLinks(path, plan.target)) {
        error = Refusal(Quote(path) + " cannot be resolved: " + std::strerror(errno));
        return false;
    }
    if (const std::string* input = InputAt(plan.target, rules)) {
        error = Refusal(Quote(path) + " is " +
                        (*input == path ? std::string("an input of this run")
                                        : "the input " + Quote(*input) + " of this run") +
                        "; it is not written over");
        return false;
    }
    struct stat info;
    if (lstat(plan.target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = Refusal(Quote(path) + " is a directory");
            return false;
        }
        if (S_ISSOCK(info.st_mode)) {
            error = Refusal(Quote(path) + " is a socket");
            return false;
        }
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode)) {
            plan.in_place = true;
            plan.fifo = S_ISFIFO(info.st_mode);
            // A scratch file for CommitOutput, made at once under a name no
            // one else can have taken.
            const char* dir = std::getenv("TMPDIR");
            std::string scratch = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") +
                                  "/chansim-output-XXXXXX";
            const int fd = mkstemp(scratch.data());
            if (fd < 0) {
                error = WriteFailure(scratch, errno);
                return false;
            }
            close(fd);
            plan.temporary = scratch;
            return true;
        }
    }
    plan.temporary = plan.target + ".part-" + std::to_string(getpid());
    if (InputAt(plan.temporary, rules) != nullptr) {
        error = Refusal("the temporary name " + Quote(plan.temporary) + " of " + Quote(path) +
                        " is an input of this run");
        return false;
    }
    return true;
}

bool WriteOutput(const OutputPlan& plan, const std::string& bytes, const OutputRules& rules,
                 OutputError& error) {
    if (plan.in_place) {
        DiscardOutput(plan);  // the scratch file is not needed
        return WriteInPlace(plan, bytes, rules, error);
    }
    mode_t mode = rules.mode;
    const bool keep_mode = ExistingMode(plan.target, mode);
    // O_EXCL | O_NOFOLLOW: the temporary is a new file of ours, never a
    // link planted under its name. A leftover of an earlier run of the
    // same process number is removed first.
    int fd = open(plan.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  mode);
    if (fd < 0 && errno == EEXIST && unlink(plan.temporary.c_str()) == 0)
        fd = open(plan.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  mode);
    if (fd < 0) {
        error = WriteFailure(plan.path, errno);
        return false;
    }
    bool ok = WriteAllBytes(fd, bytes.data(), bytes.size());
    int err = errno;
    if (ok && keep_mode && fchmod(fd, mode) != 0) {
        ok = false;
        err = errno;
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(plan.temporary.c_str());
        error = WriteFailure(plan.path, err);
        return false;
    }
    return CommitOutput(plan, rules, error);
}

bool CommitOutput(const OutputPlan& plan, const OutputRules& rules, OutputError& error) {
    if (plan.in_place) {
        std::string bytes;
        const bool read = ReadWhole(plan.temporary, bytes);
        const int err = errno;
        DiscardOutput(plan);
        if (!read) {
            error = WriteFailure(plan.temporary, err);
            return false;
        }
        return WriteInPlace(plan, bytes, rules, error);
    }
    // What the name is now, once more: it may have changed while the run
    // went on.
    if (const std::string* input = InputAt(plan.target, rules)) {
        DiscardOutput(plan);
        error = Refusal(Quote(plan.path) + " is the input " + Quote(*input) +
                        " of this run; it is not written over");
        return false;
    }
    if (std::rename(plan.temporary.c_str(), plan.target.c_str()) != 0) {
        const int err = errno;
        DiscardOutput(plan);
        error = WriteFailure(plan.path, err);
        return false;
    }
    return true;
}

bool ProbeOutput(const OutputPlan& plan, OutputError& error) {
    if (plan.in_place) return true;
    const int fd = open(plan.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
    if (fd < 0) {
        error = WriteFailure(plan.path, errno);
        return false;
    }
    close(fd);
    unlink(plan.temporary.c_str());
    return true;
}

void DiscardOutput(const OutputPlan& plan) {
    if (!plan.temporary.empty()) unlink(plan.temporary.c_str());
}

bool WriteOutputFile(const std::string& path, const std::string& bytes, const OutputRules& rules,
                     OutputError& error) {
    OutputPlan plan;
    return PlanOutput(path, rules, plan, error) && WriteOutput(plan, bytes, rules, error);
}
