#include "platform/replacing_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

std::string baseOf(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The digits at the start of `s` as a number (at most nine of them, so that
// it fits a pid), and what follows them; false when there are none.
bool leadingNumber(std::string_view& s, long& value) {
    std::size_t n = 0;
    value = 0;
    while (n < s.size() && n < 9 && s[n] >= '0' && s[n] <= '9') value = value * 10 + (s[n++] - '0');
    if (n == 0 || (n < s.size() && s[n] >= '0' && s[n] <= '9')) return false;
    s.remove_prefix(n);
    return true;
}

// The pid of a temporary of `base` named `entry` (".BASE.PID.N" or
// ".BASE.PID.tmp"); 0 when `entry` is not one.
long temporaryOwner(std::string_view entry, const std::string& base) {
    if (entry.size() < base.size() + 2 || entry[0] != '.' || entry.substr(1, base.size()) != base ||
        entry[base.size() + 1] != '.')
        return 0;
    entry.remove_prefix(base.size() + 2);
    long pid = 0, n = 0;
    if (!leadingNumber(entry, pid) || pid <= 0 || entry.empty() || entry[0] != '.') return 0;
    entry.remove_prefix(1);
    if (entry == "tmp") return pid;
    return leadingNumber(entry, n) && entry.empty() ? pid : 0;
}

}  // namespace

std::string folderOf(const std::string& name) {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

std::string replacedFile(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (!resolved) return name;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

std::string temporaryNameBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d.%u", static_cast<int>(::getpid()), ++counter);
    return folderOf(target) + "/." + baseOf(target) + suffix;
}

void removeStaleTemporaries(const std::string& target) {
    const std::string folder = folderOf(target), base = baseOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const long self = static_cast<long>(::getpid());
    while (const dirent* e = ::readdir(dir)) {
        const long pid = temporaryOwner(e->d_name, base);
        if (pid == 0 || pid == self) continue;
        // Gone for sure only when there is no such process at all (EPERM: it
        // runs, under another user).
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

}  // namespace platform
