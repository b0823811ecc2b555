#include "calendar/page_format.h"

#include <array>
#include <initializer_list>

namespace dayvane::calendar::page {

namespace {

std::string Join(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (std::string_view part : parts)
        text.append(part);
    return text;
}

constexpr std::string_view Blanks24 = "                        ";

constexpr std::array<std::string_view, 3> Resolutions = {
    R"(width:640; height:480"></div>)",
    R"(width:800; height:600"></div>)",
    R"(width:1024; height:768"></div>)",
};

struct Weekday {
    std::string_view Id;
    std::string_view Short;
};

constexpr std::array<Weekday, 7> Weekdays = {{
    {"Sunday", "Sun"},
    {"Monday", "Mon"},
    {"Tuesday", "Tue"},
    {"Wednesday", "Wed"},
    {"Thursday", "Thu"},
    {"Friday", "Fri"},
    {"Saturday", "Sat"},
}};

} // namespace

std::vector<std::string> StyleSheetLines(std::string_view messageColor, bool messageBoxOnLeft,
                                         std::string_view dateColor) {
    return {
        R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">)",
        R"(<HTML><style type="text/css">)",
        "<!--",
        ".box\t\t{",
        Join({Blanks24, "position:absolute;"}),
        Join({"\t\t\tcolor:", messageColor, ";"}),
        "\t\t\ttop: 5%;",
        Join({Blanks24, messageBoxOnLeft ? "left: 5%;" : "left: 55%;"}),
        "\t\t\twidth:40%;",
        "\t\t\theight: 90%;",
        "\t\t\tbackground:;",
        "\t\t\tfont-size: 25pt;",
        "\t\t\tline-height: 1.2em;",
        "\t\t\tborder: 0px solid #ff6633;",
        "\t\t}",
        ".textb\t\t{",
        Join({Blanks24, "position:absolute;"}),
        Join({"\t\t\tcolor:", dateColor, ";"}),
        "\t\t\theight: 15px;",
        "\t\t\twidth: 60px;",
        "\t\t\tbackground:;",
        "\t\t\tfont-size: 20pt;",
        "\t\t\tline-height: 1.2em;",
        "\t\t\tborder: 0px solid #ff6633;",
        "\t\t}",
        "-->",
        "</style>",
    };
}

std::string BodyPiece(std::string_view backgroundImage) {
    return Join({R"(<BODY BACKGROUND=")", backgroundImage,
                 R"(" BGCOLOR=000000 BGPROPERTIES="FIXED" LINK="00FF00" VLINK="FF0000"><CENTER>)"});
}

std::string FontPiece(std::string_view fontFace) {
    return Join({R"(<font face=")", fontFace, R"(">)"});
}

std::string_view ResolutionPiece(int resolutionIndex) {
    return Resolutions[resolutionIndex];
}

std::string MonthTitleLine(std::string_view standardColor, std::int32_t year, int monthIndex) {
    return Join({R"(<div ID="Month" class="textb" style="color:)", standardColor,
                 R"(; top:45%; left:45%;font-size:25pt;display:block"><center>)",
                 std::to_string(year), " ", MonthNames[monthIndex], "</center></div>"});
}

std::string WeekdayHeadingLine(int column, std::string_view standardColor, PercentText top,
                               PercentText left) {
    const Weekday& weekday = Weekdays[column - 1];
    return Join({R"(<div ID=")", weekday.Id, R"(" class="textb" style="color:)", standardColor,
                 "; top:", top, "; left:", left, R"(; font-size:20pt; display:block"><center>)",
                 weekday.Short, "</center></div>"});
}

std::string CellOpeningPiece(const DayCell& cell, std::string_view standardColor) {
    const std::string day = std::to_string(cell.Day);
    if (cell.Column == 1)
        return Join({R"(<div ID="d)", day, R"(" class="textb" style="color:)", standardColor,
                     "; top:", cell.Top, "; left:", cell.Left, "\""});
    return Join({R"(<div ID="d)", day, R"(" class="textb" style="top:)", cell.Top,
                 "; left:", cell.Left, "\""});
}

std::string PlainClosingPiece(int day) {
    return Join({"><center>", std::to_string(day), "</center></div>"});
}

std::string MouseOverPiece(int day) {
    return Join({R"( onMouseover="JavaScript:document.all.messagebox.style.display = 'none'; )"
                 R"(document.all.s)",
                 std::to_string(day),
                 R"(.style.display = 'block'" onMouseout="JavaScript:document.all.s)"});
}

std::string MessageClosingPiece(int day) {
    const std::string number = std::to_string(day);
    return Join({number,
                 R"(.style.display = 'none'; document.all.messagebox.style.display = 'block'">)"
                 R"(<center>)",
                 number, "</center></div>"});
}

std::string MessageBoxLine(int monthIndex) {
    return Join({R"(<div ID="messagebox" class="box"><CENTER>)", MonthNames[monthIndex],
                 "</CENTER></div>"});
}

std::vector<std::string> ScriptLines(int monthIndex, std::string_view messageColor) {
    return {
        R"(<script Language="JavaScript">)",
        "function get(){",
        "var now = new Date(),day = now.getDate(),month = now.getMonth(),k = eval('d'+day);",
        Join({"if (month !== ", std::to_string(monthIndex),
              R"() {alert('Incorrect Month for Calender !')} else k.style.color = ")", messageColor,
              R"("})"}),
        "get();",
        "</script>",
    };
}

std::string DayPanelLine(int day, std::string_view message) {
    return Join({R"(<div ID="s)", std::to_string(day),
                 R"(" class="box" style="display:none"><CENTER>)", message, "</CENTER></div>"});
}

} // namespace dayvane::calendar::page
