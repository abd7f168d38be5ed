// The kernel's change watch (inotify) for the browser's file system, which
// has none: its C library declares the calls but does not implement them.
//
// Every change to the browser's files is made in this page, through
// Emscripten's file system (the program's own writes, the page's uploads and
// resets, the folder's load from IndexedDB), so the watch wraps that file
// system's changing calls and reports, as the kernel does, a change of a
// watched file (written, truncated, touched, moved, removed) to its watch and
// a name coming or going in a watched folder to the folder's watch. A watch
// is a device file (opened and closed as any file); read() on it answers its
// reports below. More reports are harmless (the game only looks again); the
// queue is bounded and, when full, becomes one report that reports were
// lost, as the kernel's does.
#include <emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <wasi/api.h>

#include <algorithm>
#include <climits>

// The watch's file: a new device opened for reading; its descriptor, or -1.
// `reports`: a count in the program's memory that the page raises at every
// report it queues, so that a read finds "nothing reported" without asking.
EM_JS(int, web_watch_open, (std::int32_t* reports), {
    var w = Module.vardanWatch;
    if (!w) {
        w = Module.vardanWatch = { streams: new Map(), dev: 0, reports: reports };
        var IN_MODIFY = 0x2, IN_ATTRIB = 0x4, IN_MOVED_FROM = 0x40, IN_MOVED_TO = 0x80, IN_CREATE = 0x100,
            IN_DELETE = 0x200, IN_DELETE_SELF = 0x400, IN_MOVE_SELF = 0x800, IN_Q_OVERFLOW = 0x4000;
        var limit = 1024;
        var report = function(path, fileMask, nameMask) {
            var full;
            try { full = PATH_FS.resolve(path); } catch (e) { return; }
            var folder = PATH.dirname(full), name = PATH.basename(full);
            w.streams.forEach(function(watch) {
                var events = [];
                watch.watches.forEach(function(wd, watched) {
                    if (watched === full) events.push({ wd: wd, mask: fileMask, name: "" });
                    if (watched === folder && nameMask) events.push({ wd: wd, mask: nameMask, name: name });
                });
                if (events.length) HEAP32[w.reports >> 2] = (HEAP32[w.reports >> 2] + 1) | 0;
                for (var i = 0; i < events.length; i++) {
                    if (watch.queue.length >= limit) {
                        watch.queue = [{ wd: -1, mask: IN_Q_OVERFLOW, name: "" }];
                        watch.lost = true;
                    }
                    if (!watch.lost) watch.queue.push(events[i]);
                }
            });
        };
        // Reported once the call has succeeded (one that throws changed nothing).
        var wrap = function(name, after) {
            var original = FS[name];
            FS[name] = function() {
                var result = original.apply(FS, arguments);
                after.apply(null, arguments);
                return result;
            };
        };
        var streamPath = function(s) { return s && s.path; };
        wrap('write', function(stream) { if (streamPath(stream)) report(stream.path, IN_MODIFY, IN_MODIFY); });
        wrap('open', function(path, flags) {
            if (typeof path !== 'string') return;
            if (typeof flags === 'string') flags = FS.modeStringToFlags(flags);  // 'w', 'r+', ...
            if (flags & 3 || flags & 0x200 || flags & 0x40)  // for writing, O_TRUNC, O_CREAT
                report(path, IN_MODIFY, IN_CREATE | IN_MODIFY);
        });
        wrap('rename', function(from, to) {
            report(from, IN_MOVE_SELF, IN_MOVED_FROM);
            report(to, IN_DELETE_SELF, IN_MOVED_TO);
        });
        wrap('unlink', function(path) { report(path, IN_DELETE_SELF, IN_DELETE); });
        wrap('rmdir', function(path) { report(path, IN_DELETE_SELF, IN_DELETE); });
        wrap('mknod', function(path) { report(path, IN_MODIFY, IN_CREATE); });
        wrap('symlink', function(target, path) { report(path, IN_MODIFY, IN_CREATE); });
        wrap('truncate', function(path) { report(path, IN_MODIFY, IN_MODIFY); });
        wrap('ftruncate', function(fd) { var s = FS.getStream(fd); if (streamPath(s)) report(s.path, IN_MODIFY, IN_MODIFY); });
        wrap('utime', function(path) { report(path, IN_ATTRIB, IN_ATTRIB); });
        wrap('chmod', function(path) { if (typeof path === 'string') report(path, IN_ATTRIB, IN_ATTRIB); });
        wrap('fchmod', function(fd) { var s = FS.getStream(fd); if (streamPath(s)) report(s.path, IN_ATTRIB, IN_ATTRIB); });

        w.dev = FS.makedev(250, 7);
        FS.registerDevice(w.dev, {
            open: function(stream) {
                stream.seekable = false;
                w.streams.set(stream, { watches: new Map(), next: 1, queue: [], lost: false });
            },
            close: function(stream) { w.streams.delete(stream); },
            read: function(stream, buffer, offset, length) {
                var n = w.fill(w.streams.get(stream), buffer, offset, length);
                if (n < 0) throw new FS.ErrnoError(-n);
                return n;
            },
        });
        // Reports into buffer[offset ..]: the bytes written, or -EAGAIN
        // (nothing reported) or -EINVAL (the next report does not fit).
        w.fill = function(watch, buffer, offset, length) {
            var at = 0;
            while (watch && watch.queue.length) {
                var e = watch.queue[0];
                var bytes = e.name ? intArrayFromString(e.name, false) : [];
                var padded = bytes.length ? (bytes.length + 3) & ~3 : 0;
                if (at + 16 + padded > length) break;
                var view = new DataView(buffer.buffer, buffer.byteOffset + offset + at, 16 + padded);
                view.setInt32(0, e.wd, true);
                view.setUint32(4, e.mask, true);
                view.setUint32(8, 0, true);
                view.setUint32(12, padded, true);
                for (var i = 0; i < padded; i++) view.setUint8(16 + i, i < bytes.length ? bytes[i] : 0);
                at += 16 + padded;
                watch.queue.shift();
                if (!watch.queue.length) watch.lost = false;
            }
            if (at === 0) return watch && watch.queue.length ? -28 : -6;
            return at;
        };
        FS.mkdev('/dev/vardan-watch', 292, w.dev);  // r--r--r--
    }
    try { return FS.open('/dev/vardan-watch', 0).fd; } catch (e) { return -1; }
});

