#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "testing/raised.h"
#include "testing/temp_folder.h"
#include "testing/text_file_calls.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dayvane::platform {
namespace {

using dayvane::test::FailAfter;
using dayvane::test::FailingSyncs;
using dayvane::test::NoUnnamedFiles;
using dayvane::test::ReadBytes;
using dayvane::test::ShortWrites;
using dayvane::test::TempFolder;
using dayvane::test::WatchedSyncs;
using dayvane::test::WriteBytes;

struct ErrnoCase {
    int Errno;
    int Code;
    const char* Message;
};

void PrintTo(const ErrnoCase& c, std::ostream* out) {
    *out << "errno " << c.Errno;
}

class InOutErrorFromErrno : public testing::TestWithParam<ErrnoCase> {};

TEST_P(InOutErrorFromErrno, MapsToTheNumberedCode) {
    const InOutError error = InOutError::FromErrno(GetParam().Errno);
    EXPECT_EQ(error.Code(), GetParam().Code);
    EXPECT_STREQ(error.what(), GetParam().Message);
}

// Several system errors share one code, and a code without a text of its own reads "I/O error" and
// the number. On Linux EIO is 5 and passes through unchanged, so code 5 comes with two messages:
// the text cannot be worked out from the code alone.
INSTANTIATE_TEST_SUITE_P(
    SystemErrors, InOutErrorFromErrno,
    testing::Values(
        ErrnoCase{ENOENT, 3, "Invalid filename"}, ErrnoCase{ENOTDIR, 3, "Invalid filename"},
        ErrnoCase{EACCES, 5, "File access denied"}, ErrnoCase{EPERM, 5, "File access denied"},
        ErrnoCase{EROFS, 5, "File access denied"}, ErrnoCase{EISDIR, 5, "File access denied"},
        ErrnoCase{EMFILE, 4, "Too many open files"}, ErrnoCase{ENFILE, 4, "Too many open files"},
        ErrnoCase{ENOSPC, 112, "I/O error 112"}, ErrnoCase{EDQUOT, 112, "I/O error 112"},
        ErrnoCase{ENAMETOOLONG, 206, "I/O error 206"}, ErrnoCase{EIO, EIO, "I/O error 5"}));

TEST(InOutErrorMessages, NamedCodesKeepTheirTexts) {
    EXPECT_STREQ(InOutError(2).what(), "File not found");
    EXPECT_STREQ(InOutError(100).what(), "Read beyond end of file");
    EXPECT_STREQ(InOutError(101).what(), "Disk full");
    EXPECT_STREQ(InOutError(106).what(), "Invalid numeric input");
    EXPECT_STREQ(InOutError(32).what(), "I/O error 32");
}

class TextFileTest : public testing::Test {
protected:
    // Writes two lines, one in two statements, and closes.
    static void WritePage(TextFile& file, const std::string& name) {
        // Leaves 20 bytes: "first line" and "second", each with its line ending. Only WriteLine
        // ends a line, so the first Write runs on into it.
        file.Assign(name);
        file.Rewrite();
        file.Write("first ");
        file.WriteLine("line");
        file.WriteLine("second");
        file.Close();
    }

    static int CodeOfWriting(const std::string& name,
                             const FileCalls& calls = FileCalls::System()) {
        return test::RaisedCode([&] {
            // The file lives inside the lambda, so after an error it is destroyed before the
            // caller looks at the folder.
            TextFile file(calls);
            WritePage(file, name);
        });
    }

