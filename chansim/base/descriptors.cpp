#include "base/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;  // open
        // open() takes the lowest free number, which is fd since the lower
        // ones are open by now.
        const int mode = fd == 2 ? O_WRONLY : O_RDONLY;
        const int got = open("/dev/null", mode | O_NOCTTY);
        if (got >= 0 && got != fd) {
            dup2(got, fd);
            close(got);
        }
    }
}