// read() on a watch: its reports, without going through the file system's
// error path (which makes an error object, with a stack trace, for every
// "nothing reported"). The bytes, -errno, or -1000 when fd is no watch.
EM_JS(int, web_watch_read, (int fd, void* buffer, int length), {
    var w = Module.vardanWatch;
    var stream = w && FS.getStream(fd);
    var watch = stream && w.streams.get(stream);
    if (!watch) return -1000;
    return w.fill(watch, HEAPU8, buffer, length);
});

// Watches `path` on the watch of descriptor `fd`: its number, or -1.
EM_JS(int, web_watch_add, (int fd, const char* path), {
    var w = Module.vardanWatch;
    var stream = w && FS.getStream(fd);
    var watch = stream && w.streams.get(stream);
    if (!watch) return -1;
    var full;
    try {
        full = PATH_FS.resolve(UTF8ToString(path));
        FS.lstat(full);
    } catch (e) { return -1; }
    if (watch.watches.has(full)) return watch.watches.get(full);
    var wd = watch.next++;
    watch.watches.set(full, wd);
    return wd;
});

namespace {

// Raised by the page at every report queued on any watch.
std::int32_t reportsQueued = 0;
// Per descriptor: whether it is a watch, and the count when a read of it
// last found nothing reported (a read then answers EAGAIN at once while the
// count stays). Descriptors beyond the table always ask the page.
constexpr int kKnownDescriptors = 256;
bool isWatch[kKnownDescriptors] = {};
std::int32_t emptyAt[kKnownDescriptors] = {};
bool emptyKnown[kKnownDescriptors] = {};

bool known(int fd) { return fd >= 0 && fd < kKnownDescriptors; }

}  // namespace

extern "C" int inotify_init1(int) {
    const int fd = web_watch_open(&reportsQueued);
    if (fd < 0) {
        errno = EMFILE;
        return fd;
    }
    if (known(fd)) {
        isWatch[fd] = true;
        emptyKnown[fd] = false;
    }
    return fd;
}

extern "C" int inotify_add_watch(int fd, const char* path, std::uint32_t) {
    const int wd = web_watch_add(fd, path);
    if (wd < 0) errno = ENOENT;
    return wd;
}

// The C library's read() (one call of the file system), with a watch's
// reports answered here. A descriptor that has been a watch may have been
// closed and given to a file since: the page tells (-1000).
extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
    if (!known(fd) || isWatch[fd]) {
        const std::int32_t queued = reportsQueued;
        if (known(fd) && emptyKnown[fd] && emptyAt[fd] == queued) {
            errno = EAGAIN;
            return -1;
        }
        const int n = web_watch_read(fd, buffer, int(std::min<std::size_t>(count, INT_MAX)));
        if (n != -1000) {
            if (known(fd)) {
                emptyKnown[fd] = n == -EAGAIN;
                emptyAt[fd] = queued;
            }
            if (n >= 0) return n;
            errno = -n;
            return -1;
        }
        if (known(fd)) isWatch[fd] = false;
    }
    __wasi_iovec_t iov = {static_cast<std::uint8_t*>(buffer), count};
    std::size_t done = 0;
    const __wasi_errno_t error = __wasi_fd_read(fd, &iov, 1, &done);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return ssize_t(done);
}

// The C library's close(), which forgets what read() knew of the descriptor:
// its number may be a file's next.
extern "C" int close(int fd) {
    if (known(fd)) {
        isWatch[fd] = false;
        emptyKnown[fd] = false;
    }
    const __wasi_errno_t error = __wasi_fd_close(fd);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

// The file system's kind, which the game asks before it trusts a watch: the
// browser's C library answers no kind at all. Its files are in memory, and
// every change to them is reported (above): as the kernel's tmpfs.
extern "C" int fstatfs(int fd, struct statfs* buf) {
    if (fd < 0 || buf == nullptr) {
        errno = EBADF;
        return -1;
    }
    std::memset(buf, 0, sizeof *buf);
    buf->f_type = 0x01021994;  // TMPFS_MAGIC
    buf->f_bsize = 4096;
    buf->f_namelen = 255;
    return 0;
}
