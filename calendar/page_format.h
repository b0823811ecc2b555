#pragma once

#include "calendar/month_layout.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The pieces of the calendar page. Each function gives the text of one write statement; values
// are put in exactly as held, without escaping. Line ends are the writer's business.
namespace dayvane::calendar::page {

// Lines 1..27: document type and style sheet, one statement per line.
std::vector<std::string> StyleSheetLines(std::string_view messageColor, bool messageBoxOnLeft,
                                         std::string_view dateColor);

// Line 28: the body piece, then the font piece that ends the line.
std::string BodyPiece(std::string_view backgroundImage);
std::string FontPiece(std::string_view fontFace);

// Line 29: the screen block, then its size that ends the line.
constexpr std::string_view DivDocPiece =
    R"(<div ID="divDoc" STYLE="position:absolute; top:0; left:0;)";
std::string_view ResolutionPiece(int resolutionIndex);

// Line 30.
std::string MonthTitleLine(std::string_view standardColor, std::int32_t year, int monthIndex);

// Lines 31..37, column 1 = Sunday .. 7 = Saturday.
std::string WeekdayHeadingLine(int column, std::string_view standardColor, PercentText top,
                               PercentText left);

// A day cell: the opening piece, then either the plain closing piece or the mouse-over piece
// and the closing piece with the message marks.
std::string CellOpeningPiece(const DayCell& cell, std::string_view standardColor);
std::string PlainClosingPiece(int day);
std::string MouseOverPiece(int day);
std::string MessageClosingPiece(int day);

std::string MessageBoxLine(int monthIndex);

// Six lines: the script that colours today or warns of the wrong month.
std::vector<std::string> ScriptLines(int monthIndex, std::string_view messageColor);

// The hidden panel holding a day's message.
std::string DayPanelLine(int day, std::string_view message);

constexpr std::string_view ClosingLine = "</font></CENTER></BODY></HTML>";

} // namespace dayvane::calendar::page
