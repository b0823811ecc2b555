// A replaced file stays the file it was: its owner, group, mode and links, in folders that take
// no new names, as pipes and devices; and a crash leaves nothing behind.
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "testing/raised.h"
#include "testing/temp_folder.h"
#include "testing/text_file_calls.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dayvane::platform {
namespace {

using dayvane::test::FailAfter;
using dayvane::test::ReadBytes;
using dayvane::test::TempFolder;
using dayvane::test::WriteBytes;

constexpr uid_t Nobody = 65534;
// What WriteNewPage leaves with its default text: WriteLine adds the carriage return and line
// feed, which makes 10 bytes.
constexpr char NewPage[] = "new page\r\n";

// Catches nothing, so an error from any of the steps reaches the caller and the unclosed file is
// abandoned as the exception unwinds.
void WriteNewPage(const std::string& name, const FileCalls& calls = FileCalls::System(),
                  const std::string& text = "new page") {
    TextFile file(calls);
    file.Assign(name);
    file.Rewrite();
    file.WriteLine(text);
    file.Close();
}

// Gives 0 when the page was written, else the code of the InOutError raised.
int CodeOfWriting(const std::string& name, const FileCalls& calls = FileCalls::System()) {
    return test::RaisedCode([&] { WriteNewPage(name, calls); });
}

// BackupNameFor works on the bare file name, so the folder is split off first and put back after;
// the backup always lies beside the page.
std::string BackupOf(const std::string& page) {
    const std::filesystem::path path(page);
    return (path.parent_path() / BackupNameFor(path.filename().string())).string();
}

// Notes what the backup beside `page` holds whenever the new page is being written.
class BackupSeenAtWrite final : public FileCalls {
public:
    explicit BackupSeenAtWrite(std::string page) : backup_(BackupOf(page)) {}
    // Looks before it writes, then passes the data on with writev so that the page really changes.
    // Each call overwrites the note, so Seen tells the state at the last write.
    ssize_t WriteGathered(int fd, const iovec* parts, int count) const override {
        seen_ = std::filesystem::exists(backup_) ? dayvane::test::ReadBytes(backup_) : "(none)";
        return writev(fd, parts, count);
    }
    const std::string& Seen() const { return seen_; }

private:
    std::string backup_;
    // Mutable because the overridden WriteGathered is const.
    mutable std::string seen_;
};

// The word struct is needed because the function stat hides the type of the same name. The check
// is an EXPECT since ASSERT macros work only in functions returning void; after a failure the
// caller gets a zeroed status.
struct stat StatusOf(const std::string& name) {
    struct stat status {};
    EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
    return status;
}

// Runs `action` in a child process, as the user nobody when this process is the superuser;
// gives the child's exit status (0 when the action raised nothing, else the code raised).
template <class Action> int RunUnprivileged(Action action) {
    // The child has its own copy of the test's memory, so only the exit status comes back: an
    // EXPECT failing inside the action would not fail the parent's test.
    const pid_t child = fork();
    if (child == 0) {
        // The order matters: once setuid has given up the superuser's rights, the groups can no
        // longer be changed.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(100);
        try {
            action();
        } catch (const InOutError& error) {
            // An exit status has eight bits. The mask keeps codes within 0 to 127, so 112 passes
            // unchanged and none can be mistaken for the 200 that stands for a child ended by a
            // signal.
            _exit(error.Code() & 0x7f);
        }
        // Unlike exit or a return, _exit runs no exit handlers or fixture destructors, which
        // belong to the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

class TextFileIdentity : public testing::Test {
protected:
    void SetUp() override {
        page_ = folder_.File("page.html");
        WriteBytes(page_, "old page");
    }

    // An old page writable by all in a folder of its own with the given mode, both reachable
    // by an unprivileged user.
    std::string PageInFolder(const std::string& name, mode_t folderMode) {
        const std::string folder = folder_.File(name);
        std::filesystem::create_directory(folder);
        const std::string page = folder + "/page.html";
        // The page has to exist before the folder's mode is set, because a mode such as 0555 would
        // stop an ordinary user from creating it.
        WriteBytes(page, "old page");
        EXPECT_EQ(chmod(page.c_str(), 0666), 0);
        EXPECT_EQ(chmod(folder.c_str(), folderMode), 0);
        // Without search permission on the outer folder, the user nobody could not reach the page
        // whatever its own mode.
        EXPECT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
        return page;
    }

    TempFolder folder_;
    std::string page_;
};

// Renaming a new file over the page would give it another inode and leave the second name with the
// old text. The unchanged inode shows that the page was rewritten in place.
TEST_F(TextFileIdentity, HardLinkedFileIsRewrittenInPlaceForBothNames) {
    const std::string other = folder_.File("other.html");
    ASSERT_EQ(link(page_.c_str(), other.c_str()), 0);
    const ino_t inode = StatusOf(page_).st_ino;

    WriteNewPage(page_);

    EXPECT_EQ(ReadBytes(page_), NewPage);
    EXPECT_EQ(ReadBytes(other), NewPage);
    EXPECT_EQ(StatusOf(page_).st_ino, inode);
    EXPECT_EQ(folder_.Listing(), "other.html\npage.html\n");
}

TEST_F(TextFileIdentity, OldPageIsKeptWholeBesideWhileTheNewOneIsWrittenInPlace) {
    // The second link is what forces the rewrite in place, and only that path needs a backup.
    ASSERT_EQ(link(page_.c_str(), folder_.File("other.html").c_str()), 0);
    const BackupSeenAtWrite calls(page_);

    WriteNewPage(page_, calls);

    EXPECT_EQ(calls.Seen(), "old page");
    EXPECT_EQ(ReadBytes(page_), NewPage);
    EXPECT_EQ(folder_.Listing(), "other.html\npage.html\n");
}

TEST_F(TextFileIdentity, LongerOldPageIsCutToTheNewOneInPlace) {
    ASSERT_EQ(link(page_.c_str(), folder_.File("other.html").c_str()), 0);
    WriteBytes(page_, std::string(100000, 'o'));

    WriteNewPage(page_);

    // The new page has 10 bytes; without a cut, the remaining 99,990 bytes of the old one would
    // follow it.
    EXPECT_EQ(ReadBytes(folder_.File("other.html")), NewPage);
}

TEST_F(TextFileIdentity, FailedWriteInPlaceLeavesTheOldPageAndNothingElse) {
    ASSERT_EQ(link(page_.c_str(), folder_.File("other.html").c_str()), 0);
    const FailAfter fullDisk(4, ENOSPC);
    EXPECT_EQ(CodeOfWriting(page_, fullDisk), 112);
    EXPECT_EQ(ReadBytes(page_), "old page");
    EXPECT_EQ(folder_.Listing(), "other.html\npage.html\n");
}

// With mode 0555 no backup can be created beside the page, so the old text has to survive the
// failed write without one.
TEST_F(TextFileIdentity, FailedWriteInAFolderThatTakesNoNewNamesLeavesTheOldPage) {
    const std::string page = PageInFolder("shelf", 0555);
    EXPECT_EQ(RunUnprivileged([&] { WriteNewPage(page, FailAfter(4, ENOSPC)); }), 112);
    EXPECT_EQ(ReadBytes(page), "old page");
}

// What a rewrite cut short by a crash leaves: a torn page and the old one whole beside it.
TEST_F(TextFileIdentity, BackupOfAnInterruptedRewriteStaysUntilThePageIsWholeAgain) {
    ASSERT_EQ(link(page_.c_str(), folder_.File("other.html").c_str()), 0);
    WriteBytes(page_, "old p");
    WriteBytes(BackupOf(page_), "old page");

    // The page on disk is already torn, so the earlier backup is the only whole copy. A failed
    // attempt must neither delete it nor overwrite it with the torn text; the successful write
    // below may then remove it.
    EXPECT_EQ(CodeOfWriting(page_, FailAfter(4, ENOSPC)), 112);
    EXPECT_EQ(ReadBytes(page_), "old p");
    EXPECT_EQ(ReadBytes(BackupOf(page_)), "old page");

    WriteNewPage(page_);
    EXPECT_EQ(ReadBytes(page_), NewPage);
    EXPECT_EQ(folder_.Listing(), "other.html\npage.html\n");
}

// A real disk that fills: a small memory filesystem mounted for the test.
class FullDisk : public TextFileIdentity {
protected:
    // Does not call the base SetUp, so page_ stays empty here and the tests must take their page
    // from PageOnDisk.
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a small filesystem needs the superuser";
        disk_ = folder_.File("disk");
        std::filesystem::create_directory(disk_);
        if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=256k,mode=0777") != 0)
            GTEST_SKIP() << "no small filesystem could be mounted here: " << strerror(errno);
        mounted_ = true;
    }
    // Runs after a skipped SetUp too, hence the check of mounted_. The disk has to be detached
    // before folder_ is destroyed, and MNT_DETACH does so even while something on it is still
    // open.
    void TearDown() override {
        if (mounted_)
            umount2(disk_.c_str(), MNT_DETACH);
    }

    // A page of `size` bytes on the disk, writable by all, in a folder with `folderMode`.
    std::string PageOnDisk(mode_t folderMode, std::size_t size) {
        const std::string folder = disk_ + "/pages";
        std::filesystem::create_directory(folder);
        const std::string page = folder + "/page.html";
        WriteBytes(page, std::string(size, 'o'));
        EXPECT_EQ(chmod(page.c_str(), 0666), 0);
        EXPECT_EQ(chmod(folder.c_str(), folderMode), 0);
        EXPECT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
        return page;
    }

    std::string disk_;
    bool mounted_ = false;
};

// The disk holds 256 KiB: room for the old page of 8 KiB and a backup of it, but not for a new
// page of 1 MiB.
constexpr std::size_t OldPageSize = 8 * 1024;
const std::string PageLargerThanTheDisk(1024 * 1024, 'n');

TEST_F(FullDisk, HardLinkedPageStaysWholeAndNothingIsLeftBeside) {
    const std::string page = PageOnDisk(0755, OldPageSize);
    const std::string other = disk_ + "/pages/other.html";
    ASSERT_EQ(link(page.c_str(), other.c_str()), 0);

    EXPECT_EQ(
        test::RaisedCode([&] { WriteNewPage(page, FileCalls::System(), PageLargerThanTheDisk); }),
        112);

    EXPECT_EQ(ReadBytes(page), std::string(OldPageSize, 'o'));
    EXPECT_EQ(StatusOf(page).st_ino, StatusOf(other).st_ino);
    EXPECT_FALSE(std::filesystem::exists(BackupOf(page)));
    // Exactly two entries, the page and its second name, so no temporary file under any other name
    // was left either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk_ + "/pages"),
                            std::filesystem::directory_iterator()),
              2);
}

