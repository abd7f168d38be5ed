// Small file helpers of the desktop programs.
#pragma once

#include <string>

namespace desktop {

// The whole file. false when it cannot be read: `error` says why, and stays
// empty when the file simply does not exist.
bool readFile(const std::string& path, std::string& text, std::string& error);
// Writes `text` to a temporary file beside `path`, flushes it to disk and
// renames it into place: the file is either the old one or the new one.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace desktop
