#include "files/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OutputOpen(OutputFile& file, const std::string& path) {
    file.fd = -1;
    file.path = path;
    file.temporary.clear();
    file.error_number = 0;
    file.standard_output = path == "-";
    if (file.standard_output) {
        file.fd = STDOUT_FILENO;
        return true;
    }
    struct stat existing;
    if (path.empty() || path.back() == '/' ||
        (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))) {
        file.error_number = EISDIR;
        return false;
    }
    // The temporary name: a hidden name beside the file, in the same folder,
    // so that the rename neither copies nor crosses file systems.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = folder + "." + base + ".XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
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
    return true;
}

bool OutputCommit(OutputFile& file) {
    if (file.standard_output) {
        file.fd = -1;
        return true;
    }
    const int fd = file.fd;
    file.fd = -1;
    if (fd >= 0 && ::close(fd) != 0) {
        file.error_number = errno;
        ::unlink(file.temporary.c_str());
        return false;
    }
    if (::rename(file.temporary.c_str(), file.path.c_str()) != 0) {
        file.error_number = errno;
        ::unlink(file.temporary.c_str());
        return false;
    }
    return true;
}

void OutputDiscard(OutputFile& file) {
    if (file.standard_output) {
        file.fd = -1;
        return;
    }
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
}