// No backup can stand beside this page, so bytes overwritten before the disk ran full would be
// lost. The write has to fail while the old page is still whole.
TEST_F(FullDisk, PageInAFolderThatTakesNoNewNamesFailsBeforeAnyByteChanges) {
    const std::string page = PageOnDisk(0555, OldPageSize);

    EXPECT_EQ(
        RunUnprivileged([&] { WriteNewPage(page, FileCalls::System(), PageLargerThanTheDisk); }),
        112);

    EXPECT_EQ(ReadBytes(page), std::string(OldPageSize, 'o'));
}

TEST_F(TextFileIdentity, FileOfAnotherOwnerKeepsOwnerGroupAndMode) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs the superuser";
    ASSERT_EQ(chown(page_.c_str(), 12345, 12346), 0);
    // 0604 gives the group less than everyone else, which no usual umask produces, so the mode can
    // only have been carried over. The mask 07777 below strips the file type from st_mode.
    ASSERT_EQ(chmod(page_.c_str(), 0604), 0);

    WriteNewPage(page_);

    const struct stat status = StatusOf(page_);
    EXPECT_EQ(status.st_uid, 12345u);
    EXPECT_EQ(status.st_gid, 12346u);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadBytes(page_), NewPage);
}

TEST_F(TextFileIdentity, SharedFileOfAnotherUserIsRewrittenInPlaceAndStaysTheirs) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a file of another user needs the superuser to set up";
    // Root's page, writable by all, in a folder where anyone may add names: nobody may write
    // it but could not give a new file root's ownership, so it must not be replaced.
    const std::string page = PageInFolder("shared", 0777);
    // The inode is noted before the write because ownership and content alone would not tell a
    // rewrite in place from a replacement.
    const ino_t inode = StatusOf(page).st_ino;

    EXPECT_EQ(RunUnprivileged([&] { WriteNewPage(page); }), 0);

    EXPECT_EQ(ReadBytes(page), NewPage);
    EXPECT_EQ(StatusOf(page).st_uid, 0u);
    EXPECT_EQ(StatusOf(page).st_ino, inode);
}

