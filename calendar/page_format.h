#pragma once

#include "calendar/month_layout.h"
#include "platform/text_sink.h"

#include <cstdint>
#include <functional>
#include <string_view>

// The pieces of the calendar page. Each function writes the text of one write statement, ending
// the line where the piece ends one; values are put in exactly as held, without escaping.
namespace dayvane::calendar::page {

using platform::TextSink;

// Line 1, the document type, then lines 2..27, the style sheet. `lineWritten` runs after each of
// those lines. A page that holds any byte outside ASCII declares its encoding in a line of its
// own right after the document type, which counts as no line of the page.
void WriteStyleSheet(TextSink& out, bool declareUtf8, std::string_view messageColor,
                     bool messageBoxOnLeft, std::string_view dateColor,
                     const std::function<void()>& lineWritten);

constexpr std::string_view Utf8DeclarationLine =
    R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">)";

// Line 28: the body piece, then the font piece that ends the line.
void WriteBody(TextSink& out, std::string_view backgroundImage);
void WriteFont(TextSink& out, std::string_view fontFace);

// Line 29: the screen block, then its size that ends the line.
void WriteDivDoc(TextSink& out);
void WriteResolution(TextSink& out, Resolution resolution);

// Line 30.
void WriteMonthTitle(TextSink& out, std::string_view standardColor, std::int32_t year, Month month);

// Lines 31..37, column 1 = Sunday .. 7 = Saturday.
void WriteWeekdayHeading(TextSink& out, int column, std::string_view standardColor, PercentText top,
                         PercentText left);

// A day cell: the opening piece, then either the plain closing piece or the mouse-over piece
// and the closing piece with the message marks.
void WriteCellOpening(TextSink& out, const DayCell& cell, std::string_view standardColor);
void WritePlainClosing(TextSink& out, int day);
void WriteMouseOver(TextSink& out, int day);
void WriteMessageClosing(TextSink& out, int day);

void WriteMessageBox(TextSink& out, Month month);

// Six lines: the script that colours today or warns of the wrong month.
// What the page's script says, in an alert, when today is in another month than the page's.
inline constexpr std::string_view WrongMonthAlert = "Incorrect Month for Calender !";

void WriteScript(TextSink& out, Month month, std::string_view messageColor);

// The hidden panel holding a day's message. The message is borrowed, not copied: it must stay
// as it is until the sink is done.
void WriteDayPanel(TextSink& out, int day, std::string_view message);

void WriteClosing(TextSink& out);

} // namespace dayvane::calendar::page
