#include "calendar/generate_command.h"

#include "calendar/month_layout.h"
#include "calendar/page_format.h"
#include "platform/integer_text.h"
#include "platform/text_file.h"

namespace dayvane::calendar {

namespace {

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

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
    void Advance() { context_.Progress.SetPosition(context_.Progress.Position() + 1); }

    void SettleLayout() {
        layout_.YearNumber = platform::StrToInt(settings_.YearText);
        Advance();
        const Placement placement = PlacementFromPosition(settings_.PositionIndex);
        layout_.VerticalVariant = placement.VerticalVariant;
        Advance();
        layout_.HorizontalVariant = placement.HorizontalVariant;
        Advance();
        layout_.MonthLength = MonthLengthOf(settings_.MonthIndex, layout_.YearNumber);
        Advance();
    }

    void WriteHead() {
        for (const std::string& line : page::StyleSheetLines(
                 settings_.MessageColor, MessageBoxOnLeft(layout_), settings_.DateColor)) {
            file_.WriteLine(line);
            Advance();
        }
        file_.Write(page::BodyPiece(settings_.BackgroundImage));
        Advance();
        file_.WriteLine(page::FontPiece(settings_.FontFace));
        Advance();
        file_.Write(page::DivDocPiece);
        Advance();
        file_.WriteLine(page::ResolutionPiece(settings_.ResolutionIndex));
    }

    void TakeFirstWeekday() {
        layout_.MonthIndex = settings_.MonthIndex;
        Advance();
        layout_.FirstWeekday = WeekdayOfFirst(layout_.MonthIndex, layout_.YearNumber,
                                              settings_.DateOrder, context_.Dates);
        Advance(); // the date is read
        Advance(); // its weekday is taken
    }

    void WriteGrid() {
        const std::string& color = settings_.StandardColor;
        file_.WriteLine(page::MonthTitleLine(color, layout_.YearNumber, layout_.MonthIndex));
        Advance();
        for (int column = 1; column <= WeekdayColumns; ++column) {
            file_.WriteLine(page::WeekdayHeadingLine(column, color, HeaderTop(layout_),
                                                     ColumnLeft(layout_, column)));
            Advance();
        }
        for (const DayCell& cell : DayCells(layout_)) {
            file_.Write(page::CellOpeningPiece(cell, color));
            Advance();
            if (messages_.HasMessage(cell.Day)) {
                file_.Write(page::MouseOverPiece(cell.Day));
                Advance();
                file_.WriteLine(page::MessageClosingPiece(cell.Day));
                Advance();
            } else {
                file_.WriteLine(page::PlainClosingPiece(cell.Day));
            }
            Advance();
        }
    }

    void WriteTail() {
        file_.WriteLine(page::MessageBoxLine(layout_.MonthIndex));
        Advance();
        for (const std::string& line :
             page::ScriptLines(layout_.MonthIndex, settings_.MessageColor))
            file_.WriteLine(line);
        for (int day = DayMessages::FirstDay; day <= DayMessages::LastDay; ++day) {
            if (messages_.HasMessage(day))
                file_.WriteLine(page::DayPanelLine(day, messages_.Text(day)));
        }
        Advance();
        file_.WriteLine(page::ClosingLine);
        Advance();
    }

    const CalendarSettings& settings_;
    const DayMessages& messages_;
    const GenerateContext& context_;
    MonthLayout layout_;
    platform::TextFile file_;
};

} // namespace

void Generate(const CalendarSettings& settings, const DayMessages& messages,
              const GenerateContext& context) {
    context.Progress.SetPosition(0);
    if (IsBlank(settings.DestinationText) || settings.YearText.empty()) {
        context.ShowAlert(MissingInputReport(settings), "Missed!");
        return;
    }
    PageRun(settings, messages, context).Run();
    context.ShowAlert("Generation Finish !", std::nullopt);
}

} // namespace dayvane::calendar
