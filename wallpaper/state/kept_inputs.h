#pragma once

#include "calendar/generate_inputs.h"

#include <cstdio>
#include <filesystem>

namespace dayvane::wallpaper::state {

// The inputs a window handed over on standard input, up to the bound, within the protocol's
// InputsDeadline. Raises std::runtime_error for anything but a sound text of inputs in time.
calendar::GenerateInputs ReadHandedOverInputs();

// Inputs in a file: the kept inputs of the page set, or inputs handed over in a file, as `named`
// says ("the kept inputs"). Raises std::runtime_error, or platform::FileError, when the file is
// not a sound one.
calendar::GenerateInputs ReadInputsFile(const std::filesystem::path& file,
                                        const std::string& named);

// Keeps the inputs, readable by their owner alone (day messages are the user's own notes), and
// durably.
void KeepInputs(const std::filesystem::path& file, const calendar::GenerateInputs& inputs);

} // namespace dayvane::wallpaper::state
