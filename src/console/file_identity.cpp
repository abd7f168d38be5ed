#include "console/file_identity.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kSettleNs = 2'000'000'000;

std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& name) {
    // The clock first: times at or after it (less the margin) are too recent
    // for a change within the same timestamp step to be told apart.
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return std::nullopt;
    struct stat st{};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileIdentity id;
    id.device = std::uint64_t(st.st_dev);
    id.inode = std::uint64_t(st.st_ino);
    id.size = std::int64_t(st.st_size);
    id.modifiedNs = nanoseconds(st.st_mtim);
    id.changedNs = nanoseconds(st.st_ctim);
    const std::int64_t limit = nanoseconds(now) - kSettleNs;
    id.settled = id.modifiedNs < limit && id.changedNs < limit;
    return id;
}

namespace {

// File systems whose every change, made on this machine, the kernel reports
// to a watch. Changes on a network file system made elsewhere are not
// reported; neither is anything of a file system not named here.
bool reportsEveryChange(int folder) {
    struct statfs fs{};
    if (::fstatfs(folder, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x794C7630:  // overlay (containers)
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
        return true;
    default:
        return false;
    }
}

// The signals of every watch's reports, counted: a change of the count
// since a watch last read its queue means its queue may hold a report.
std::atomic<unsigned> reportSignals{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

void countReport(int) { reportSignals.fetch_add(1, std::memory_order_relaxed); }

// Whether SIGIO is ours: taken once, and only when nobody else has it.
bool ownReportSignal() {
    static bool ours = [] {
        struct sigaction old{};
        if (::sigaction(SIGIO, nullptr, &old) != 0) return false;
        if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return false;
        struct sigaction mine{};
        mine.sa_handler = countReport;
        sigemptyset(&mine.sa_mask);
        // Calls the signal cuts short go on as if it had not come.
        mine.sa_flags = SA_RESTART;
        return ::sigaction(SIGIO, &mine, nullptr) == 0;
    }();
    return ours;
}

constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

ChangeWatch::~ChangeWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool ChangeWatch::watch(const std::string& name) {
    if (broken_) return false;
    if (fd_ < 0) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            broken_ = true;
            return false;
        }
        const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool local = folder >= 0 && reportsEveryChange(folder);
        if (folder >= 0) ::close(folder);
        folder_ = local ? ::inotify_add_watch(fd_, ".", kFolderEvents) : -1;
        if (folder_ < 0) {
            broken_ = true;
            return false;
        }
        arm();
    }
    // The name itself must be the file: a change behind a symbolic link
    // would reach neither watch.
    struct stat st{};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The same file gives the same watch; a new file under the name a new one.
    const int wd = ::inotify_add_watch(fd_, name.c_str(), kFileEvents | IN_DONT_FOLLOW);
    if (wd < 0) return false;
    for (auto& [fileWd, fileName] : files_)
        if (fileName == name) {
            fileWd = wd;
            return true;
        }
    files_.emplace_back(wd, name);
    return true;
}

void ChangeWatch::arm() {
    sigset_t blocked;
    if (::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGIO) != 0) return;
    if (!ownReportSignal()) return;
    const f_owner_ex owner{F_OWNER_TID, ::gettid()};
    if (::fcntl(fd_, F_SETOWN_EX, &owner) != 0) return;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_ASYNC) != 0) return;
    armed_ = true;
    owner_ = std::this_thread::get_id();
    // A report queued before the signal was set sent none: the first ask
    // reads the queue.
    signalled_ = reportSignals.load(std::memory_order_relaxed) - 1;
}

std::uint64_t ChangeWatch::generation() {
    if (broken_ || fd_ < 0) return ++generation_;
    if (armed_ && owner_ == std::this_thread::get_id()) {
        const unsigned now = reportSignals.load(std::memory_order_relaxed);
        if (now == signalled_) return generation_;
        // Taken before the queue is read: a report after this signals again.
        signalled_ = now;
    }
    drain();
    return broken_ ? ++generation_ : generation_;
}

void ChangeWatch::drain() {
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {
            broken_ = true;
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                ++generation_;  // reports were lost: anything may have changed
            } else if (e->wd == folder_) {
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                    broken_ = true;  // the names no longer lead where they did
                    return;
                }
                // A name coming or going: one of ours now names another file.
                const std::string_view changed = e->len ? std::string_view(e->name) : std::string_view();
                for (const auto& file : files_)
                    if (changed == file.second) ++generation_;
            } else {
                ++generation_;  // a watched file was written, touched, moved or removed
            }
        }
    }
}
