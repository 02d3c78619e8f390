#include "base/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/termination.h"

namespace {

// The folder part of a path, with its slash ("" for none).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The name a symbolic link finally names, following a chain of links
// (relative targets are taken from the link's folder); false with errno
// set for a loop or a link that cannot be read.
bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat link;
        if (::lstat(target.c_str(), &link) != 0) return errno == ENOENT;  // names nothing yet
        if (!S_ISLNK(link.st_mode)) return true;
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t n = ::readlink(target.c_str(), text.data(), text.size() - 1);
        if (n < 0) return false;
        const std::string next(text.data(), static_cast<std::size_t>(n));
        target = !next.empty() && next[0] == '/' ? next : FolderOf(target) + next;
    }
    errno = ELOOP;
    return false;
}

}  // namespace

bool OutputOpen(OutputFile& file, const std::string& path, const std::vector<std::string>& inputs) {
    file.fd = -1;
    file.path = path;
    file.temporary.clear();
    file.error_number = 0;
    file.input.clear();
    file.standard_output = path == "-";
    file.direct = file.standard_output;
    if (file.standard_output) {
        file.fd = STDOUT_FILENO;
        return true;
    }
    if (path.empty()) {  // names no file at all
        file.error_number = ENOENT;
        return false;
    }
    struct stat existing;
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (path.back() == '/' || (exists && S_ISDIR(existing.st_mode))) {
        file.error_number = EISDIR;
        return false;
    }
    if (exists) {
        for (const std::string& input : inputs) {
            struct stat read_file;
            if (::stat(input.c_str(), &read_file) == 0 && read_file.st_dev == existing.st_dev &&
                read_file.st_ino == existing.st_ino) {
                file.input = input;
                return false;
            }
        }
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
    std::string target;
    if (!FollowLinks(path, target)) {
        file.error_number = errno;
        return false;
    }
    file.path = target;
    // The temporary name: a hidden name beside the file, in the same folder,
    // so that the rename neither copies nor crosses file systems.
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(folder.size());
    std::string name = folder + "." + base + ".XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    WatchTerminationSignals();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        file.path = path;
        file.error_number = errno;
        return false;
    }
    SetPendingTemporary(pattern.data());
    // mkstemp creates the file for its owner only; give it the mode that
    // creating the file directly would have given.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file.fd = fd;
    file.temporary = pattern.data();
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
    if (TerminationSignal() != 0) {
        OutputDiscard(file);
        EndByTermination();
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
    SetPendingTemporary(nullptr);
    if (TerminationSignal() != 0 && !ok) EndByTermination();
    return ok;
}

void OutputDiscard(OutputFile& file) {
    if (file.standard_output) {
        file.fd = -1;
        return;
    }
    if (file.direct) {
        if (file.fd >= 0) ::close(file.fd);
        file.fd = -1;
        return;
    }
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    SetPendingTemporary(nullptr);
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
}

std::string OutputFailureReason(const OutputFile& file) {
    if (!file.input.empty())
        return "it is " + file.input + ", an input of this run, which an output never replaces";
    return std::strerror(file.error_number);
}
