/*
 * Compares the pieces of HTML, style sheet and script that make up a calendar page with their
 * exact text. Some pieces are whole lines, others form a complete element only when joined in the
 * order used here. Element ids tie them together: the mouse handlers of a day's cell show and hide
 * the panel whose id is s followed by the day number.
 */
#include "calendar/page_format.h"

#include <gtest/gtest.h>

namespace dayvane::calendar::page {
namespace {

TEST(StyleSheet, PutsTheColoursAndThePanelSideAtTheirLines) {
    const auto right = StyleSheetLines("0000ff", false, "00ff00");
    // The checks below index the lines from 0, so a wrong count has to end the test first.
    ASSERT_EQ(right.size(), 27u);
    EXPECT_EQ(right[5], "\t\t\tcolor:0000ff;");
    EXPECT_EQ(right[7], std::string(24, ' ') + "left: 55%;");
    EXPECT_EQ(right[17], "\t\t\tcolor:00ff00;");

    // Colours go in as given, with or without # or as a name; the flag moves the panel from 55% to
    // 5%.
    const auto left = StyleSheetLines("red", true, "#00ff00");
    EXPECT_EQ(left[5], "\t\t\tcolor:red;");
    EXPECT_EQ(left[7], std::string(24, ' ') + "left: 5%;");
    EXPECT_EQ(left[17], "\t\t\tcolor:#00ff00;");
}

TEST(ScreenBlock, EndsWithTheChosenResolution) {
    // The second piece closes the STYLE quote and the div that the first one opens.
    EXPECT_EQ(
        std::string(DivDocPiece) + std::string(ResolutionPiece(0)),
        R"(<div ID="divDoc" STYLE="position:absolute; top:0; left:0;width:640; height:480"></div>)");
    EXPECT_EQ(ResolutionPiece(1), R"(width:800; height:600"></div>)");
}

TEST(Body, WritesAnEmptyBackgroundAsAnEmptyText) {
    EXPECT_EQ(BodyPiece(""), R"(<BODY BACKGROUND="" BGCOLOR=000000 BGPROPERTIES="FIXED" )"
                             R"(LINK="00FF00" VLINK="FF0000"><CENTER>)");
}

TEST(MonthTitle, CarriesTheYearNumberAsParsed) {
    EXPECT_EQ(MonthTitleLine("ff0000", 2000, 0),
              R"(<div ID="Month" class="textb" style="color:ff0000; top:45%; left:45%;)"
              R"(font-size:25pt;display:block"><center>2000 January</center></div>)");
    // Year 99 is not widened to 1999, and month index 11 is December.
    EXPECT_EQ(MonthTitleLine("ff0000", 99, 11),
              R"(<div ID="Month" class="textb" style="color:ff0000; top:45%; left:45%;)"
              R"(font-size:25pt;display:block"><center>99 December</center></div>)");
}

TEST(DayCellPieces, SundayCellWithAMessageKeepsItsColourAndOneBlankBeforeTheMarks) {
    const DayCell sunday{7, 2, 1, "25%", "58%"};
    // The opening piece leaves its tag open so that the mouse handlers can follow as attributes;
    // the last piece closes it.
    EXPECT_EQ(CellOpeningPiece(sunday, "ff0000") + MouseOverPiece(7) + MessageClosingPiece(7),
              R"(<div ID="d7" class="textb" style="color:ff0000; top:25%; left:58%" )"
              R"(onMouseover="JavaScript:document.all.messagebox.style.display = 'none'; )"
              R"(document.all.s7.style.display = 'block'" onMouseout="JavaScript:)"
              R"(document.all.s7.style.display = 'none'; document.all.messagebox.style.display )"
              R"(= 'block'"><center>7</center></div>)");
}

TEST(Script, ComparesWithTheZeroBasedMonth) {
    // The month index goes in unshifted, so January is compared with 0.
    EXPECT_EQ(ScriptLines(0, "0000ff")[3],
              R"(if (month !== 0) {alert('Incorrect Month for Calender !')} else )"
              R"(k.style.color = "0000ff"})");
    EXPECT_EQ(ScriptLines(11, "abc")[3],
              R"(if (month !== 11) {alert('Incorrect Month for Calender !')} else )"
              R"(k.style.color = "abc"})");
}

TEST(DayPanel, CarriesMarkupUnchanged) {
    // Quotes, tags and & in the message reach the page without escaping.
    EXPECT_EQ(DayPanelLine(3, R"(<b>Say "hi"</b> & go<BR>)"),
              R"(<div ID="s3" class="box" style="display:none"><CENTER><b>Say "hi"</b> & go<BR>)"
              R"(</CENTER></div>)");
}

} // namespace
} // namespace dayvane::calendar::page
