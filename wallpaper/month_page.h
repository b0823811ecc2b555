#pragma once

#include "calendar/generate_inputs.h"

#include <QDate>
#include <QString>

#include <filesystem>

namespace dayvane::wallpaper {

// Whether the inputs write the page of `day`'s month.
bool IsForMonthOf(const calendar::GenerateInputs& inputs, QDate day);

// Writes the page of `day`'s month with the inputs of the page set, `setPage`, into `file` of
// the companion's own: the same settings, messages and short dates, through the same Generate.
// A background image named relative to the set page is named from there. Raises
// std::runtime_error saying why the page could not be written.
void WriteMonthPage(const calendar::GenerateInputs& inputs, QDate day, const QString& setPage,
                    const std::filesystem::path& file);

} // namespace dayvane::wallpaper
