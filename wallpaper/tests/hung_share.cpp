/*
 * Forks a child that mounts a FUSE file system and then serves it, while the constructor waits on
 * a pipe to learn how the mount went. Text on the pipe is the reason it failed; the end of the
 * pipe without text means it is mounted. The destructor goes backwards: it ends the server,
 * unmounts, then removes the folder.
 */
#include "wallpaper/tests/hung_share.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dayvane::test {

namespace {

// The server: the kernel's first request, FUSE_INIT, is answered so that the file system is
// usable; every other one is taken and left unanswered, which no signal can cut short.
[[noreturn]] void Serve(int fuse) {
    // The kernel refuses a read into a buffer too small for the largest request, which max_write
    // below helps to set.
    std::vector<char> request(FUSE_MIN_READ_BUFFER + 1024 * 1024);
    for (;;) {
        const ssize_t got = read(fuse, request.data(), request.size());
        // ENOENT means that the request was withdrawn before it could be read; the next one may
        // still come.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT))
            continue;
        if (got < static_cast<ssize_t>(sizeof(fuse_in_header)))
            _exit(0);
        fuse_in_header header{};
        std::memcpy(&header, request.data(), sizeof header);
        if (header.opcode != FUSE_INIT)
            continue;
        fuse_init_in asked{};
        std::memcpy(&asked, request.data() + sizeof header, sizeof asked);
        struct {
            fuse_out_header Header;
            fuse_init_out Init;
        } answer{};
        // The length includes the header, and the unique number ties the answer to its request.
        // The error field stays zero, which means success.
        answer.Header.len = sizeof answer;
        answer.Header.unique = header.unique;
        answer.Init.major = FUSE_KERNEL_VERSION;
        answer.Init.minor = FUSE_KERNEL_MINOR_VERSION;
        answer.Init.max_readahead = asked.max_readahead;
        answer.Init.max_background = 16;
        answer.Init.congestion_threshold = 12;
        answer.Init.max_write = 4096;
        answer.Init.time_gran = 1;
        if (write(fuse, &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer))
            _exit(1);
    }
}

} // namespace

HungShare::HungShare() {
    char made[] = "/tmp/dayvane-hung-XXXXXX";
    if (mkdtemp(made) == nullptr) {
        why_ = std::string("no folder to mount it on: ") + std::strerror(errno);
        return;
    }
    folder_ = made;
    if (geteuid() != 0) {
        why_ = "mounting a file system of the test's own needs the superuser";
        return;
    }
    int told[2];
    if (pipe(told) != 0) {
        why_ = std::strerror(errno);
        return;
    }
    server_ = fork();
    if (server_ == 0) {
        close(told[0]);
        const auto fail = [&](const char* doing) {
            const std::string said = std::string(doing) + ": " + std::strerror(errno);
            // If even this write fails there is nobody left to tell.
            [[maybe_unused]] const ssize_t wrote = write(told[1], said.data(), said.size());
            // Leaves without running the exit handlers or flushing the buffers copied from the
            // test process.
            _exit(1);
        };
        const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0)
            fail("/dev/fuse cannot be opened");
        const std::string options =
            "fd=" + std::to_string(fuse) + ",rootmode=40000,user_id=0,group_id=0,allow_other";
        if (mount("dayvane-hung", made, "fuse.dayvane-hung", MS_NOSUID | MS_NODEV,
                  options.c_str()) != 0)
            fail("a FUSE file system cannot be mounted here");
        // Closing the pipe reports success, so it comes after the mount and before Serve, which
        // never returns.
        close(told[1]);
        Serve(fuse);
    }
    // The parent's own copy of the write end must go first, or the read would never see the end of
    // the pipe.
    close(told[1]);
    char said[512] = {};
    const ssize_t got = read(told[0], said, sizeof said - 1);
    close(told[0]);
    if (server_ < 0)
        why_ = std::string("no server: ") + std::strerror(errno);
    else if (got > 0)
        why_ = said;
}

HungShare::~HungShare() {
    // With -1, kill would signal every process it may reach.
    if (server_ > 0) {
        kill(server_, SIGKILL);
        waitpid(server_, nullptr, 0);
        umount2(folder_.c_str(), MNT_DETACH);
    }
    if (!folder_.empty())
        rmdir(folder_.c_str());
}

} // namespace dayvane::test
