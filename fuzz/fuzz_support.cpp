#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

namespace {

// A writable array, because mkdtemp puts the final name in place of the X's and RemoveScratch
// needs it.
char scratch[] = "/tmp/satlink-fuzz-XXXXXX";

// What cannot be removed stays; the walk goes on with the rest.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

// At a normal end the scratch directory goes away with the files and
// folders the targets make in it (after a finding it stays).
void RemoveScratch() {
    if (chdir("/") == 0) nftw(scratch, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

void FuzzStartUp() {
    static bool done = false;
    if (done) return;
    done = true;
    if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) {
        std::perror("fuzz: scratch directory");
        std::abort();
    }
    std::atexit(RemoveScratch);
    const int null_in = open("/dev/null", O_RDONLY);
    const int null_out = open("/dev/null", O_WRONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(null_out, STDOUT_FILENO);
    close(null_in);
    close(null_out);
}

void FuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::perror(name);
        std::abort();
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            std::perror(name);
            std::abort();
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

int FuzzLowestFreeDescriptor() {
    const int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0) close(fd);
    return fd;
}

void FuzzCloseFrom(int first) {
    // Spares the standard streams and also covers the -1 of a failed open.
    if (first < 3) return;
    for (int fd = first; fd < first + 8; ++fd) close(fd);
}

void FuzzFail(const char* what, double value) {
    std::fprintf(stderr, "fuzz: broken promise: %s (value %.17g)\n", what, value);
    // abort skips the atexit handlers, so the input files stay for inspection.
    std::abort();
}
