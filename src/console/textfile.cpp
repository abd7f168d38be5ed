#include "console/textfile.h"

#include "console/fatal.h"
#include "console/numbers.h"
#include "platform/replacing_files.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <utility>

namespace {

// The game's wording for what went wrong with a file.
std::string reasonFor(int error) {
    switch (error) {
    case ENOENT: return "File not found";
    case ENOTDIR: return "Path not found";
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "Disk full";
    case EACCES:
    case EPERM:
    case EROFS: return "Permission denied";
    case EISDIR: return "Path/File access error";
    case ENAMETOOLONG: return "Bad file name";
    default: return std::strerror(error);
    }
}

bool isBlank(char c) { return c == ' '; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string withoutLeadingBlank(std::string s) {
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    return s;
}

// A file that should have been a data file but is a FIFO, a device or a socket.
constexpr const char* kNotRegular = "Not a regular file";

std::string readWhole(const std::string& name, std::size_t limit) {
    if (name.empty() || name.find('\0') != std::string::npos) throw FatalError("Bad file name", name);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer
    // for ever; for a regular file it changes nothing.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw FatalError(reasonFor(errno), name);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        ::close(fd);
        throw FatalError(directory ? reasonFor(EISDIR) : kNotRegular, name);
    }
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        ::close(fd);
        throw FatalError("File too large", name);
    }
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw FatalError(reasonFor(err), name);
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        // A file that grows while it is read is held to the same limit.
        if (data.size() > limit) {
            ::close(fd);
            throw FatalError("File too large", name);
        }
    }
    ::close(fd);
    return data;
}

bool haveProcFd() {
    static const bool have = ::access("/proc/self/fd", X_OK) == 0;
    return have;
}

}  // namespace

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// --- Reading -------------------------------------------------------------------

TextFile TextFile::openRead(const std::string& name, std::size_t limit) {
    TextFile f;
    f.name_ = name;
    f.data_ = readWhole(name, limit);
    // A DOS end-of-file mark ends the text, as it did where these files came from.
    const auto eof = f.data_.find('\x1A');
    if (eof != std::string::npos) f.data_.resize(eof);
    return f;
}

TextFile TextFile::openBinary(const std::string& name, std::size_t limit) {
    TextFile f;
    f.name_ = name;
    f.data_ = readWhole(name, limit);
    return f;
}

bool TextFile::atEnd() const { return writing_ || pos_ >= data_.size(); }

void TextFile::needData() const {
    if (writing_ || pos_ >= data_.size()) {
        FatalError e("Input past end of file", name_);
        e.value = values_ + 1;
        // The last line that holds anything (0 for an empty file).
        if (!writing_ && !data_.empty()) e.line = lineAt(data_.size()) - (isLineEnd(data_.back()) ? 1 : 0);
        throw e;
    }
}

int TextFile::lineAt(std::size_t position) const {
    // Line ends as the readers take them: CR LF, a bare LF or a bare CR.
    int line = 1;
    const std::size_t end = position < data_.size() ? position : data_.size();
    for (std::size_t i = 0; i < end; ++i) {
        if (data_[i] == '\n') {
            ++line;
        } else if (data_[i] == '\r') {
            if (i + 1 < data_.size() && data_[i + 1] == '\n') ++i;
            if (i < end) ++line;
        }
    }
    return line;
}

int TextFile::lastLine() const { return lineAt(lastStart_); }

std::string TextFile::readLine() {
    needData();
    ++values_;
    const std::size_t start = pos_;
    while (pos_ < data_.size() && !isLineEnd(data_[pos_])) ++pos_;
    lastStart_ = start;
    lastEnd_ = pos_;
    std::string line = data_.substr(start, pos_ - start);
    if (pos_ < data_.size()) {
        // CR LF, a bare LF or a bare CR.
        if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
    }
    return line;
}

// The scanning loops below walk pointers rather than indices: they run for
// every value of every file, and the fuzzing builds trace each comparison of
// two integers (not of two pointers).
void TextFile::skipFieldEnd() {
    const char* const end = data_.data() + data_.size();
    const char* p = data_.data() + pos_;
    while (p != end && *p == ' ') ++p;
    if (p != end) {
        if (*p == ',' || *p == '\n') {
            ++p;
        } else if (*p == '\r') {
            ++p;
            if (p != end && *p == '\n') ++p;
        }
        // Anything else stays for the next read.
    }
    pos_ = static_cast<std::size_t>(p - data_.data());
}

std::string_view TextFile::fieldView() {
    needData();
    ++values_;
    const char* const begin = data_.data();
    const char* const end = begin + data_.size();
    const char* p = begin + pos_;
    while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    const char* const start = p;
    // A tab is skipped before a field but does not end one: VAL stops at it.
    while (p != end && *p != ',' && *p != ' ' && *p != '\r' && *p != '\n') ++p;
    lastStart_ = static_cast<std::size_t>(start - begin);
    lastEnd_ = static_cast<std::size_t>(p - begin);
    pos_ = lastEnd_;
    skipFieldEnd();
    return std::string_view(start, static_cast<std::size_t>(p - start));
}

