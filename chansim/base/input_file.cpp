#include "base/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenInputFile(const char* path, char (&reason)[kInputReasonSize], bool& missing) {
    reason[0] = '\0';
    missing = false;
    // O_NONBLOCK: opening a FIFO that has no writer returns at once instead
    // of waiting for one; the kind test below then refuses it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        missing = true;
        std::snprintf(reason, sizeof reason, "%s: %s", path, std::strerror(errno));
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        std::snprintf(reason, sizeof reason, "%s: %s", path, std::strerror(errno));
        close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        std::snprintf(reason, sizeof reason, "%s: not a regular file", path);
        close(fd);
        return -1;
    }
    // A regular file is read with ordinary blocking reads.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}
