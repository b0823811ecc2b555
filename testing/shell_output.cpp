/*
 * Runs a command through the shell and reads its output to the end before collecting the wait
 * status.
 */
#include "testing/shell_output.h"

#include <cstdio>
#include <memory>

namespace dayvane::test {

std::pair<std::string, int> ShellOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, got);
    // Released so that the deleter does not close the stream again.
    const int status = pclose(pipe.release());
    return {output, status};
}

} // namespace dayvane::test