std::string TextFile::readField() { return std::string(fieldView()); }

double TextFile::readNumber() { return parseNumber(fieldView()); }

std::int16_t TextFile::readInt16() {
    const double v = readNumber();
    if (!fitsInt16(v)) failAtValue("Overflow");
    return toInt16(v);
}

std::int32_t TextFile::readInt32() {
    const double v = readNumber();
    if (!fitsInt32(v)) failAtValue("Overflow");
    return toInt32(v);
}

float TextFile::readSingle() {
    const float v = parseSingle(fieldView());
    if (std::isinf(v)) failAtValue("Overflow");
    return v;
}

std::string TextFile::readString() {
    needData();
    ++values_;
    while (pos_ < data_.size() && isBlank(data_[pos_])) ++pos_;
    std::string value;
    if (pos_ < data_.size() && data_[pos_] == '"') {
        const std::size_t start = ++pos_;
        while (pos_ < data_.size() && data_[pos_] != '"') ++pos_;
        value = data_.substr(start, pos_ - start);
        if (pos_ < data_.size()) ++pos_;  // the closing quote
        lastStart_ = start - 1;
    } else {
        const std::size_t start = pos_;
        while (pos_ < data_.size() && data_[pos_] != ',' && !isLineEnd(data_[pos_])) ++pos_;
        value = data_.substr(start, pos_ - start);
        lastStart_ = start;
    }
    lastEnd_ = pos_;
    skipFieldEnd();
    return value;
}

void TextFile::failAtValue(const std::string& text) const {
    FatalError e(text, name_, "value " + std::to_string(values_));
    e.value = values_;
    e.line = lastLine();
    e.valueText = lastText();
    throw e;
}

void TextFile::seek(long position) {
    if (position < 1) throw FatalError("Bad record number", name_);
    pos_ = static_cast<std::size_t>(position - 1);
}

std::uint8_t TextFile::readByte() {
    needData();
    ++values_;
    return static_cast<std::uint8_t>(data_[pos_++]);
}

// --- Writing ---------------------------------------------------------------------

TextFile TextFile::create(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos || name.back() == '/')
        throw FatalError("Bad file name", name);
    TextFile f;
    f.name_ = name;
    f.writing_ = true;
    f.target_ = platform::replacedFile(name);
    const std::string dir = platform::folderOf(f.target_);
    // Unnamed until complete: a kill at any moment leaves nothing behind. The
    // name is given by linkat() through /proc, so both must be there.
    if (haveProcFd()) {
        f.fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (f.fd_ >= 0) return f;
        if (errno == ENOENT || errno == ENOTDIR) throw FatalError("Path not found", name);
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC) throw FatalError(reasonFor(errno), name);
        // Otherwise the file system has no unnamed files: a named one instead.
    }
    // A hidden temporary beside the target, so the final rename stays on one
    // file system and a reader never sees a half-written file. Its name says
    // whose it is, so that one left by a kill is removed by a later write.
    for (;;) {
        std::string temp = platform::temporaryNameBeside(f.target_);
        f.fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (f.fd_ >= 0) {
            f.tempName_ = temp;
            return f;
        }
        if (errno != EEXIST) throw FatalError(errno == ENOENT ? "Path not found" : reasonFor(errno), name);
    }
}

void TextFile::writeText(const std::string& s, End end) {
    data_ += s;
    // The column after the text: counted from its last line end, if any.
    const auto lineEnd = s.find_last_of("\r\n");
    column_ = lineEnd == std::string::npos ? column_ + static_cast<int>(s.size())
                                           : static_cast<int>(s.size() - lineEnd);
    switch (end) {
    case End::Stay: break;
    case End::NextLine:
        data_ += "\r\n";
        column_ = 1;
        break;
    case End::NextZone: {
        // A file line has no width: the zones go on past column 80.
        const int next = ((column_ - 1) / 14 + 1) * 14 + 1;
        data_.append(static_cast<std::size_t>(next - column_), ' ');
        column_ = next;
        break;
    }
    }
}

void TextFile::writeNumber(std::int16_t x, End end) { writeText(formatNumber(x) + ' ', end); }
void TextFile::writeNumber(std::int32_t x, End end) { writeText(formatNumber(x) + ' ', end); }
void TextFile::writeNumber(float x, End end) { writeText(formatNumber(x) + ' ', end); }
void TextFile::writeNumber(double x, End end) { writeText(formatNumber(x) + ' ', end); }

void TextFile::writeFields(const std::vector<Field>& items) {
    std::string line;
    bool first = true;
    for (const Field& item : items) {
        if (!first) line += ',';
        first = false;
        if (const auto* s = std::get_if<std::string>(&item)) {
            line += '"';
            line += *s;
            line += '"';
        } else {
            std::visit(
                [&line](const auto& v) {
                    if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                        line += withoutLeadingBlank(formatNumber(v));
                },
                item);
        }
    }
    writeText(line, End::NextLine);
}

