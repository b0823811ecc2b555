// Writes the pages the browser tests open, and pages.json describing what each must show:
// its month, window size, colours, message days and where the layout puts every day's cell.
#include "calendar/generate_command.h"
#include "calendar/month_layout.h"

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace dayvane;
using calendar::Month;
using calendar::Position;
using calendar::Resolution;

// One page to generate and describe. Cases fills it by position, so the members' order matters.
// Name also becomes the file name, Name + ".html", so two cases with the same Name would write the
// same file.
struct PageCase {
    std::string Group; // the browser tests run each group on its own
    std::string Name;
    int Year;
    Month MonthIndex;
    Position PositionIndex;
    Resolution ResolutionIndex;
    // Ends the message of the 20th after 300 kB of plain text, where a browser that guesses
    // the encoding from the first bytes no longer looks.
    std::string LateText = "";
};

// The months are picked for the weeks they span with Sunday first. February 2015 starts on a
// Sunday and fills 28 places, four rows. April 2015 starts on a Wednesday, 3 + 30 = 33 places,
// five rows. May 2015 and December 2000 start on a Friday, 5 + 31 = 36 places, which need a sixth
// week.
const std::vector<PageCase> Cases = {
    {"corners", "top-left", 2015, Month::February, Position::TopLeft, Resolution::Size1024x768},
    {"corners", "bottom-left", 2015, Month::February, Position::BottomLeft,
     Resolution::Size1024x768},
    {"corners", "top-right", 2015, Month::February, Position::TopRight, Resolution::Size1024x768},
    {"corners", "bottom-right", 2015, Month::February, Position::BottomRight,
     Resolution::Size1024x768},
    {"sizes", "640x480", 2015, Month::April, Position::TopLeft, Resolution::Size640x480},
    {"sizes", "800x600", 2015, Month::April, Position::BottomRight, Resolution::Size800x600},
    {"sizes", "four-week-rows", 2015, Month::February, Position::TopRight, Resolution::Size640x480},
    {"weeks", "five-week-rows", 2015, Month::April, Position::TopRight, Resolution::Size1024x768},
    {"weeks", "six-week-rows", 2015, Month::May, Position::BottomLeft, Resolution::Size1024x768},
    {"weeks", "six-week-rows-december", 2000, Month::December, Position::TopLeft,
     Resolution::Size640x480},
    {"text", "late-unicode", 2015, Month::July, Position::TopLeft, Resolution::Size1024x768,
     "Caf\xC3\xA9 \xE6\x97\xA5\xE5\x8E\x86"},
};

// Width and height, looked up with IndexOf of a Resolution, so the entries must stand in the order
// of that enumeration.
constexpr std::array<std::array<int, 2>, 3> Sizes = {{{640, 480}, {800, 600}, {1024, 768}}};

// The 31st gets a message whatever the month, so the short months have a message day without a
// cell.
calendar::DayMessages Messages(const PageCase& page) {
    calendar::DayMessages messages;
    messages.Append(5, "<b>Bold</b> and \"quoted\"<BR>");
    messages.Append(14, "Dentist at 10<BR>");
    messages.Append(31, "Pay rent<BR>");
    if (!page.LateText.empty())
        messages.Append(20, std::string(300000, 'm') + "<BR>" + page.LateText);
    return messages;
}

// std::stoi skips leading blanks and stops at the first character after the digits, so " 6%" would
// give 6. A text without a number throws, which ends the program through main's handler.
int Percent(calendar::PercentText text) {
    return std::stoi(std::string(text));
}

// Builds one JSON object by joining text. Strings go in unescaped, so names, colours and LateText
// must hold no quote, backslash or control character.
std::string Describe(const PageCase& page, const calendar::CalendarSettings& settings,
                     const calendar::DayMessages& messages, const platform::DateReader& dates) {
    // The weekday is read with the same date order and reader that Generate is given, so both work
    // from the same first of the month.
    const calendar::MonthLayout layout = calendar::MakeMonthLayout(
        page.MonthIndex, page.Year, page.PositionIndex,
        calendar::WeekdayOfFirst(page.MonthIndex, page.Year, settings.DateOrder, dates));
    const auto& size = Sizes[calendar::IndexOf(page.ResolutionIndex)];

    // Month indices count from 0 and the manifest's months from 1: February, index 1, is written
    // as 2.
    std::string json =
        "{\"group\": \"" + page.Group + "\", \"name\": \"" + page.Name + "\", \"file\": \"" +
        page.Name + ".html\", \"year\": " + std::to_string(page.Year) +
        ", \"month\": " + std::to_string(calendar::IndexOf(page.MonthIndex) + 1) +
        ", \"width\": " + std::to_string(size[0]) + ", \"height\": " + std::to_string(size[1]) +
        ", \"standardColor\": \"" + settings.StandardColor + "\", \"dateColor\": \"" +
        settings.DateColor + "\", \"messageColor\": \"" + settings.MessageColor +
        "\", \"lateText\": \"" + page.LateText + "\", \"messageDays\": [";
    // Empty before the first element and ", " after it, so the list gets no leading or trailing
    // comma.
    const char* comma = "";
    for (int day = 1; day <= 31; ++day)
        if (messages.HasMessage(day)) {
            json += comma + std::to_string(day);
            comma = ", ";
        }
    json += "], \"cells\": [";
    comma = "";
    for (const calendar::DayCell& cell : calendar::DayCells(layout)) {
        // One operand has to be a std::string here, as two character pointers cannot be added.
        json += std::string(comma) + "{\"day\": " + std::to_string(cell.Day) +
                ", \"column\": " + std::to_string(cell.Column) +
                ", \"top\": " + std::to_string(Percent(cell.Top)) +
                ", \"left\": " + std::to_string(Percent(cell.Left)) + "}";
        comma = ", ";
    }
    return json + "]}";
}

} // namespace

// Exits with 0 when all is written, 1 when an exception stopped the work and 2 for a wrong number
// of arguments.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        // Fixed here, so the result does not depend on the machine's date settings. Year first
        // fits the order CalendarSettings starts with.
        const platform::DateReader dates{{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
        calendar::ProgressRange bar;
        std::string manifest = "[\n";
        for (const PageCase& page : Cases) {
            const calendar::DayMessages messages = Messages(page);
            calendar::CalendarSettings settings;
            settings.DestinationText = (folder / (page.Name + ".html")).string();
            settings.YearText = std::to_string(page.Year);
            settings.MonthIndex = page.MonthIndex;
            settings.PositionIndex = page.PositionIndex;
            settings.ResolutionIndex = page.ResolutionIndex;
            calendar::Generate(settings, messages, {bar, [](const auto&, const auto&) {}, dates});
            // The first case is told by its address, which works because the loop takes each case
            // by reference; with a copy the comparison would never hold.
            manifest += (&page == &Cases.front() ? "  " : ",\n  ") +
                        Describe(page, settings, messages, dates);
        }
        // Written after the loop, so a run stopped by an exception writes no manifest. The
        // temporary stream closes the file at the end of the statement.
        std::ofstream(folder / "pages.json") << manifest << "\n]\n";
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
