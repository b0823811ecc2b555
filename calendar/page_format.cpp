/*
 * Holds the page's fixed HTML and writes it to a TextSink piece by piece, with the settings filled
 * in between. Several functions write only part of a tag or line and depend on the next one to
 * finish it, so callers must keep the sequence. The pieces are also tied together by element ids:
 * "d" plus the day for a cell, "s" plus the day for its message panel, and "messagebox" for the
 * box shown while no panel is. The mouse handlers and the script find their elements by these ids.
 */
#include "calendar/page_format.h"

#include <array>
#include <charconv>
#include <initializer_list>

namespace dayvane::calendar::page {

namespace {

// Writes the parts as one statement, with no text put together in between.
void Put(TextSink& out, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
        out.Write(part);
}

// A whole number as decimal text, held on the stack.
class Number {
public:
    // The longest value, -2147483648, takes 11 characters, so the buffer of 12 is enough and the
    // conversion cannot run out of room.
    explicit Number(std::int32_t value) {
        size_ = static_cast<std::size_t>(std::to_chars(digits_.begin(), digits_.end(), value).ptr -
                                         digits_.begin());
    }
    // The view points into this object. A Number made inside a Put call lives until that statement
    // ends, which is long enough for the parts to be written.
    operator std::string_view() const { return {digits_.data(), size_}; }

private:
    std::array<char, 12> digits_{};
    std::size_t size_ = 0;
};

constexpr std::string_view Blanks24 = "                        ";

// In the order of Resolution. Each entry finishes the style attribute and the tag that WriteDivDoc
// leaves open.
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

// The classes written here are shared by the whole page: "box" serves the message box and the day
// panels, "textb" the title, the headings and the day cells.
void WriteStyleSheet(TextSink& out, bool declareUtf8, std::string_view messageColor,
                     bool messageBoxOnLeft, std::string_view dateColor,
                     const std::function<void()>& lineWritten) {
    const auto line = [&](std::initializer_list<std::string_view> parts) {
        Put(out, parts);
        out.EndLine();
        lineWritten();
    };
    line({R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">)"});
    // Written past the helper, so lineWritten is called equally often with and without the
    // declaration.
    if (declareUtf8)
        out.WriteLine(Utf8DeclarationLine);
    line({R"(<HTML><style type="text/css">)"});
    line({"<!--"});
    line({".box\t\t{"});
    line({Blanks24, "position:absolute;"});
    line({"\t\t\tcolor:", messageColor, ";"});
    line({"\t\t\ttop: 5%;"});
    // The width is 40%, so the box covers 5% to 45% on the left or 55% to 95% on the right.
    line({Blanks24, messageBoxOnLeft ? "left: 5%;" : "left: 55%;"});
    line({"\t\t\twidth:40%;"});
    line({"\t\t\theight: 90%;"});
    line({"\t\t\tbackground:;"});
    line({"\t\t\tfont-size: 25pt;"});
    line({"\t\t\tline-height: 1.2em;"});
    line({"\t\t\tborder: 0px solid #ff6633;"});
    line({"\t\t}"});
    line({".textb\t\t{"});
    line({Blanks24, "position:absolute;"});
    line({"\t\t\tcolor:", dateColor, ";"});
    line({"\t\t\theight: 15px;"});
    line({"\t\t\twidth: 60px;"});
    line({"\t\t\tbackground:;"});
    line({"\t\t\tfont-size: 20pt;"});
    line({"\t\t\tline-height: 1.2em;"});
    line({"\t\t\tborder: 0px solid #ff6633;"});
    line({"\t\t}"});
    line({"-->"});
    line({"</style>"});
}

// Does not end the line; the font tag follows on the same one.
void WriteBody(TextSink& out, std::string_view backgroundImage) {
    Put(out, {R"(<BODY BACKGROUND=")", backgroundImage,
              R"(" BGCOLOR=000000 BGPROPERTIES="FIXED" LINK="00FF00" VLINK="FF0000"><CENTER>)"});
}

void WriteFont(TextSink& out, std::string_view fontFace) {
    Put(out, {R"(<font face=")", fontFace, R"(">)"});
    out.EndLine();
}

void WriteDivDoc(TextSink& out) {
    out.Write(R"(<div ID="divDoc" STYLE="position:absolute; top:0; left:0;)");
}

void WriteResolution(TextSink& out, Resolution resolution) {
    out.WriteLine(Resolutions[IndexOf(resolution)]);
}

void WriteMonthTitle(TextSink& out, std::string_view standardColor, std::int32_t year,
                     Month month) {
    Put(out, {R"(<div ID="Month" class="textb" style="color:)", standardColor,
              R"(; top:45%; left:45%;font-size:25pt;display:block"><center>)", Number(year), " ",
              MonthNames[IndexOf(month)], "</center></div>"});
    out.EndLine();
}

