// One run at a time: a run waits for the one holding the lock, and that one holds it no longer than
// its time, even where it cannot end.
#include "testing/raised.h"
#include "testing/temp_folder.h"
#include "wallpaper/state/run_lock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace dayvane::wallpaper::state {
namespace {

using namespace std::chrono_literals;
using dayvane::test::TempFolder;

// A run in a process of its own that takes the lock for `hold`, then does `then`; back once it
// holds the lock.
pid_t RunHolding(const std::filesystem::path& file, std::chrono::milliseconds hold,
                 void (*then)()) {
    int told[2];
    if (pipe(told) != 0)
        return -1;
    const pid_t run = fork();
    if (run == 0) {
        const RunLock lock(file, 5s, {}, hold);
        [[maybe_unused]] const ssize_t wrote = write(told[1], "!", 1);
        then();
        _exit(0);
    }
    close(told[1]);
    char said = 0;
    [[maybe_unused]] const ssize_t read = ::read(told[0], &said, 1);
    close(told[0]);
    return run;
}

// A run that holds the lock and goes on: the next one waits, telling the user, and gives up
// with nothing changed; once that run is done, the next one takes it.
TEST(RunLock, ALaterRunWaitsForTheOneThatHoldsIt) {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "state" / "lock";
    const pid_t run = RunHolding(file, 30s, [] { pause(); });
    ASSERT_GT(run, 0);
    int waited = 0;

    EXPECT_EQ(test::RaisedMessage<std::runtime_error>([&] {
                  const RunLock second(
                      file, 300ms, [&] { ++waited; }, 30s);
              }),
              "Another run has been setting the background for too long; nothing was changed, "
              "try again later");
    EXPECT_EQ(waited, 1);

    kill(run, SIGKILL);
    waitpid(run, nullptr, 0);
    const RunLock third(file, 5s, {}, 30s);
}

// A run that cannot end, here stopped where it holds the lock as one stuck in the kernel holds
// its files: the lock is let go all the same once its time is up.
TEST(RunLock, IsLetGoOnceItsTimeIsUpEvenWhereTheRunCannotEnd) {
    TempFolder folder;
    const std::filesystem::path file = folder.Path() / "state" / "lock";
    const pid_t run = RunHolding(file, 1s, [] { raise(SIGSTOP); });
    ASSERT_GT(run, 0);
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, WUNTRACED), run);
    ASSERT_TRUE(WIFSTOPPED(status));

    EXPECT_EQ(
        test::RaisedMessage<std::runtime_error>([&] { const RunLock next(file, 10s, {}, 30s); }),
        "(nothing raised)");

    kill(run, SIGKILL);
    waitpid(run, nullptr, 0);
}

} // namespace
} // namespace dayvane::wallpaper::state
