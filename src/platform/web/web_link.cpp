// link() for the browser's file system, which has no hard links (the C
// library's link() always fails there).
//
// Saving never replaces a file: the finished temporary is linked to its name,
// which fails when the name is taken, and the temporary is then removed. A
// copy created with O_EXCL does the same: it fails with EEXIST when the name
// is taken, and nothing else runs between the copy and the removal.
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

extern "C" int link(const char* existing, const char* target) {
    const int in = ::open(existing, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    const int out = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        errno = err;
        return -1;
    }
    char buffer[16384];
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            done += w;
        }
        if (err) break;
    }
    ::close(in);
    if (::close(out) != 0 && !err) err = errno;
    if (err) {
        ::unlink(target);  // no half-made file under the name
        errno = err;
        return -1;
    }
    return 0;
}
