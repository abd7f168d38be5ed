/*
 * Reads whole files under a size limit and replaces files in one step. A read checks the opened
 * descriptor, not the path, so the file that is checked is the file that is read. A write fills a
 * temporary in the target's own folder, and the order matters: write, fsync, name it if it has no
 * name yet, close, rename. A failure at any of these steps leaves the target as it was.
 */
#include "desktop/files.h"

#include "platform/replacing_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {
namespace {

// Multiples of 1024 are shown in KB: 65536 gives "64 KB", 1500 gives "1500 bytes".
std::string sizeText(std::size_t bytes) {
    return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KB" : std::to_string(bytes) + " bytes";
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the text, so each turn goes on from the bytes already done.
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message.
            if (w == 0) errno = ENOSPC;
            return false;
        }
        done += std::size_t(w);
    }
    return true;
}

}  // namespace

bool readFile(const std::string& path, std::string& text, std::string& error, std::size_t limit) {
    text.clear();
    error.clear();
    // O_NONBLOCK: a FIFO would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) error = std::strerror(errno);
        return false;
    }
    // Zeroed, so that a failed fstat leaves a mode that is no folder and reports "not a regular
    // file".
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    } else if (std::size_t(st.st_size) > limit) {
        error = "larger than " + sizeText(limit);
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            text.append(buffer, std::size_t(n));
            // One that grows while it is read is held to the same limit.
            if (text.size() > limit) {
                error = "larger than " + sizeText(limit);
                break;
            }
        }
    }
    ::close(fd);
    // The error text doubles as the result; a read that broke off midway hands back no partial
    // text.
    if (!error.empty()) text.clear();
    return error.empty();
}

bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    const std::string target = platform::replacedFile(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device, a FIFO, a folder or a link to nothing: never replaced by a file.
        error = S_ISLNK(st.st_mode) ? "a link to a missing file" : "not a regular file";
        return false;
    }
    const std::string folder = platform::folderOf(target);
    std::string temp;
    // Unnamed while written: a kill then leaves nothing. Named through
    // /proc once complete.
    int fd = ::access("/proc/self/fd", X_OK) == 0 ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644) : -1;
    if (fd < 0) {
        // No unnamed files on this file system: a hidden named one.
        do {
            temp = platform::temporaryNameBeside(target);
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        } while (fd < 0 && errno == EEXIST);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    // Taken at once, because the calls that follow may change errno.
    int err = ok ? 0 : errno;
    platform::removeStaleTemporaries(target);
    if (ok && temp.empty()) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        do {
            temp = platform::temporaryNameBeside(target);
            // AT_SYMLINK_FOLLOW links the open file itself instead of the /proc entry pointing to
            // it. linkat never replaces an existing name; it fails with EEXIST and the loop tries
            // another.
            ok = ::linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
        } while (!ok && errno == EEXIST);
        if (!ok) {
            err = errno;
            // No name was made here, so the cleanup below must not unlink one.
            temp.clear();
        }
    }
    // close can still report a failed write; an earlier error takes precedence over it.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        error = std::strerror(err ? err : EIO);
        if (!temp.empty()) ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace desktop