void WriteWeekdayHeading(TextSink& out, int column, std::string_view standardColor, PercentText top,
                         PercentText left) {
    // Columns count from 1 for Sunday; a column outside 1 to 7 raises std::out_of_range.
    const Weekday& weekday = EntryAt(Weekdays, column - 1);
    Put(out, {R"(<div ID=")", weekday.Id, R"(" class="textb" style="color:)", standardColor,
              "; top:", top, "; left:", left, R"(; font-size:20pt; display:block"><center>)",
              weekday.Short, "</center></div>"});
    out.EndLine();
}

// Stops before the tag's closing bracket, so that WriteMouseOver can still add its attributes or
// WritePlainClosing can end the tag.
void WriteCellOpening(TextSink& out, const DayCell& cell, std::string_view standardColor) {
    const Number day(cell.Day);
    // Sundays get the standard colour in their own style; the other days name none and take the
    // date colour from the "textb" class.
    if (cell.Column == 1)
        Put(out, {R"(<div ID="d)", day, R"(" class="textb" style="color:)", standardColor,
                  "; top:", cell.Top, "; left:", cell.Left, "\""});
    else
        Put(out, {R"(<div ID="d)", day, R"(" class="textb" style="top:)", cell.Top,
                  "; left:", cell.Left, "\""});
}

void WritePlainClosing(TextSink& out, int day) {
    Put(out, {"><center>", Number(day), "</center></div>"});
    out.EndLine();
}

// Begins with a blank because it continues the cell's open tag, and breaks off right after
// "document.all.s" in the second handler. WriteMessageClosing must follow with the same day to
// supply the number.
void WriteMouseOver(TextSink& out, int day) {
    Put(out, {R"( onMouseover="JavaScript:document.all.messagebox.style.display = 'none'; )"
              R"(document.all.s)",
              Number(day), R"(.style.display = 'block'" onMouseout="JavaScript:document.all.s)"});
}

void WriteMessageClosing(TextSink& out, int day) {
    const Number number(day);
    // The first number completes the name begun by WriteMouseOver, giving "document.all.s7" for
    // day 7; the second is the text shown in the cell.
    Put(out, {number,
              R"(.style.display = 'none'; document.all.messagebox.style.display = 'block'">)"
              R"(<center>)",
              number, "</center></div>"});
    out.EndLine();
}

// Shows the month's name at first; the handlers hide it while the mouse is over a day with a
// message and bring it back afterwards.
void WriteMessageBox(TextSink& out, Month month) {
    Put(out, {R"(<div ID="messagebox" class="box"><CENTER>)", MonthNames[IndexOf(month)],
              "</CENTER></div>"});
    out.EndLine();
}

// The script looks up today's cell by its id and gives it the message colour if the current month
// is the page's month; otherwise it shows an alert.
void WriteScript(TextSink& out, Month month, std::string_view messageColor) {
    out.WriteLine(R"(<script Language="JavaScript">)");
    out.WriteLine("function get(){");
    out.WriteLine(
        "var now = new Date(),day = now.getDate(),month = now.getMonth(),k = eval('d'+day);");
    // The script's month counts from 0, as the choices do.
    Put(out, {"if (month !== ", Number(static_cast<std::int32_t>(IndexOf(month))), ") {alert('",
              WrongMonthAlert, R"(')} else k.style.color = ")", messageColor, R"("})"});
    out.EndLine();
    // Runs as soon as the browser reaches it, so the day cells must already stand earlier in the
    // page.
    out.WriteLine("get();");
    out.WriteLine("</script>");
}

// Starts hidden; the handlers of the cell with the same day number show and hide it.
void WriteDayPanel(TextSink& out, int day, std::string_view message) {
    Put(out, {R"(<div ID="s)", Number(day), R"(" class="box" style="display:none"><CENTER>)"});
    out.WriteBorrowed(message);
    out.WriteLine("</CENTER></div>");
}

// Closes the elements opened by WriteFont and WriteBody, innermost first.
void WriteClosing(TextSink& out) {
    out.WriteLine("</font></CENTER></BODY></HTML>");
}

} // namespace dayvane::calendar::page
