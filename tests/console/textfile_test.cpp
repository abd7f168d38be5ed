/*
 * Exercises text reading, binary reading and commit-based writing on real files. Input is written
 * through a scratch directory object and opened by relative name, so that object has to exist
 * before a TextFile is opened and outlive its use. Reads move one shared position forward, which
 * makes their order part of what is checked: a read that takes too much or too little shows up in
 * the next one. Writes collect in a temporary that takes the final name at commit. Failures arrive
 * as FatalError, whose text, file, line and value number are compared.
 */
#include "console/fatal.h"
#include "console/textfile.h"
#include "support/runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <variant>

using testsupport::ScratchDirectory;

namespace {

// One read of a sequence and what it must give.
struct Read {
    // The kind picks both the method to call and the variant alternative to expect. String and
    // Line share the std::string alternative, so the variant alone could not tell them apart.
    enum Kind { Number, String, Line, End } kind;
    std::variant<double, std::string, bool> expected;
};

Read num(double v) { return {Read::Number, v}; }
// The explicit std::string matters: under older language rules a bare const char* would convert to
// the bool alternative instead.
Read str(const char* s) { return {Read::String, std::string(s)}; }
Read line(const char* s) { return {Read::Line, std::string(s)}; }
Read atEnd(bool v) { return {Read::End, v}; }

// The reads run in order on one open file, so a row also pins down where the previous read left
// the position.
struct Sequence {
    const char* name;
    std::string bytes;
    std::vector<Read> reads;
};

TEST(TextFileRead, Sequences) {
    // Two rows show how far a number read goes. In "7 x" it takes the 7 and the blank after it, so
    // the following readLine gives "x". In "5, empty line, 7" the second read passes over the
    // empty line to reach 7. If nothing but blanks and line ends remain, the result is 0 and the
    // input is then at its end; with no bytes left at all the read is an error, as the bad input
    // test shows.
    const Sequence sequences[] = {
        {"blank 12 blank comma blank 7", " 12 , 7\r\n", {num(12), num(7), atEnd(true)}},
        {"empty line alone reads 0", "\r\n", {num(0), atEnd(true)}},
        {"number then name line", " 3 \r\nKingdom of Nowhere, East\r\n",
         {num(3), line("Kingdom of Nowhere, East"), atEnd(true)}},
        {"empty line between numbers is passed over", "5\r\n\r\n7\r\n", {num(5), num(7), atEnd(true)}},
        {"empty fields are 0", "1,,2\r\n", {num(1), num(0), num(2)}},
        {"text where a number belongs", "abc,12x\r\n", {num(0), num(12), atEnd(true)}},
        {"D exponent", "1.5D3 -2E-1\r\n", {num(1500), num(-0.2)}},
        {"tabs before a field", "\t\t4\r\n", {num(4)}},
        // Only a comma, a blank or a line end ends a field: a tab after the
        // digits belongs to it (VAL stops there), so the line end is still consumed.
        {"tab after a number", "5\t\r\nnext\r\n", {num(5), line("next"), atEnd(true)}},
        {"tab before a comma", "5\t,6\r\n", {num(5), num(6), atEnd(true)}},
        {"bare LF and bare CR line ends", "1\n2\r3\nlast", {num(1), num(2), num(3), line("last"), atEnd(true)}},
        {"last line without line end", "a\r\nb", {line("a"), line("b"), atEnd(true)}},
        {"lines keep their blanks", "  x  \r\n\r\ny", {line("  x  "), line(""), line("y")}},
        {"CR LF line then empty line", "a\r\n\r\n", {line("a"), line(""), atEnd(true)}},
        {"quoted strings and numbers of a record",
         "\"Kingdom, of Ur\",12,\"human\",\"03-15-1998\"\r\n",
         {str("Kingdom, of Ur"), num(12), str("human"), str("03-15-1998"), atEnd(true)}},
        {"unquoted string keeps inner and trailing blanks", "  Ur of  the Chaldees  ,x\r\n",
         {str("Ur of  the Chaldees  "), str("x"), atEnd(true)}},
        {"string on an empty line is empty", "\r\nz\r\n", {str(""), str("z")}},
        {"quote without its end runs to the end", "\"open, ended\r\nmore", {str("open, ended\r\nmore"), atEnd(true)}},
        {"blanks after a number then a comma", "7   ,8", {num(7), num(8)}},
        {"number followed by other text leaves it", "7 x\r\n", {num(7), line("x")}},
        {"only blanks left read 0", "1\r\n   \r\n", {num(1), num(0), atEnd(true)}},
        {"DOS end-of-file mark", "1\r\n\x1A", {num(1), atEnd(true)}},
    };
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.name);
        ScratchDirectory dir;
        dir.write("data.txt", seq.bytes);
        TextFile f = TextFile::openRead("data.txt");
        // The trace counts reads from 1, so a failure message names the position within the row's
        // list.
        for (std::size_t i = 0; i < seq.reads.size(); ++i) {
            const Read& r = seq.reads[i];
            SCOPED_TRACE("read " + std::to_string(i + 1));
            switch (r.kind) {
            // The comparison is exact, so -2E-1 has to give the very double that the literal -0.2
            // gives.
            case Read::Number: EXPECT_EQ(f.readNumber(), std::get<double>(r.expected)); break;
            case Read::String: EXPECT_EQ(f.readString(), std::get<std::string>(r.expected)); break;
            case Read::Line: EXPECT_EQ(f.readLine(), std::get<std::string>(r.expected)); break;
            case Read::End: EXPECT_EQ(f.atEnd(), std::get<bool>(r.expected)); break;
            }
        }
    }
}

