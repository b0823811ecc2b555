// A replaced file stays the file it was: its owner, group, mode and links, in folders that take
// no new names, as pipes and devices; and a crash leaves nothing behind.
#include "platform/runtime_error.h"
#include "platform/text_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file_calls.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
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
constexpr char NewPage[] = "new page\r\n";

void WriteNewPage(const std::string& name, const FileCalls& calls = FileCalls::System()) {
    TextFile file(calls);
    file.Assign(name);
    file.Rewrite();
    file.WriteLine("new page");
    file.Close();
}

int RaisedCode(const std::string& name, const FileCalls& calls = FileCalls::System()) {
    try {
        WriteNewPage(name, calls);
    } catch (const InOutError& error) {
        return error.Code();
    }
    return 0;
}

struct stat StatusOf(const std::string& name) {
    struct stat status {};
    EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
    return status;
}

// Runs `action` in a child process, as the user nobody when this process is the superuser;
// gives the child's exit status (0 when the action raised nothing, else the code raised).
template <class Action> int RunUnprivileged(Action action) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(100);
        try {
            action();
        } catch (const InOutError& error) {
            _exit(error.Code() & 0x7f);
        }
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
        WriteBytes(page, "old page");
        EXPECT_EQ(chmod(page.c_str(), 0666), 0);
        EXPECT_EQ(chmod(folder.c_str(), folderMode), 0);
        EXPECT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
        return page;
    }

    TempFolder folder_;
    std::string page_;
};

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

TEST_F(TextFileIdentity, FailedWriteInPlaceIsReportedAsTheErrorItIs) {
    ASSERT_EQ(link(page_.c_str(), folder_.File("other.html").c_str()), 0);
    const FailAfter fullDisk(4, ENOSPC);
    EXPECT_EQ(RaisedCode(page_, fullDisk), 112);
    EXPECT_EQ(folder_.Listing(), "other.html\npage.html\n");
}

TEST_F(TextFileIdentity, FileOfAnotherOwnerKeepsOwnerGroupAndMode) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs the superuser";
    ASSERT_EQ(chown(page_.c_str(), 12345, 12346), 0);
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

TEST_F(TextFileIdentity, PipeThatNobodyReadsFailsAtOnce) {
    const std::string pipe = folder_.File("pipe.html");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    EXPECT_EQ(RaisedCode(pipe), ENXIO);
}

TEST_F(TextFileIdentity, PipeWithAReaderReceivesThePage) {
    const std::string pipe = folder_.File("pipe.html");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    WriteNewPage(pipe);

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
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(page_), "old page");
    EXPECT_EQ(folder_.Listing(), "page.html\n");
}

TEST_F(TextFileIdentity, PathWithinAFewBytesOfTheSystemLimitIsWritten) {
    std::filesystem::path deep = folder_.Path();
    while (deep.string().size() + 1 + 200 < PATH_MAX - 40)
        deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    // 12 bytes short of the limit, counting the terminating zero.
    const std::size_t nameLength = PATH_MAX - 1 - 12 - deep.string().size() - 1;
    const std::string page = (deep / std::string(nameLength, 'p')).string();
    ASSERT_EQ(page.size(), static_cast<std::size_t>(PATH_MAX - 13));

    EXPECT_EQ(RaisedCode(page), 0);
    EXPECT_EQ(ReadBytes(page), NewPage);
}

} // namespace
} // namespace dayvane::platform
