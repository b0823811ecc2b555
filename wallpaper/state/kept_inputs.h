#pragma once

#include "calendar/generate_inputs.h"

#include <cstdio>
#include <filesystem>

namespace dayvane::wallpaper {

// The inputs a window handed over, read from `stream` up to the bound. Raises
// std::runtime_error for anything but a sound text of inputs.
calendar::GenerateInputs ReadInputs(std::FILE* stream);

// The kept inputs of the page set; raises std::runtime_error when the file is not a sound one.
calendar::GenerateInputs ReadKeptInputs(const std::filesystem::path& file);

// Keeps the inputs, readable by their owner alone (day messages are the user's own notes), and
// durably.
void KeepInputs(const std::filesystem::path& file, const calendar::GenerateInputs& inputs);

} // namespace dayvane::wallpaper