// Integer reads round halves to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
TEST(TextFileRead, StoresRoundAndSingleComesFromTheText) {
    ScratchDirectory dir;
    dir.write("v.txt", "2.5,3.5,-2.5,70000.4,0.04,1.00000005960464477539062500000001\r\n");
    TextFile f = TextFile::openRead("v.txt");
    EXPECT_EQ(f.readInt16(), 2);
    EXPECT_EQ(f.readInt16(), 4);
    EXPECT_EQ(f.readInt16(), -2);
    EXPECT_EQ(f.readInt32(), 70000);
    EXPECT_EQ(f.readSingle(), 0.04f);
    // The text lies just above the midpoint between 1 and the next float. Going through a double
    // would drop the final digits, land on the midpoint and round to 1; converting the text
    // directly gives the next float up.
    EXPECT_EQ(f.readSingle(), std::strtof("1.00000005960464477539062500000001", nullptr));
}

// Runs `body`, expecting a FatalError with this text and file line.
void expectFatal(const std::function<void()>& body, const std::string& text, const std::string& fileLine) {
    try {
        body();
        ADD_FAILURE() << "no fatal error; expected " << text;
    } catch (const FatalError& e) {
        EXPECT_EQ(e.text, text);
        EXPECT_EQ(e.fileLine(), fileLine);
    }
}

// Reported positions count values from 1, and the suffix ": value N" appears for overflow but not
// for a missing file or the end of input.
TEST(TextFileRead, BadInputEndsWithAClearError) {
    ScratchDirectory dir;
    dir.write("default.scn", "1,2,3\r\n40000\r\n");
    dir.write("empty.txt", "");
    dir.write("big.txt", "1e39\r\n3000000000\r\n");
    dir.write("pic.bmp", "AB");

    expectFatal([] { TextFile::openRead("missing.scn"); }, "File not found", "missing.scn");
    expectFatal([] { TextFile::openBinary("vdn.bmp"); }, "File not found", "vdn.bmp");
    expectFatal([] { TextFile::openRead("nodir/x.txt"); }, "File not found", "nodir/x.txt");
    expectFatal([] { TextFile::openRead(""); }, "Bad file name", "");
    expectFatal(
        [] {
            TextFile f = TextFile::openRead("default.scn");
            // These take 1, 2 and 3, so 40000 on the second line is value 4, above the int16 limit
            // of 32767.
            for (int i = 0; i < 3; ++i) f.readInt16();
            f.readInt16();
        },
        "Overflow", "default.scn: value 4");
    expectFatal(
        [] {
            TextFile f = TextFile::openRead("big.txt");
            // 1e39 is a valid double but exceeds the largest float, about 3.4e38.
            f.readSingle();
        },
        "Overflow", "big.txt: value 1");
    expectFatal(
        [] {
            TextFile f = TextFile::openRead("big.txt");
            // A whole line counts as one value, so 3000000000, too large for an int32, is reported
            // as value 2.
            f.readLine();
            f.readInt32();
        },
        "Overflow", "big.txt: value 2");
    expectFatal([] { TextFile::openRead("empty.txt").readNumber(); }, "Input past end of file", "empty.txt");
    expectFatal([] { TextFile::openRead("empty.txt").readString(); }, "Input past end of file", "empty.txt");
    expectFatal([] { TextFile::openRead("empty.txt").readLine(); }, "Input past end of file", "empty.txt");
    expectFatal(
        [] {
            TextFile f = TextFile::openRead("default.scn");
            f.readLine();
            // Both lines are consumed, leaving nothing. That is an error, unlike a remaining empty
            // line, which would read as 0.
            f.readLine();
            f.readNumber();
        },
        "Input past end of file", "default.scn");
    expectFatal(
        [] {
            TextFile f = TextFile::openBinary("pic.bmp");
            // Position 2 is the last of the two bytes, so the read after 'B' has nothing left.
            f.seek(2);
            EXPECT_EQ(f.readByte(), 'B');
            f.readByte();
        },
        "Input past end of file", "pic.bmp");
    expectFatal(
        [] {
            TextFile f = TextFile::openBinary("pic.bmp");
            f.seek(119);
            f.readByte();
        },
        "Input past end of file", "pic.bmp");
}