void TextFile::writeFailed(int error) {
    release();
    throw FatalError(reasonFor(error), name_);
}

bool TextFile::commit(bool replace) {
    if (!writing_ || committed_ || fd_ < 0) return false;
    if (!replace && target_ != name_) {
        release();  // `name` is a link: it exists, and is never written through
        return false;
    }
    if (replace) {
        // Only a regular file is ever replaced (rename would put a file in the
        // place of a device, a FIFO or a dangling link).
        struct stat st {};
        if (::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            release();
            throw FatalError(kNotRegular, name_);
        }
    }
    const char* p = data_.data();
    std::size_t left = data_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            writeFailed(errno);
        }
        if (n == 0) writeFailed(ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd_) != 0) writeFailed(errno);
    // What a kill between the naming and the renaming below left of an
    // earlier write of this file.
    platform::removeStaleTemporaries(target_);

    if (tempName_.empty()) {
        // The unnamed file gets its first name: the target itself when nothing
        // may be replaced (linkat fails on an existing name), else a hidden
        // name that is at once renamed onto the target.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        std::string linkName = replace ? platform::temporaryNameBeside(target_) : target_;
        while (::linkat(AT_FDCWD, self, AT_FDCWD, linkName.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            const int err = errno;
            if (err == EEXIST && !replace) {
                release();
                return false;
            }
            if (err == EEXIST) {
                linkName = platform::temporaryNameBeside(target_);
                continue;
            }
            writeFailed(err);
        }
        if (replace) tempName_ = linkName;
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) writeFailed(errno);

    if (!tempName_.empty()) {
        if (replace) {
            if (::rename(tempName_.c_str(), target_.c_str()) != 0) writeFailed(errno);
        } else {
            // link() fails when the target exists: an existing file is never touched.
            if (::link(tempName_.c_str(), target_.c_str()) != 0) {
                const int err = errno;
                if (err == EEXIST) {
                    release();
                    return false;
                }
                writeFailed(err);
            }
            ::unlink(tempName_.c_str());
        }
    }
    tempName_.clear();
    committed_ = true;
    // The new name itself reaches the disk with the directory.
    const int dir = ::open(platform::folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void TextFile::release() noexcept {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!tempName_.empty()) {
        ::unlink(tempName_.c_str());
        tempName_.clear();
    }
}

TextFile::TextFile(TextFile&& o) noexcept
    : name_(std::move(o.name_)),
      data_(std::move(o.data_)),
      pos_(o.pos_),
      values_(o.values_),
      lastStart_(o.lastStart_),
      lastEnd_(o.lastEnd_),
      column_(o.column_),
      writing_(o.writing_),
      committed_(o.committed_),
      fd_(std::exchange(o.fd_, -1)),
      tempName_(std::exchange(o.tempName_, {})),
      target_(std::move(o.target_)) {}

TextFile& TextFile::operator=(TextFile&& o) noexcept {
    if (this != &o) {
        release();
        name_ = std::move(o.name_);
        data_ = std::move(o.data_);
        pos_ = o.pos_;
        values_ = o.values_;
        lastStart_ = o.lastStart_;
        lastEnd_ = o.lastEnd_;
        column_ = o.column_;
        writing_ = o.writing_;
        committed_ = o.committed_;
        fd_ = std::exchange(o.fd_, -1);
        tempName_ = std::exchange(o.tempName_, {});
        target_ = std::move(o.target_);
    }
    return *this;
}

TextFile::~TextFile() { release(); }

// --- Locking ---------------------------------------------------------------------

FileLock::FileLock(const std::string& file, double seconds) : lockName_(platform::replacedFile(file) + ".lock") {
    // Another game in the same folder holds it only for its read and rewrite;
    // one that holds it for ever must not hang this one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Never through a link, never a FIFO: the lock file is ours alone.
        fd_ = ::open(lockName_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd_ < 0) return;
        struct stat mine {};
        if (::fstat(fd_, &mine) != 0 || !S_ISREG(mine.st_mode)) {
            ::close(std::exchange(fd_, -1));
            return;
        }
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
                ::close(std::exchange(fd_, -1));
                throw FatalError("Permission denied", file);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The holder before us removes the lock file when it is done, so that
        // none is left in the folder; a lock on a file no longer under that
        // name locks nothing, and the next file is tried.
        struct stat named {};
        if (::stat(lockName_.c_str(), &named) == 0 && named.st_dev == mine.st_dev && named.st_ino == mine.st_ino)
            return;
        ::close(std::exchange(fd_, -1));
    }
}

FileLock::~FileLock() {
    if (fd_ < 0) return;
    ::unlink(lockName_.c_str());  // while still holding it: see above
    ::close(fd_);                 // closing releases the lock
}
