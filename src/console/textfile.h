// Sequential text files in the working directory, read and written value by
// value the way the game's data files are laid out.
//
// Reading: every failure is a FatalError naming the file ("File not found",
// "Input past end of file", "Overflow" with the value's position, "Bad file
// name"...). Readers accept CR LF, LF or a bare CR as a line end, and a last
// line without one.
//
// Reading opens without blocking and takes regular files only (a FIFO, a device
// or a directory at a data file's name is refused, never waited on), and no
// file larger than the limit its reader gives: each kind of file has one far
// above any real file of that kind (see docs/modding.md).
//
// Writing goes to a temporary file beside the target that gets its name only
// when complete (an unnamed O_TMPFILE where the file system has it, a hidden
// named one otherwise), so a reader never sees a half-written file and a
// failed or killed write leaves the old file as it was. A kill can leave a
// hidden temporary (".NAME.PID.N") between its naming and its renaming; the
// next write of the same file removes those of processes that are gone.
// A rewrite replaces only a regular file: through a symbolic link it replaces
// the file the link points to; anything else (a device, a FIFO, a directory, a
// dangling link) is refused. Lines end in CR LF.
#pragma once

#include "console/console_types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class TextFile {
public:
    // --- Reading ---------------------------------------------------------------
    // Opens for reading (text or binary); "File not found" when it cannot,
    // "Not a regular file" for a FIFO, device or socket, "File too large"
    // past `limit` bytes.
    static constexpr std::size_t kDefaultLimit = std::size_t(1) << 20;
    static TextFile openRead(const std::string& name, std::size_t limit = kDefaultLimit);
    static TextFile openBinary(const std::string& name, std::size_t limit = kDefaultLimit);

    // The next line without its line end ("Input past end of file" at the end).
    std::string readLine();
    // Skips blanks, tabs and line ends, reads the field up to the next comma,
    // blank or line end and converts it like VAL (an empty field is 0); then
    // skips the blanks that follow and consumes one comma or one line end.
    // "Input past end of file" when no data at all is left.
    double readNumber();
    // readNumber() stored into a field: rounding of the number rules, and
    // "Overflow" (naming file and value position) when it does not fit.
    std::int16_t readInt16();
    std::int32_t readInt32();
    float readSingle();  // converted from the text directly (strtof)
    // Leading blanks skipped; a quoted field runs to its closing quote,
    // otherwise to the next comma or line end (inner and trailing blanks kept);
    // the comma or line end is consumed as by readNumber().
    std::string readString();
    bool atEnd() const;
    // How many values (numbers, strings, lines) have been read so far; the
    // error of a bad value names value valuesRead().
    int valuesRead() const { return values_; }
    // The line (counted from 1) on which the last value read begins, and its
    // text as it stands in the file (for a quoted string: with its quotes).
    int lastLine() const;
    std::string lastText() const { return data_.substr(lastStart_, lastEnd_ - lastStart_); }
    // The raw text of the next number field, read exactly as readNumber()
    // reads it (readNumber() converts this text like VAL).
    std::string readNumberText() { return readField(); }
    const std::string& name() const { return name_; }
    // Everything a reader opened with openRead() can read (what comes before a
    // DOS end-of-file mark): two files with the same text read the same.
    const std::string& text() const { return data_; }
    // Ends the program with `text` naming this file and the last value read
    // ("default.scn: value 212").
    [[noreturn]] void failAtValue(const std::string& text) const;

    // Binary reading: positions count from 1.
    void seek(long position);
    std::uint8_t readByte();  // "Input past end of file" past the end
    long size() const { return static_cast<long>(data_.size()); }

    // --- Writing ---------------------------------------------------------------
    // Starts writing `name` (through a temporary file in the directory of the
    // file it will replace: the link's target when `name` is a symbolic link).
    static TextFile create(const std::string& name);
    void writeText(const std::string& s, End end);
    void writeNumber(std::int16_t x, End end);
    void writeNumber(std::int32_t x, End end);
    void writeNumber(float x, End end);
    void writeNumber(double x, End end);
    // One record line: items separated by commas, strings in double quotes,
    // numbers without their leading blank and without a blank after; CR LF.
    using Field = std::variant<std::string, std::int16_t, std::int32_t, float, double>;
    void writeFields(const std::vector<Field>& items);
    // Writes everything out, flushes it to disk and renames the temporary file
    // onto the target. replace = false: fails (returns false, nothing written)
    // when the target already exists (a link or anything else of that name).
    // replace = true: "Not a regular file" when the target exists and is not
    // one. A write error throws FatalError with the reason ("Disk full",
    // "Permission denied", ...) and leaves no file behind.
    bool commit(bool replace = true);

    TextFile(TextFile&&) noexcept;
    TextFile& operator=(TextFile&&) noexcept;
    ~TextFile();  // an uncommitted writer removes its temporary file

private:
    TextFile() = default;
    std::string readField();        // the raw text of the next number field
    std::string_view fieldView();   // the same, as a view into the text
    void skipFieldEnd();            // blanks, then one comma or one line end
    void needData() const;          // "Input past end of file" when none is left
    [[noreturn]] void writeFailed(int error);
    int lineAt(std::size_t position) const;
    void release() noexcept;        // an uncommitted writer's cleanup

    std::string name_;
    std::string data_;       // read: the whole file; write: what is written so far
    std::size_t pos_ = 0;    // read position
    int values_ = 0;
    std::size_t lastStart_ = 0;  // the last value's text: data_[lastStart_, lastEnd_)
    std::size_t lastEnd_ = 0;
    int column_ = 1;         // write column, for print zones
    bool writing_ = false;
    bool committed_ = false;
    int fd_ = -1;                   // write: the temporary file
    std::string tempName_;          // its name; empty while it is unnamed
    std::string target_;            // write: the file replaced (a link resolved)
};

// An advisory lock (flock) on "<file>.lock" beside `file` (beside the file a
// symbolic link points to), held while the object lives: programs that read,
// change and rewrite one file each under this lock never lose each other's
// changes. The lock file is removed again when the lock is let go, so none is
// left behind. Waits at most `seconds` for another holder ("Permission denied"
// naming `file` after that). Where no lock file can be made (a read-only
// folder) it holds nothing: nobody can rewrite the file there either.
class FileLock {
public:
    explicit FileLock(const std::string& file, double seconds = 30);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    std::string lockName_;
    int fd_ = -1;
};

// True when `name` is a plain file name in the working directory: not empty,
// no '/' or '\\', not "." or "..", no NUL.
bool isPlainFileName(const std::string& name);
