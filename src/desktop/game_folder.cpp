/*
 * Finds the folder to play in and has an external launcher prepare it. The lookups report failure
 * as false or an empty string and take file system errors through error codes, while
 * prepareGameFolder starts the launcher as a child process and blocks until it ends.
 */
#include "desktop/game_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace desktop {

bool holdsGame(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* name : {"default.scn", "terrain.typ", "motto.txt", "vdn.bmp", "default.ai", "bestturn.txt"})
        if (fs::exists(fs::path(dir) / name, ec)) return true;
    // A directory that cannot be opened sets ec, so the loop does not run and the answer is false.
    // Extensions are compared with case: "a.scn" counts, "a.SCN" does not.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (ext == ".scn" || ext == ".hlp" || ext == ".ai") return true;
    }
    return false;
}

std::string defaultGameFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vardan";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/share/vardan";
    return "";
}

std::string programDirectory() {
    std::error_code ec;
    // On Linux this link names the running executable itself, so the result depends neither on the
    // working directory nor on argv[0].
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool prepareGameFolder(const std::string& launcher, const std::string& program, const std::string& folder,
                       std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The launcher's "would run ..." line is for people; the game says nothing.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // posix_spawn wants pointers to writable characters, hence these local copies, which must
    // outlive the call.
    std::string a0 = launcher, a1 = "--dry-run", a2 = "--program", a3 = program, a4 = folder;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
    pid_t pid = 0;
    // The launcher is taken as a path, with no search through PATH. Errors come back as the result
    // and not in errno.
    const int rc = posix_spawn(&pid, launcher.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = "cannot run " + launcher + ": " + std::strerror(rc);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::strerror(errno);
            return false;
        }
    }
    // Death by a signal counts as failure too, as does a nonzero exit status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "could not set up the game folder " + folder;
        return false;
    }
    return true;
}

}  // namespace desktop
