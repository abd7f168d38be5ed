// Telling whether a file is still the one read before, without reading it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What the file system says of a file: which file it is (device, inode),
// its size and the times of its last change of contents and of its inode.
// Any write, truncation, rename over it, change of owner or permissions
// changes at least one of them.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    // Both times lie so far in the past (two seconds, more than any file
    // system's timestamp step) that a change made from now on must show in
    // them: only then may an unchanged identity stand for unchanged contents.
    bool settled = false;
    bool operator==(const FileIdentity& o) const {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
               changedNs == o.changedNs;
    }
};

// The identity of the regular file `name` now; nothing for anything else
// (missing, a directory, a device, unreadable status).
std::optional<FileIdentity> fileIdentity(const std::string& name);

// Changes to files of the working folder as the kernel reports them
// (inotify): a file watched since before it was read, with nothing reported
// since, is still the file that was read. The kernel queues the report in
// the very call that changes the file, before that call returns, so unlike
// the file's status a watch misses no change within a timestamp step, and
// asking it costs one read of an empty queue instead of a look-up of the
// name. Where it cannot vouch for a file (no inotify, a file system that does
// not report every change, a symbolic link, a lost report), it says so and
// the caller asks the file system as before.
//
// Asking costs no call of the kernel while nothing is reported: the watch
// has the kernel signal (SIGIO) the thread that made it whenever a report
// is queued, in the very call that changes the file, and the signal lands
// before that thread next runs a line of its own. Only after a signal is the
// queue read. Where the signal cannot be had (SIGIO taken or ignored by
// someone else, or blocked in the thread; the browser), or when asked from
// another thread, every ask reads the queue.
class ChangeWatch {
public:
    ChangeWatch() = default;
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // Watches the regular file `name` of the working folder from now on;
    // false when it cannot be watched.
    bool watch(const std::string& name);
    // A number that changes whenever a watched file may have changed since
    // it was last asked.
    std::uint64_t generation();

private:
    void drain();
    void arm();


    int fd_ = -1;
    int folder_ = -1;     // the watch of the folder: names coming and going
    bool broken_ = false; // the folder itself went, or the queue failed
    std::uint64_t generation_ = 0;
    bool armed_ = false;      // the kernel signals each report to owner_
    std::thread::id owner_;
    unsigned signalled_ = 0;  // the count of signals when the queue was last read
    std::vector<std::pair<int, std::string>> files_;  // the watch of each file, by name
};