TEST(TextFileRead, BinaryPositionsCountFromOne) {
    ScratchDirectory dir;
    // The explicit length is needed because the data starts with a zero byte, where a plain C
    // string would end.
    dir.write("b.bin", std::string("\x00\x1A\xFF\r\n", 5));
    TextFile f = TextFile::openBinary("b.bin");
    EXPECT_EQ(f.size(), 5);
    EXPECT_EQ(f.readByte(), 0x00);
    EXPECT_EQ(f.readByte(), 0x1A);  // no end-of-file mark in binary files
    // Skips the 0xFF at position 3; the fourth byte is the carriage return.
    f.seek(4);
    EXPECT_EQ(f.readByte(), '\r');
    f.seek(1);
    EXPECT_EQ(f.readByte(), 0x00);
}

TEST(TextFileWrite, NumbersTextsZonesAndRecords) {
    ScratchDirectory dir;
    {
        TextFile f = TextFile::create("out.txt");
        f.writeNumber(std::int16_t(5), End::NextLine);
        f.writeNumber(-0.25f, End::Stay);
        f.writeText("x", End::NextLine);
        f.writeText("ab", End::NextZone);
        f.writeText("c", End::NextLine);
        f.writeFields({std::string("Kingdom of Ur"), std::int16_t(12), std::string("human"), 0.5f, -3.0,
                       std::int32_t(-70000)});
        EXPECT_FALSE(dir.exists("out.txt"));  // nothing visible before the commit
        EXPECT_TRUE(f.commit());
    }
    // A number written alone has a blank or minus sign in front and a blank behind, and drops the
    // zero before the point: 5 becomes " 5 " and -0.25 becomes "-.25 ". NextZone pads "ab" to 14
    // columns before "c". In a record, strings are quoted and numbers stand bare between commas.
    EXPECT_EQ(dir.read("out.txt"),
              " 5 \r\n-.25 x\r\nab            c\r\n\"Kingdom of Ur\",12,\"human\",.5,-3,-70000\r\n");

    // What writeFields writes, readString/readNumber read back.
    TextFile r = TextFile::openRead("out.txt");
    // Three line reads step over the separately written lines, so the next read starts at the
    // record.
    r.readLine();
    r.readLine();
    r.readLine();
    EXPECT_EQ(r.readString(), "Kingdom of Ur");
    EXPECT_EQ(r.readNumber(), 12);
    EXPECT_EQ(r.readString(), "human");
    EXPECT_EQ(r.readSingle(), 0.5f);
    EXPECT_EQ(r.readNumber(), -3);
    EXPECT_EQ(r.readInt32(), -70000);
    EXPECT_TRUE(r.atEnd());
}

TEST(TextFileWrite, CommitWithoutReplaceNeverOverwrites) {
    ScratchDirectory dir;
    dir.write("save1.scn", "old");
    {
        TextFile f = TextFile::create("save1.scn");
        f.writeText("new", End::NextLine);
        // The name is already taken, so commit(false) reports false instead of raising an error,
        // and the old content stays.
        EXPECT_FALSE(f.commit(false));
    }
    EXPECT_EQ(dir.read("save1.scn"), "old");
    {
        TextFile f = TextFile::create("save2.scn");
        f.writeText("new", End::NextLine);
        EXPECT_TRUE(f.commit(false));
    }
    EXPECT_EQ(dir.read("save2.scn"), "new\r\n");
    {
        TextFile f = TextFile::create("save1.scn");
        // End::Stay adds no line end, hence the bare "replaced" expected below.
        f.writeText("replaced", End::Stay);
        EXPECT_TRUE(f.commit(true));
    }
    EXPECT_EQ(dir.read("save1.scn"), "replaced");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"save1.scn", "save2.scn"}));  // no temporaries
}

