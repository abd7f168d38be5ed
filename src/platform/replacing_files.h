// What every replacing write of a file needs, whoever writes it (the game's
// saves and best results, the desktop's settings file): which file a write
// of a name replaces, and the hidden temporaries beside it.
//
// A replacing write names its finished temporary ".NAME.PID.N" beside the
// file and renames it onto the file. A kill between the two leaves that name
// behind; the next replacing write of the same file removes every such name
// whose process is gone, so none outlives the next write.
#pragma once

#include <string>

namespace platform {

// The file a rewrite of `name` replaces: a symbolic link's final target when
// there is one (dangling: `name` itself, which a writer then refuses), else
// `name` itself.
std::string replacedFile(const std::string& name);

// The folder of `name`: "." for a bare name.
std::string folderOf(const std::string& name);

// A hidden name beside `target` for a temporary of this process, not handed
// out before by this process: ".NAME.PID.N" in the folder of `target`.
std::string temporaryNameBeside(const std::string& target);

// Removes the temporaries of `target` (".NAME.PID.N", and ".NAME.PID.tmp"
// of earlier versions) whose process no longer runs. Another program's
// files of other names, and the temporaries of running processes, stay.
void removeStaleTemporaries(const std::string& target);

}  // namespace platform
