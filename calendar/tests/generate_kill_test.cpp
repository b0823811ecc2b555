// Generate killed at random moments while it rewrites a page in place, as a crash or a power
// cut would end it: the old page is never lost, and the next Generate leaves nothing behind.
#include "calendar/generate_command.h"
#include "platform/text_file.h"
#include "testing/temp_folder.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dayvane::calendar {
namespace {

using dayvane::test::ReadBytes;
using dayvane::test::TempFolder;
using dayvane::test::WriteBytes;
using Clock = std::chrono::steady_clock;

constexpr int Rounds = 200;
constexpr std::size_t MessageBytes = 100 * 1024; // 31 days of it: a 3 MB page
// Used as both user and group id for the child that gives up the superuser's rights.
constexpr uid_t Nobody = 65534;

// In both cases the page must be rewritten in place: putting a new file under its name would cut
// the second name off, or change the owner.
struct KillCase {
    const char* Name;
    // Whose page it is: ours with a second name, or the superuser's, written by another user.
    bool WrittenByAnotherUser;
};

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.Name;
}

// The four bytes of "<BR>" are taken off the fill, so each message is exactly MessageBytes long.
// Pages with different fill letters have the same size and differ in their bytes.
DayMessages FullDays(char fill) {
    DayMessages messages;
    for (int day = DayMessages::FirstDay; day <= DayMessages::LastDay; ++day)
        messages.Append(day, std::string(MessageBytes - 4, fill) + "<BR>");
    return messages;
}

class GenerateKilled : public testing::TestWithParam<KillCase> {
protected:
    // Skipping here also keeps the test body from running. The folder is opened to other users,
    // and `pages` is made writable for them, because the child must be able to create its backup
    // beside the page.
    void SetUp() override {
        if (GetParam().WrittenByAnotherUser && geteuid() != 0)
            GTEST_SKIP() << "a page of another user needs the superuser to set up";
        ASSERT_EQ(chmod(folder_.Path().c_str(), 0755), 0);
        const std::filesystem::path pages = folder_.Path() / "pages";
        std::filesystem::create_directory(pages);
        ASSERT_EQ(chmod(pages.c_str(), 0777), 0);
        settings_.YearText = "2000";
        settings_.MonthIndex = Month::December;

        // Complete runs give the two pages to compare with, written outside `pages`. The page then
        // starts as number 0, which the test takes as the old one.
        for (std::size_t n = 0; n < 2; ++n) {
            settings_.DestinationText = folder_.File("expected.html");
            ASSERT_EQ(RunToTheEnd(n, false), 0);
            pages_[n] = ReadBytes(settings_.DestinationText);
        }
        settings_.DestinationText = (pages / "page.html").string();
        other_ = (pages / "other.html").string();
        WriteBytes(settings_.DestinationText, pages_[0]);
        ASSERT_EQ(chmod(settings_.DestinationText.c_str(), 0666), 0);
        if (!GetParam().WrittenByAnotherUser) {
            ASSERT_EQ(link(settings_.DestinationText.c_str(), other_.c_str()), 0);
        }
        backup_ = (pages / platform::BackupNameFor("page.html")).string();
    }

    // Starts Generate of page `n` in a child, as the page's other user where there is one.
    pid_t StartGenerate(std::size_t n, bool asAnotherUser) {
        // The child works on its own copy of the fixture. It leaves through _exit, so it neither
        // returns into the test program nor runs its exit handlers: 0 is a finished page, 1 an
        // exception, 100 a failed change of user.
        const pid_t child = fork();
        if (child != 0)
            return child;
        // The order matters: once setuid has given up the superuser's rights, the groups can no
        // longer be changed.
        if (asAnotherUser &&
            (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(100);
        ProgressRange bar;
        const GenerateContext context{bar,
                                      [](const auto&, const auto&) {},
                                      {{platform::ShortDateOrder::YearMonthDay, '/'}, 2026}};
        try {
            Generate(settings_, messages_[n], context);
        } catch (const std::exception&) {
            _exit(1);
        }
        _exit(0);
    }

    // Also clears the ended child away. A child ended by a signal gives 200, which differs from
    // its own exit codes.
    static int Wait(pid_t child) {
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
    }

    int RunToTheEnd(std::size_t n, bool asAnotherUser) {
        return Wait(StartGenerate(n, asAnotherUser));
    }

    TempFolder folder_;
    CalendarSettings settings_;
    const DayMessages messages_[2] = {FullDays('a'), FullDays('b')};
    std::string pages_[2];
    std::string other_;
    std::string backup_;
};

TEST_P(GenerateKilled, OldPageIsWholeInThePageOrBesideItAfterEveryKill) {
    const bool another = GetParam().WrittenByAnotherUser;
    // Kills fall anywhere in a whole run and a little after it.
    const auto started = Clock::now();
    // Page 1 comes first and page 0 last, so the file again holds the page that `old` stands for.
    ASSERT_EQ(RunToTheEnd(1, another), 0);
    ASSERT_EQ(RunToTheEnd(0, another), 0);
    // Three quarters of two runs is one and a half: if each took 40 ms, kills would fall between 0
    // and 60 ms.
    const auto span = (Clock::now() - started) * 3 / 4;
    std::mt19937 random(20261217);
    std::uniform_int_distribution<long long> delay(0, span / std::chrono::microseconds(1));

    std::size_t old = 0;
    for (int round = 1; round <= Rounds; ++round) {
        const std::size_t next = 1 - old;
        const pid_t child = StartGenerate(next, another);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        // The child may have finished already. Its process id stays taken until Wait, so the
        // signal cannot reach another process.
        kill(child, SIGKILL);
        Wait(child);

        const std::string page = ReadBytes(settings_.DestinationText);
        const bool whole = page == pages_[old] || page == pages_[next];
        // The page may be the old or the new one. The backup is read when it is neither, and must
        // then hold the whole old page.
        ASSERT_TRUE(whole || ReadBytes(backup_) == pages_[old])
            << "round " << round << ": a torn page of " << page.size()
            << " bytes and no whole old page beside it";
        struct stat status {};
        ASSERT_EQ(stat(settings_.DestinationText.c_str(), &status), 0);
        if (another) {
            // The child writes as another user, so a new file in the page's place would no longer
            // belong to the superuser.
            ASSERT_EQ(status.st_uid, 0u) << "round " << round;
        } else {
            struct stat otherStatus {};
            ASSERT_EQ(stat(other_.c_str(), &otherStatus), 0);
            // Equal inode numbers mean both names still lead to the same file.
            ASSERT_EQ(status.st_ino, otherStatus.st_ino) << "round " << round;
        }

        // A full run after the kill must succeed from whatever state was left, finish the page and
        // remove the backup. Its page is the old one of the next round, so the two pages take
        // turns.
        ASSERT_EQ(RunToTheEnd(next, another), 0) << "round " << round;
        ASSERT_EQ(ReadBytes(settings_.DestinationText), pages_[next]) << "round " << round;
        ASSERT_FALSE(std::filesystem::exists(backup_)) << "round " << round;
        old = next;
    }
}

INSTANTIATE_TEST_SUITE_P(InPlace, GenerateKilled,
                         testing::Values(KillCase{"HardLinkedPage", false},
                                         KillCase{"PageOfAnotherOwner", true}));

} // namespace
} // namespace dayvane::calendar
