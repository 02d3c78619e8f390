#include "files/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary file being written, for the signal handler below: Ctrl-C or
// a termination signal removes it before the process ends, so that nothing
// is left behind. The one piece of state outside the caller's records,
// because a signal handler can reach nothing else.
char pending_temporary[4096];

void RemovePendingAndEnd(int signal_number) {
    if (pending_temporary[0] != '\0') ::unlink(pending_temporary);
    std::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void WatchSignals(const std::string& temporary) {
    if (temporary.size() >= sizeof pending_temporary) return;
    std::memcpy(pending_temporary, temporary.c_str(), temporary.size() + 1);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current;
        if (::sigaction(s, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = RemovePendingAndEnd;
        sigemptyset(&action.sa_mask);
        ::sigaction(s, &action, nullptr);
    }
}

void StopWatching() { pending_temporary[0] = '\0'; }

}  // namespace

bool OutputOpen(OutputFile& file, const std::string& path) {
    file.fd = -1;
    file.path = path;
    file.temporary.clear();
    file.error_number = 0;
    file.standard_output = path == "-";
    file.direct = file.standard_output;
    if (file.standard_output) {
        file.fd = STDOUT_FILENO;
        return true;
    }
    struct stat existing;
    const bool exists = !path.empty() && ::stat(path.c_str(), &existing) == 0;
    if (path.empty() || path.back() == '/' || (exists && S_ISDIR(existing.st_mode))) {
        file.error_number = EISDIR;
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device, a pipe or a socket: written in place.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            file.error_number = errno;
            return false;
        }
        file.fd = fd;
        file.direct = true;
        return true;
    }
    // Through a symbolic link: the file it names is the one to replace.
    std::string target = path;
    struct stat link;
    if (exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            file.error_number = errno;
            return false;
        }
        target = resolved;
        std::free(resolved);
    }
    file.path = target;
    // The temporary name: a hidden name beside the file, in the same folder,
    // so that the rename neither copies nor crosses file systems.
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string name = folder + "." + base + ".XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        file.path = path;
        file.error_number = errno;
        return false;
    }
    // mkstemp creates the file for its owner only; give it the mode that
    // creating the file directly would have given.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file.fd = fd;
    file.temporary = pattern.data();
    WatchSignals(file.temporary);
    return true;
}

bool OutputCommit(OutputFile& file) {
    if (file.standard_output) {
        file.fd = -1;
        return true;
    }
    if (file.direct) {
        const int fd = file.fd;
        file.fd = -1;
        if (::close(fd) != 0) {
            file.error_number = errno;
            return false;
        }
        return true;
    }
    const int fd = file.fd;
    file.fd = -1;
    bool ok = true;
    if (fd >= 0 && ::close(fd) != 0) {
        file.error_number = errno;
        ok = false;
    } else if (::rename(file.temporary.c_str(), file.path.c_str()) != 0) {
        file.error_number = errno;
        ok = false;
    }
    if (!ok) ::unlink(file.temporary.c_str());
    StopWatching();
    return ok;
}

void OutputDiscard(OutputFile& file) {
    if (file.standard_output) {
        file.fd = -1;
        return;
    }
    if (file.direct) {
        ::close(file.fd);
        file.fd = -1;
        return;
    }
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    StopWatching();
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
}