TEST(TextFileWrite, AnUncommittedWriterLeavesNothing) {
    ScratchDirectory dir;
    dir.write("bestturn.txt", "kept");
    {
        TextFile f = TextFile::create("bestturn.txt");
        f.writeText("half", End::Stay);
        // Both objects are destroyed uncommitted, `moved` first. The old target has to survive
        // both destructors.
        TextFile moved = std::move(f);  // the temporary follows the writer
    }
    EXPECT_EQ(dir.read("bestturn.txt"), "kept");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bestturn.txt"});
}

// What a kill between naming a finished temporary and renaming it leaves
// (".NAME.PID.N") goes at the next write of that file, new or replacing,
// once its process has ended; a running process's, another file's and
// names of other shapes stay.
TEST(TextFileWrite, TemporariesOfEndedProgramsGoAtTheNextWrite) {
    // Gives a process number known to have belonged to a process that has ended. The child leaves
    // through _exit so it does not run the parent's exit handlers or flush its copied buffers, and
    // waitpid then reaps it; an unreaped child would still count as existing.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // The parent process serves as a running program other than this one.
    const std::string gone = std::to_string(ended), running = std::to_string(::getppid());
    // Without an existing target, commit(false) can succeed, so both commit modes go through the
    // same cleanup check.
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "replacing" : "new");
        ScratchDirectory dir;
        if (replace) dir.write("autosave.scn", "old");
        const std::vector<std::string> stale = {".autosave.scn." + gone + ".1", ".autosave.scn." + gone + ".27",
                                                ".autosave.scn." + gone + ".tmp"};
        // In order: a running process, another target file, an extra suffix, a stray letter before
        // the process number, and no last part at all.
        const std::vector<std::string> kept = {".autosave.scn." + running + ".3", ".bestturn.txt." + gone + ".1",
                                               ".autosave.scn." + gone + ".1.x", ".autosave.scn.x" + gone + ".1",
                                               ".autosave.scn." + gone};
        for (const auto& name : stale) dir.write(name, "a whole save, left behind");
        for (const auto& name : kept) dir.write(name, "not ours to remove");
        TextFile f = TextFile::create("autosave.scn");
        f.writeText("new", End::Stay);
        EXPECT_TRUE(f.commit(replace));
        EXPECT_EQ(dir.read("autosave.scn"), "new");
        std::vector<std::string> want = kept;
        want.push_back("autosave.scn");
        // The directory listing is compared as an ordered list, so the expected names are sorted
        // as well.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(dir.entries(), want);
    }
}

TEST(TextFileWrite, WriteErrorsNameTheReason) {
    ScratchDirectory dir;
    // A missing folder is "Path not found" when creating, whereas opening for reading reports
    // "File not found".
    expectFatal([] { TextFile::create("nodir/save1.scn"); }, "Path not found", "nodir/save1.scn");
    expectFatal([] { TextFile::create(""); }, "Bad file name", "");
    // Permission bits do not stop root, so the read-only folder case below could not fail as
    // expected.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    ::mkdir("locked", 0500);
    expectFatal([] { TextFile::create("locked/save1.scn"); }, "Permission denied", "locked/save1.scn");
    ::chmod("locked", 0700);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"locked"});
}

TEST(TextFileWrite, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    ScratchDirectory dir;
    dir.write("save1.scn", "old");
    // A file size limit makes the write fail the way a full disk does.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignoring it lets the
    // write return an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowering just the soft limit allows it to be raised again afterwards. The 16 bytes are well
    // below the 100 characters plus line end being written.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The error may surface in writeText or in commit, depending on buffering; having both in the
    // body covers either case.
    expectFatal(
        [] {
            TextFile f = TextFile::create("save1.scn");
            f.writeText(std::string(100, 'x'), End::NextLine);
            f.commit();
        },
        "Disk full", "save1.scn");
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and signal handling belong to the whole process, so they are put back before the
    // checks and before later tests write files.
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(dir.read("save1.scn"), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"save1.scn"});
}

