/*
 * Compares the HTML fragments of the calendar page with their exact text, down to blanks, quotes
 * and the "\r\n" line ends. Each test lets one or more writers fill a string sink and checks what
 * came out. Several writers produce only part of an element, so they are called here in the order
 * in which the page needs them. Element names such as "d7" and "s7" link a day cell to its message
 * panel and must agree between the writers.
 */
#include "calendar/page_format.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace dayvane::calendar::page {
namespace {

// What the statements in `write` put into a sink.
template <class Write> std::string Written(Write write) {
    platform::StringSink out;
    write(out);
    return out.Text();
}

// Cuts the style sheet into the pieces written between two calls of the callback. Text written
// after the last call is not returned, and a piece may hold more than one line end.
std::vector<std::string> StyleSheetLines(bool declareUtf8, std::string_view messageColor,
                                         bool messageBoxOnLeft, std::string_view dateColor) {
    platform::StringSink out;
    std::vector<std::string> lines;
    std::size_t start = 0;
    WriteStyleSheet(out, declareUtf8, messageColor, messageBoxOnLeft, dateColor, [&] {
        lines.push_back(out.Text().substr(start));
        start = out.Text().size();
    });
    return lines;
}

TEST(StyleSheet, PutsTheColoursAndThePanelSideAtTheirLines) {
    const auto right = StyleSheetLines(false, "0000ff", false, "00ff00");
    // The count is asserted first because the indexing below would otherwise run past a shorter
    // list.
    ASSERT_EQ(right.size(), 27u);
    EXPECT_EQ(right[5], "\t\t\tcolor:0000ff;\r\n");
    // With the message box on the right its left edge is at 55%, and on the left at 5%. Colours
    // are copied as given: no "#" is added or removed.
    EXPECT_EQ(right[7], std::string(24, ' ') + "left: 55%;\r\n");
    EXPECT_EQ(right[17], "\t\t\tcolor:00ff00;\r\n");

    const auto left = StyleSheetLines(false, "red", true, "#00ff00");
    EXPECT_EQ(left[5], "\t\t\tcolor:red;\r\n");
    EXPECT_EQ(left[7], std::string(24, ' ') + "left: 5%;\r\n");
    EXPECT_EQ(left[17], "\t\t\tcolor:#00ff00;\r\n");
}

// The declaration shares a piece with the line that opens the HTML, so the callback still runs 27
// times and a progress count stays the same with or without it.
TEST(StyleSheet, DeclaresUtf8AfterTheDocumentTypeWithoutCountingALine) {
    const auto lines = StyleSheetLines(true, "0000ff", false, "00ff00");
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0], R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">)"
                        "\r\n");
    EXPECT_EQ(lines[1], std::string(Utf8DeclarationLine) + "\r\n" +
                            R"(<HTML><style type="text/css">)" + "\r\n");
}

// WriteDivDoc leaves its tag open and WriteResolution completes it with the size and the closing
// tag, so neither makes a whole element alone.
TEST(ScreenBlock, EndsWithTheChosenResolution) {
    EXPECT_EQ(Written([](TextSink& out) {
                  WriteDivDoc(out);
                  WriteResolution(out, Resolution::Size640x480);
              }),
              R"(<div ID="divDoc" STYLE="position:absolute; top:0; left:0;width:640; )"
              R"(height:480"></div>)"
              "\r\n");
    EXPECT_EQ(Written([](TextSink& out) { WriteResolution(out, Resolution::Size800x600); }),
              "width:800; height:600\"></div>\r\n");
}

TEST(Body, WritesAnEmptyBackgroundAsAnEmptyText) {
    EXPECT_EQ(Written([](TextSink& out) { WriteBody(out, ""); }),
              R"(<BODY BACKGROUND="" BGCOLOR=000000 BGPROPERTIES="FIXED" )"
              R"(LINK="00FF00" VLINK="FF0000"><CENTER>)");
}

TEST(MonthTitle, CarriesTheYearNumberAsParsed) {
    EXPECT_EQ(Written([](TextSink& out) { WriteMonthTitle(out, "ff0000", 2000, Month::January); }),
              R"(<div ID="Month" class="textb" style="color:ff0000; top:45%; left:45%;)"
              R"(font-size:25pt;display:block"><center>2000 January</center></div>)"
              "\r\n");
    EXPECT_EQ(Written([](TextSink& out) {
                  // The lowest 32-bit value is written as a subtraction because 2147483648 does
                  // not fit an int, so negating that literal would give a wider type.
                  WriteMonthTitle(out, "ff0000", -2147483647 - 1, Month::December);
              }),
              R"(<div ID="Month" class="textb" style="color:ff0000; top:45%; left:45%;)"
              R"(font-size:25pt;display:block"><center>-2147483648 December</center></div>)"
              "\r\n");
}

// The three writers form one element: the opening leaves the tag open after a blank, the mouse
// handlers go inside it, and the closing adds the day number. Entering the cell hides the message
// box and shows panel s7; leaving it reverses both.
TEST(DayCellPieces, SundayCellWithAMessageKeepsItsColourAndOneBlankBeforeTheMarks) {
    const DayCell sunday{7, 2, 1, "25%", "58%"};
    EXPECT_EQ(Written([&](TextSink& out) {
                  WriteCellOpening(out, sunday, "ff0000");
                  WriteMouseOver(out, 7);
                  WriteMessageClosing(out, 7);
              }),
              R"(<div ID="d7" class="textb" style="color:ff0000; top:25%; left:58%" )"
              R"(onMouseover="JavaScript:document.all.messagebox.style.display = 'none'; )"
              R"(document.all.s7.style.display = 'block'" onMouseout="JavaScript:)"
              R"(document.all.s7.style.display = 'none'; document.all.messagebox.style.display )"
              R"(= 'block'"><center>7</center></div>)"
              "\r\n");
}

TEST(Script, ComparesWithTheZeroBasedMonth) {
    const auto fourthLine = [](Month monthIndex, std::string_view color) {
        std::istringstream lines(
            Written([&](TextSink& out) { WriteScript(out, monthIndex, color); }));
        std::string line;
        // The fourth line holds the month test. getline drops the "\n" but keeps the "\r", which
        // is why the expected texts end in "\r".
        for (int n = 0; n < 4; ++n)
            std::getline(lines, line);
        return line;
    };
    EXPECT_EQ(fourthLine(Month::January, "0000ff"),
              R"(if (month !== 0) {alert('Incorrect Month for Calender !')} else )"
              R"(k.style.color = "0000ff"})"
              "\r");
    EXPECT_EQ(fourthLine(Month::December, "abc"),
              R"(if (month !== 11) {alert('Incorrect Month for Calender !')} else )"
              R"(k.style.color = "abc"})"
              "\r");
}

// Nothing is escaped here, so the "<BR>" that ends each memo line reaches the page as a line
// break.
TEST(DayPanel, CarriesMarkupUnchanged) {
    EXPECT_EQ(Written([](TextSink& out) { WriteDayPanel(out, 3, R"(<b>Say "hi"</b> & go<BR>)"); }),
              R"(<div ID="s3" class="box" style="display:none"><CENTER><b>Say "hi"</b> & go<BR>)"
              R"(</CENTER></div>)"
              "\r\n");
}

} // namespace
} // namespace dayvane::calendar::page
