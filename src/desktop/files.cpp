/*
 * Reads whole files into strings and replaces files by way of a temporary one; both functions
 * report failure through their result and an error text.
 */
#include "desktop/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace desktop {

bool readFile(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    error.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // A missing file is told apart by its empty error text, so callers can treat it as normal.
        if (errno != ENOENT) error = std::strerror(errno);
        return false;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) error = "read error";
    return !bad;
}

bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    const std::size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The same directory means the same file system, which rename needs. For "cfg/a.txt" and
    // process 77 this gives "cfg/.a.txt.77.tmp".
    const std::string temp = dir + "." + base + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        // write may accept fewer bytes than asked, so the loop goes on from done; an interrupted
        // call is simply repeated.
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += std::size_t(w);
    }
    const int writeErrno = done < text.size() ? (errno ? errno : EIO) : 0;
    const bool synced = writeErrno == 0 && ::fsync(fd) == 0;
    // Saved at once, because close may change errno.
    const int syncErrno = errno;
    ::close(fd);
    if (!synced || ::rename(temp.c_str(), path.c_str()) != 0) {
        // The message is built before unlink, which could overwrite the errno left by rename.
        error = std::strerror(writeErrno ? writeErrno : (!synced ? syncErrno : errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace desktop