TEST(FileNames, PlainNamesOnly) {
    EXPECT_TRUE(isPlainFileName("default.ai"));
    EXPECT_TRUE(isPlainFileName("my profile.ai"));
    for (const char* bad : {"", ".", "..", "../x.ai", "/etc/passwd", "ai/x.ai", "a\\b.ai"})
        EXPECT_FALSE(isPlainFileName(bad)) << bad;
    // The length of 3 keeps the zero byte inside the name; built from a plain C string it would be
    // just "a".
    EXPECT_FALSE(isPlainFileName(std::string("a\0b", 3)));
}

}  // namespace

namespace {

// The fixed seed makes the generator repeat the same files and reads on each run, so a failure can
// be reproduced.
TEST(TextFileRead, AnyBytesGiveValuesOrAClearError) {
    // Whatever a file holds, every read gives a value or "Input past end of
    // file" / "Overflow": never a crash, a hang or a read out of bounds.
    std::mt19937 gen(7);
    // About three bytes in four come from these characters, which steer the parser into its
    // separators, quotes, signs and exponents; the rest are arbitrary byte values.
    const std::string alphabet = " ,\"\r\n\t0123456789.-+eEdDxyz\x1A";
    for (int file = 0; file < 300; ++file) {
        std::string bytes;
        const int n = int(gen() % 40);
        for (int i = 0; i < n; ++i)
            bytes += gen() % 4 ? alphabet[gen() % alphabet.size()] : char(gen() & 0xFF);
        ScratchDirectory dir;
        dir.write("f.txt", bytes);
        TextFile f = TextFile::openRead("f.txt");
        int reads = 0;
        try {
            // A file has at most 39 bytes, so reads that consume input must run out well before
            // 100. Getting through all of them would mean that some read makes no progress.
            while (reads++ < 100) {
                switch (gen() % 6) {
                case 0: f.readNumber(); break;
                case 1: f.readString(); break;
                case 2: f.readLine(); break;
                case 3: f.readInt16(); break;
                case 4: f.readSingle(); break;
                case 5: f.readInt32(); break;
                }
            }
            ADD_FAILURE() << "100 reads from a file of " << n << " bytes";
        } catch (const FatalError& e) {
            EXPECT_TRUE(e.text == "Input past end of file" || e.text == "Overflow") << e.text;
        }
    }
}

}  // namespace

// Checking tools show where a bad value stands: its line (whatever the line
// ends), its number and its text as written.
TEST(TextFileRead, ErrorsSayOnWhichLineAndValueTheyStand) {
    ScratchDirectory dir;
    dir.write("mixed.txt", "Name, with comma\r\n  \"quoted\" , 7\n\n8 99999\r9\r\n");
    dir.write("short.txt", "1\r\n2\r\n");
    struct Case {
        const char* file;
        int reads;  // how many values the reader asks for
        int line;
        int value;
        const char* text;
    };
    // 99999 overflows an int16; the short file ends on its second line.
    for (const Case& c : std::vector<Case>{{"mixed.txt", 6, 4, 5, "99999"}, {"short.txt", 3, 2, 3, ""}}) {
        SCOPED_TRACE(c.file);
        try {
            TextFile f = TextFile::openRead(c.file);
            for (int i = 0; i < c.reads; ++i) {
                // The first letter of the file name tells the cases apart: the mixed file starts
                // with a line and a string, while the short one holds just integers.
                if (c.file[0] == 'm' && i == 0) f.readLine();
                else if (c.file[0] == 'm' && i == 1) f.readString();
                else f.readInt16();
            }
            ADD_FAILURE() << "no error";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.line, c.line);
            EXPECT_EQ(e.value, c.value);
            EXPECT_EQ(e.valueText, c.text);
        }
    }
    TextFile f = TextFile::openRead("mixed.txt");
    f.readLine();
    // The line reported is where the value just read stood, not where the next read will start.
    EXPECT_EQ(f.lastLine(), 1);
    EXPECT_EQ(f.readString(), "quoted");
    EXPECT_EQ(f.lastLine(), 2);
    // lastText keeps the quotes as written, while readString returned the text without them.
    EXPECT_EQ(f.lastText(), "\"quoted\"");
    EXPECT_EQ(f.readNumberText(), "7");
    EXPECT_EQ(f.readNumberText(), "8");
    EXPECT_EQ(f.lastLine(), 4);
}
