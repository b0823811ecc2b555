#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace dayvane::test {

// A file system that stops answering, as a network share does once its host has gone away: a
// FUSE file system of the test's own whose server takes every request after its start and
// answers none, so that whatever looks at a path in it waits in the kernel, killed or not. It
// needs the superuser and /dev/fuse; Why() says what is missing where it cannot be mounted.
class HungShare {
public:
    HungShare();
    // Ends the server, which fails every request still waiting and so frees those who wait, and
    // unmounts the file system.
    ~HungShare();
    HungShare(const HungShare&) = delete;
    HungShare& operator=(const HungShare&) = delete;

    bool Mounted() const { return why_.empty(); }
    const std::string& Why() const { return why_; }
    // Where it is mounted. Never to be looked at by the test itself.
    const std::filesystem::path& Path() const { return folder_; }

private:
    std::filesystem::path folder_;
    pid_t server_ = -1;
    std::string why_;
};

} // namespace dayvane::test
