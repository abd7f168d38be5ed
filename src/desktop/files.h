// Small file helpers of the desktop programs.
#pragma once

#include <cstddef>
#include <string>

namespace desktop {

// The whole file, read as the game reads its data files: without waiting
// (a FIFO is never opened for ever), regular files only, at most `limit`
// bytes. false when it cannot be read: `error` says why in a few words ("not
// a regular file", "a folder", "larger than 64 KB", ...), and stays empty when
// the file simply does not exist.
bool readFile(const std::string& path, std::string& text, std::string& error, std::size_t limit);
// Writes `text` to a temporary file beside the file `path` names (the file a
// symbolic link points to: the link stays), flushes it to disk and renames it
// into place: the file is either the old one or the new one. Only a regular
// file is replaced. The temporary has no name while it is written (where the
// file system allows); one a kill leaves is removed by the next write.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace desktop