TEST_F(TextFileIdentity, WritableFileInAFolderThatTakesNoNewNamesIsRewrittenInPlace) {
    const std::string page = PageInFolder("shelf", 0555);

    EXPECT_EQ(RunUnprivileged([&] { WriteNewPage(page); }), 0);

    EXPECT_EQ(ReadBytes(page), NewPage);
}

// Opening a pipe for writing normally waits until a reader comes. A non-blocking open fails with
// ENXIO instead, and that number is passed on as the code.
TEST_F(TextFileIdentity, PipeThatNobodyReadsFailsAtOnce) {
    const std::string pipe = folder_.File("pipe.html");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    EXPECT_EQ(CodeOfWriting(pipe), ENXIO);
}

TEST_F(TextFileIdentity, PipeWithAReaderReceivesThePage) {
    const std::string pipe = folder_.File("pipe.html");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    // The reader must be open before the page is written, or the write fails as in the test above.
    // O_NONBLOCK lets this open return although no writer exists yet.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    WriteNewPage(pipe);

    // Filled with zeros and longer than the 10 bytes expected, so the text received is terminated
    // for the string comparison.
    char received[64] = {};
    EXPECT_EQ(read(reader, received, sizeof received), static_cast<ssize_t>(sizeof NewPage - 1));
    EXPECT_STREQ(received, NewPage);
    close(reader);
}

