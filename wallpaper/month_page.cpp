/*
 * Compares calendar inputs with the month of a day, and generates that month's page from a copy of
 * such inputs. The copy gets its own destination, year, month and image path, while messages and
 * dates go to the generator as given. A platform error from the generator leaves as
 * std::runtime_error; a year that is no number only counts as a different month.
 */
#include "wallpaper/month_page.h"

#include "calendar/generate_command.h"
#include "calendar/progress_bar.h"
#include "platform/integer_text.h"
#include "platform/runtime_error.h"
#include "wallpaper/file_error.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <stdexcept>

namespace dayvane::wallpaper {

namespace {

// A relative name as the set page's folder has it; addresses and absolute paths stay.
std::string NamedFrom(const std::string& image, const QString& setPage) {
    const QString name = QString::fromLocal8Bit(image.c_str());
    // A colon anywhere marks an address or a drive path. With the set page /pages/march.html,
    // "sky.png" becomes /pages/sky.png; left relative, it would be looked up beside the newly
    // written page.
    const bool relative =
        !name.isEmpty() && !name.contains(':') && !name.startsWith('/') && !name.startsWith('\\');
    if (!relative)
        return image;
    return QFileInfo(setPage).absoluteDir().absoluteFilePath(name).toLocal8Bit().toStdString();
}

} // namespace

bool IsForMonthOf(const calendar::GenerateInputs& inputs, QDate day) {
    try {
        // The month index counts from 0 and QDate from 1, so index 2 matches March.
        return platform::StrToInt(inputs.Settings.YearText) == day.year() &&
               static_cast<int>(calendar::IndexOf(inputs.Settings.MonthIndex)) + 1 == day.month();
    } catch (const platform::ConvertError&) {
        return false;
    }
}

void WriteMonthPage(const calendar::GenerateInputs& inputs, QDate day, const QString& setPage,
                    const std::filesystem::path& file) {
    calendar::CalendarSettings settings = inputs.Settings;
    settings.DestinationText = file.string();
    settings.YearText = std::to_string(day.year());
    settings.MonthIndex = calendar::ChoiceAt<calendar::Month>(day.month() - 1);
    settings.BackgroundImage = NamedFrom(settings.BackgroundImage, setPage);
    MakeFolders(file.parent_path());
    calendar::ProgressRange bar;
    const calendar::GenerateContext context{bar, [](const auto&, const auto&) {},
                                            platform::DateReader{inputs.Dates, day.year()}};
    try {
        calendar::Generate(settings, inputs.Messages, context);
    } catch (const platform::RuntimeError& error) {
        // The C locale keeps the month's name English whatever the user's language.
        throw std::runtime_error("The page for " +
                                 QLocale::c().toString(day, "MMMM yyyy").toStdString() +
                                 " could not be written to " + file.string() + ": " + error.what());
    }
}

} // namespace dayvane::wallpaper
