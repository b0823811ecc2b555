/*
 * Turns the window's settings and the day messages into one HTML page, written from top to bottom.
 * Generate checks the input and hands over to a PageRun, which settles the year and corner, writes
 * the head, reads the weekday of the 1st, and then writes the grid and the tail. The year,
 * placement and layout start as defaults and are filled on the way, so the steps must keep their
 * order. Conversion and file errors leave through Generate as exceptions.
 */
#include "calendar/generate_command.h"

#include "calendar/month_layout.h"
#include "calendar/page_format.h"
#include "platform/integer_text.h"
#include "platform/text_file.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace dayvane::calendar {

namespace {

// Looks for blanks alone: an empty text counts as blank, a text holding a tab does not.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

// Expects that at least one input is missing, as Generate has checked; with a destination present
// it therefore names the year without testing it.
std::string MissingInputReport(const CalendarSettings& settings) {
    if (IsBlank(settings.DestinationText))
        return settings.YearText.empty() ? "Filename and Year" : "Destination filename";
    return "Year";
}

// One run of the command: the page file, the layout and the bar it advances.
class PageRun {
public:
    PageRun(const CalendarSettings& settings, const DayMessages& messages,
            const GenerateContext& context)
        : settings_(settings), messages_(messages), context_(context) {}

    // The year is converted before the file is touched, but the 1st is read after the head is
    // written, so a ConvertError can arise midway. Close is reached when every step before it
    // succeeded.
    void Run() {
        SettleLayout();
        file_.Assign(settings_.DestinationText);
        Advance();
        file_.Rewrite();
        Advance();
        WriteHead();
        TakeFirstWeekday();
        WriteGrid();
        WriteTail();
        file_.Close();
        Advance();
    }

private:
    // A run takes 51 steps plus one per day of the month, and two more for each of those days with
    // a message: 82 for a 31-day month without messages.
    void Advance() { context_.Progress.SetPosition(context_.Progress.Position() + 1); }

    // The year, the corner and February's length; the month's layout follows once its 1st
    // has been read.
    void SettleLayout() {
        year_ = platform::StrToInt(settings_.YearText);
        Advance();
        placement_ = PlacementFromPosition(settings_.PositionIndex);
        Advance(); // the vertical variant
        Advance(); // the horizontal variant
        Advance(); // whether the year is a leap year
    }

    // The page declares its encoding exactly when it will hold a byte outside ASCII.
    bool PageHasNonAscii() const {
        // The year is left out because it reaches the page as a converted number, and the
        // destination because it is not written into the page.
        return messages_.HasNonAscii() ||
               !std::ranges::all_of(
                   std::initializer_list<std::string_view>{
                       settings_.MessageColor, settings_.DateColor, settings_.StandardColor,
                       settings_.BackgroundImage, settings_.FontFace},
                   IsAscii);
    }

    void WriteHead() {
        // The callback moves the bar once per style sheet line, 27 times in all; the encoding line
        // does not count.
        page::WriteStyleSheet(file_, PageHasNonAscii(), settings_.MessageColor,
                              MessageBoxOnLeft(placement_), settings_.DateColor,
                              [this] { Advance(); });
        page::WriteBody(file_, settings_.BackgroundImage);
        Advance();
        page::WriteFont(file_, settings_.FontFace);
        Advance();
        page::WriteDivDoc(file_);
        Advance();
        page::WriteResolution(file_, settings_.ResolutionIndex);
    }

    void TakeFirstWeekday() {
        const Month month = settings_.MonthIndex;
        Advance();
        const int firstWeekday = WeekdayOfFirst(month, year_, settings_.DateOrder, context_.Dates);
        Advance(); // the date is read
        layout_ = MakeMonthLayout(month, year_, settings_.PositionIndex, firstWeekday);
        Advance(); // its weekday is taken
    }

    void WriteGrid() {
        const std::string& color = settings_.StandardColor;
        page::WriteMonthTitle(file_, color, layout_.YearNumber, layout_.MonthIndex);
        Advance();
        for (int column = 1; column <= WeekdayColumns; ++column) {
            page::WriteWeekdayHeading(file_, column, color, HeaderTop(layout_),
                                      ColumnLeft(layout_, column));
            Advance();
        }
        for (const DayCell& cell : DayCells(layout_)) {
            page::WriteCellOpening(file_, cell, color);
            Advance();
            // The cell's opening leaves its tag unfinished, so exactly one of the two branches has
            // to complete it.
            if (messages_.HasMessage(cell.Day)) {
                page::WriteMouseOver(file_, cell.Day);
                Advance();
                page::WriteMessageClosing(file_, cell.Day);
                Advance();
            } else {
                page::WritePlainClosing(file_, cell.Day);
            }
            Advance();
        }
    }

    void WriteTail() {
        page::WriteMessageBox(file_, layout_.MonthIndex);
        Advance();
        page::WriteScript(file_, layout_.MonthIndex, settings_.MessageColor);
        // Runs over all 31 day numbers whatever the month's length, just as HasNonAscii covers the
        // texts of all days.
        for (int day = DayMessages::FirstDay; day <= DayMessages::LastDay; ++day) {
            if (messages_.HasMessage(day))
                page::WriteDayPanel(file_, day, messages_.Text(day));
        }
        Advance();
        page::WriteClosing(file_);
        Advance();
    }

    // These three are references to the caller's objects, which must outlive the run; Generate
    // uses the PageRun within a single statement.
    const CalendarSettings& settings_;
    const DayMessages& messages_;
    const GenerateContext& context_;
    std::int32_t year_ = 0;
    Placement placement_;
    MonthLayout layout_;
    platform::TextFile file_;
};

} // namespace

bool Generate(const CalendarSettings& settings, const DayMessages& messages,
              const GenerateContext& context) {
    context.Progress.SetPosition(0);
    // A year made of blanks is not missing here; it goes on to StrToInt.
    if (IsBlank(settings.DestinationText) || settings.YearText.empty()) {
        context.ShowAlert(MissingInputReport(settings), "Missed!");
        return false;
    }
    PageRun(settings, messages, context).Run();
    context.ShowAlert("Generation Finish !", std::nullopt);
    return true;
}

} // namespace dayvane::calendar
