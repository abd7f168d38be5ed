// Telling whether a file is still the one read before, without reading it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
