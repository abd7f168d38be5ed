#include "console/textfile.h"

#include "console/fatal.h"
#include "console/numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

std::string directoryOf(const std::string& name) {
    const auto slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

bool isBlank(char c) { return c == ' '; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string withoutLeadingBlank(std::string s) {
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    return s;
}

// Files of a few megabytes at most; anything larger is not one of ours.
constexpr off_t kMaxFileSize = off_t(1) << 30;

std::string readWhole(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) throw FatalError("Bad file name", name);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FatalError(reasonFor(errno), name);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EIO;
        ::close(fd);
        throw FatalError(err == EISDIR ? reasonFor(err) : "Device I/O error", name);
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
    }
    ::close(fd);
    return data;
}

}  // namespace

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// --- Reading -------------------------------------------------------------------

TextFile TextFile::openRead(const std::string& name) {
    TextFile f;
    f.name_ = name;
    f.data_ = readWhole(name);
    // A DOS end-of-file mark ends the text, as it did where these files came from.
    const auto eof = f.data_.find('\x1A');
    if (eof != std::string::npos) f.data_.resize(eof);
    return f;
}

TextFile TextFile::openBinary(const std::string& name) {
    TextFile f;
    f.name_ = name;
    f.data_ = readWhole(name);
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

void TextFile::skipFieldEnd() {
    while (pos_ < data_.size() && isBlank(data_[pos_])) ++pos_;
    if (pos_ >= data_.size()) return;
    const char c = data_[pos_];
    if (c == ',') {
        ++pos_;
    } else if (c == '\r') {
        ++pos_;
        if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
    } else if (c == '\n') {
        ++pos_;
    }
    // Anything else stays for the next read.
}

std::string TextFile::readField() {
    needData();
    ++values_;
    while (pos_ < data_.size() && (data_[pos_] == ' ' || data_[pos_] == '\t' || isLineEnd(data_[pos_]))) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < data_.size()) {
        const char c = data_[pos_];
        // A tab is skipped before a field but does not end one: VAL stops at it.
        if (c == ',' || c == ' ' || isLineEnd(c)) break;
        ++pos_;
    }
    lastStart_ = start;
    lastEnd_ = pos_;
    std::string field = data_.substr(start, pos_ - start);
    skipFieldEnd();
    return field;
}

double TextFile::readNumber() { return parseNumber(readField()); }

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
    const float v = parseSingle(readField());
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
    const auto slash = name.rfind('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // A hidden temporary beside the target, so the final rename stays on one
    // file system and a reader never sees a half-written file.
    std::string temp = directoryOf(name) + "/." + base + ".XXXXXX";
    f.fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
    if (f.fd_ < 0) throw FatalError(errno == ENOENT ? "Path not found" : reasonFor(errno), name);
    f.tempName_ = temp;
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(f.fd_, 0666 & ~mask);
    return f;
}

void TextFile::writeText(const std::string& s, End end) {
    data_ += s;
    for (char c : s) column_ = (c == '\n' || c == '\r') ? 1 : column_ + 1;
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
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) writeFailed(errno);

    if (replace) {
        if (::rename(tempName_.c_str(), name_.c_str()) != 0) writeFailed(errno);
    } else {
        // link() fails when the target exists: an existing file is never touched.
        if (::link(tempName_.c_str(), name_.c_str()) != 0) {
            const int err = errno;
            if (err == EEXIST) {
                release();
                return false;
            }
            writeFailed(err);
        }
        ::unlink(tempName_.c_str());
    }
    tempName_.clear();
    committed_ = true;
    // The rename itself reaches the disk with the directory.
    const int dir = ::open(directoryOf(name_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
      tempName_(std::exchange(o.tempName_, {})) {}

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
    }
    return *this;
}

TextFile::~TextFile() { release(); }