TEST_F(TextFileIdentity, WriterKilledBeforeClosingLeavesTheOldFileAndNothingElse) {
    const pid_t child = fork();
    if (child == 0) {
        TextFile file;
        file.Assign(page_);
        file.Rewrite();
        file.WriteLine(std::string(1 << 20, 'x'));
        // SIGKILL cannot be caught, so no destructor or handler gets to tidy up. Nothing may be
        // left even so, which rules out relying on a later deletion.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Proves that the child was killed and did not leave earlier through an error or the _exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(page_), "old page");
    EXPECT_EQ(folder_.Listing(), "page.html\n");
}

TEST_F(TextFileIdentity, PathWithinAFewBytesOfTheSystemLimitIsWritten) {
    std::filesystem::path deep = folder_.Path();
    // Leaves room for a last name of legal length. With a PATH_MAX of 4096 the folder ends up 3855
    // to 4055 bytes long, which gives a name of 227 down to 27 bytes.
    while (deep.string().size() + 1 + 200 < PATH_MAX - 40)
        deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    // 12 bytes short of the limit, counting the terminating zero.
    const std::size_t nameLength = PATH_MAX - 1 - 12 - deep.string().size() - 1;
    // The path has 4083 bytes. A temporary name in the form TemporaryNameFor gives adds 12 to it,
    // which makes 4095 and just fits with the terminating zero.
    const std::string page = (deep / std::string(nameLength, 'p')).string();
    ASSERT_EQ(page.size(), static_cast<std::size_t>(PATH_MAX - 13));

    EXPECT_EQ(CodeOfWriting(page), 0);
    EXPECT_EQ(ReadBytes(page), NewPage);
}

} // namespace
} // namespace dayvane::platform