    TempFolder folder_;
};

TEST_F(TextFileTest, EndsEveryLineWithCarriageReturnAndLineFeed) {
    TextFile file;
    WritePage(file, folder_.File("page.html"));
    EXPECT_EQ(ReadBytes(folder_.File("page.html")), "first line\r\nsecond\r\n");
    EXPECT_EQ(folder_.Listing(), "page.html\n");
}

TEST_F(TextFileTest, ExistingFileStaysUntilClosedAndIsThenReplaced) {
    const std::string name = folder_.File("page.html");
    WriteBytes(name, "old page");
    {
        TextFile file;
        file.Assign(name);
        file.Rewrite();
        file.WriteLine("new page");
        // Read while the new page is still open: until Close, other programs must find the old one
        // whole.
        EXPECT_EQ(ReadBytes(name), "old page");
        file.Close();
    }
    EXPECT_EQ(ReadBytes(name), "new page\r\n");
    EXPECT_EQ(folder_.Listing(), "page.html\n");
}

TEST_F(TextFileTest, AbandonedFileLeavesTheOldPageAndNoTemporaryFile) {
    const std::string name = folder_.File("page.html");
    WriteBytes(name, "old page");
    {
        // The file goes out of scope without Close, and its destructor must drop the half page,
        // not put it in place.
        TextFile file;
        file.Assign(name);
        file.Rewrite();
        file.WriteLine("half a page");
    }
    EXPECT_EQ(ReadBytes(name), "old page");
    EXPECT_EQ(folder_.Listing(), "page.html\n");
}

TEST_F(TextFileTest, BorrowedTextIsWrittenInItsPlaceWhateverTheNumberOfPieces) {
    // More pieces than one gathered write takes.
    const std::string piece = "<BR>";
    std::string expected;
    TextFile file;
    file.Assign(folder_.File("page.html"));
    file.Rewrite();
    for (int n = 0; n < 3000; ++n) {
        // The temporary string is gone at the end of this statement, so Write has to keep a copy
        // of its own, unlike WriteBorrowed. The 3000 turns alternate 6000 pieces, against Linux's
        // limit of 1024 for one writev.
        file.Write(std::to_string(n));
        file.WriteBorrowed(piece);
        expected += std::to_string(n) + piece;
    }
    file.EndLine();
    file.Close();
    EXPECT_EQ(ReadBytes(folder_.File("page.html")), expected + "\r\n");
}

// A system write may take fewer bytes than it was offered without reporting an error. The writer
// has to go on at the first byte not taken, or the page would have gaps or repeats.
TEST_F(TextFileTest, ShortWritesAreCarriedOnUntilEverythingIsWritten) {
    const ShortWrites calls(7);
    TextFile file(calls);
    WritePage(file, folder_.File("page.html"));
    EXPECT_EQ(ReadBytes(folder_.File("page.html")), "first line\r\nsecond\r\n");
}

TEST_F(TextFileTest, ReplacementIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
    const std::string name = folder_.File("page.html");
    WriteBytes(name, "old page");
    const WatchedSyncs calls(name);
    TextFile file(calls);
    WritePage(file, name);
    // If the rename came first, a crash could leave the name on a file whose bytes never reached
    // the disk. The sync of the folder afterwards makes the rename itself last.
    EXPECT_EQ(calls.Seen(), "file synced holding the old page; folder synced holding the new page");
}

TEST_F(TextFileTest, FailedSyncIsAnInOutErrorAndKeepsTheOldPage) {
    const std::string name = folder_.File("page.html");
    WriteBytes(name, "old page");
    // The sync comes before the rename, so its failure still finds the old page in place.
    const FailingSyncs calls(EIO);
    EXPECT_EQ(CodeOfWriting(name, calls), EIO);
    EXPECT_EQ(ReadBytes(name), "old page");
    EXPECT_EQ(folder_.Listing(), "page.html\n");
}

TEST_F(TextFileTest, WriteFailingPartWayKeepsTheOldPageAndLeavesNothingBehind) {
    const std::string name = folder_.File("page.html");
    WriteBytes(name, "old page");
    const FailAfter calls(5, ENOSPC);
    EXPECT_EQ(CodeOfWriting(name, calls), 112);
    EXPECT_EQ(ReadBytes(name), "old page");
    EXPECT_EQ(folder_.Listing(), "page.html\n");
}

// Without /proc an unnamed file could never be linked in: the named temporary is taken instead.
TEST_F(TextFileTest, WithoutUnnamedFilesANamedTemporaryGivesTheSamePage) {
    const std::string created = folder_.File("created.html");
    const std::string replaced = folder_.File("replaced.html");
    WriteBytes(replaced, "old page");
    chmod(replaced.c_str(), 0640);
    const NoUnnamedFiles calls;

    EXPECT_EQ(CodeOfWriting(created, calls), 0);
    EXPECT_EQ(CodeOfWriting(replaced, calls), 0);

    EXPECT_EQ(ReadBytes(created), "first line\r\nsecond\r\n");
    EXPECT_EQ(ReadBytes(replaced), "first line\r\nsecond\r\n");
    // The temporary is a new file with a mode of its own, so the old page's 0640 has to be carried
    // over to it.
    EXPECT_EQ(std::filesystem::status(replaced).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(folder_.Listing(), "created.html\nreplaced.html\n");
}

TEST_F(TextFileTest, WithoutUnnamedFilesAFailedWriteLeavesTheOldPageAndNoTemporary) {
    const std::string name = folder_.File("page.html");
    WriteBytes(name, "old page");
    const FailAfter fullDisk(5, ENOSPC);
    const NoUnnamedFiles calls(fullDisk);
    EXPECT_EQ(CodeOfWriting(name, calls), 112);
    EXPECT_EQ(ReadBytes(name), "old page");
    EXPECT_EQ(folder_.Listing(), "page.html\n");
}

TEST_F(TextFileTest, ReplacedFileKeepsItsPermissionsAndNewFileFollowsTheUmask) {
    const std::string kept = folder_.File("kept.html");
    WriteBytes(kept, "old");
    chmod(kept.c_str(), 0640);
    // A new file asks for 0666, and the mask 027 takes away the group's write and all rights of
    // others, which gives 0640.
    const mode_t previousMask = umask(027);
    TextFile replaced;
    WritePage(replaced, kept);
    TextFile created;
    WritePage(created, folder_.File("new.html"));
    // The mask belongs to the whole process, so it is put back before the checks and does not
    // reach later tests.
    umask(previousMask);

    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(std::filesystem::status(folder_.File("new.html")).permissions(),
              std::filesystem::perms(0640));
}

TEST_F(TextFileTest, LinkedNameReplacesTheFileItPointsTo) {
    std::filesystem::create_directory(folder_.Path() / "pages");
    WriteBytes(folder_.Path() / "pages" / "real.html", "old");
    // The target is relative to the folder of the link, not to the working directory. Renaming
    // over the link itself would turn it into a plain file and leave the real page old.
    std::filesystem::create_symlink("pages/real.html", folder_.Path() / "link.html");

    TextFile file;
    WritePage(file, folder_.File("link.html"));

    EXPECT_TRUE(std::filesystem::is_symlink(folder_.Path() / "link.html"));
    EXPECT_EQ(ReadBytes(folder_.Path() / "pages" / "real.html"), "first line\r\nsecond\r\n");
    EXPECT_EQ(folder_.Listing(), "link.html\npages\n");
}

TEST_F(TextFileTest, LongestLegalNameIsWritten) {
    // 250 and 5 make 255 bytes, the usual limit for one name on Linux, so nothing can be added to
    // it for a temporary.
    const std::string name = folder_.File(std::string(250, 'n') + ".html");
    EXPECT_EQ(CodeOfWriting(name), 0);
    EXPECT_EQ(ReadBytes(name), "first line\r\nsecond\r\n");
}

TEST_F(TextFileTest, RewriteFailuresRaiseTheirCodes) {
    std::filesystem::create_directory(folder_.Path() / "folder.html");
    const std::string readOnly = folder_.File("read-only.html");
    WriteBytes(readOnly, "kept");
    chmod(readOnly.c_str(), 0444);

    EXPECT_EQ(CodeOfWriting(folder_.File("missing/page.html")), 3);
    EXPECT_EQ(CodeOfWriting(folder_.File("read-only.html/page.html")), 3);
    EXPECT_EQ(CodeOfWriting(folder_.File("folder.html")), 5);
    // A rename needs write permission on the folder only, so a read-only page has to be refused by
    // looking at the file itself.
    EXPECT_EQ(CodeOfWriting(readOnly), 5);
    // No folder entry can have 300 bytes; the system answers ENAMETOOLONG, which becomes 206.
    EXPECT_EQ(CodeOfWriting(folder_.File(std::string(300, 'n'))), 206);
    EXPECT_EQ(ReadBytes(readOnly), "kept");
    EXPECT_EQ(folder_.Listing(), "folder.html\nread-only.html\n");
}

TEST(TextFileOnFullDevice, WriteFailsOnClose) {
    TextFile file;
    // On Linux each write to this device fails with ENOSPC, which becomes code 112. It is written
    // to directly, as a device must not be replaced by a file.
    file.Assign("/dev/full");
    file.Rewrite();
    file.WriteLine("line");
    // Only Close stands inside the try, so an error raised earlier by Rewrite or WriteLine fails
    // the test.
    try {
        file.Close();
        FAIL() << "the write to a full device succeeded";
    } catch (const InOutError& error) {
        EXPECT_EQ(error.Code(), 112);
    }
}

struct TemporaryNameCase {
    std::string FileName;
    std::string Expected;
};

// Prints the length only, as names of 255 bytes would swamp the report.
void PrintTo(const TemporaryNameCase& c, std::ostream* os) {
    *os << c.FileName.size() << "-byte name";
}

class TemporaryName : public testing::TestWithParam<TemporaryNameCase> {};

TEST_P(TemporaryName, KeepsWholeCharactersOfTheNameWithinTheLimit) {
    const std::string name = TemporaryNameFor(GetParam().FileName, "abc123");
    EXPECT_EQ(name, GetParam().Expected);
    EXPECT_LE(name.size(), 255u);
}

const std::string Ri = "\xE6\x97\xA5"; // a three-byte character

std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int n = 0; n < times; ++n)
        result += text;
    return result;
}

// The leading dot and ".abc123.tmp" take 12 bytes, which leaves 243 of the 255 for the name. A
// name of 255 letters is cut to 243, and one of 85 three-byte characters to 81 whole ones, since
// half a character would not be valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryName,
    testing::Values(TemporaryNameCase{"page.html", ".page.html.abc123.tmp"},
                    TemporaryNameCase{std::string(255, 'n'),
                                      "." + std::string(243, 'n') + ".abc123.tmp"},
                    // 243 bytes would end inside the 82nd character.
                    TemporaryNameCase{Repeat(Ri, 85), "." + Repeat(Ri, 81) + ".abc123.tmp"}));

} // namespace
} // namespace dayvane::platform
