#include "console/file_identity.h"

#include <sys/stat.h>
#include <time.h>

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
