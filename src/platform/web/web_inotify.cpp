// The browser's file system reports no changes: its C library declares the
// change watch but has no implementation. Asking for one fails, and the game
// then looks a profile up at every turn, as wherever a watch cannot vouch.
#include <cerrno>
#include <cstdint>

extern "C" int inotify_init1(int) {
    errno = ENOSYS;
    return -1;
}

extern "C" int inotify_add_watch(int, const char*, std::uint32_t) {
    errno = ENOSYS;
    return -1;
}
