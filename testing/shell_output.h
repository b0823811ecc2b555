#pragma once

#include <string>
#include <utility>

namespace dayvane::test {

// What a shell command printed on either stream, and its wait status.
std::pair<std::string, int> ShellOutput(const std::string& command);

} // namespace dayvane::test
