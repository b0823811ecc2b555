/*
 * Runs Generate on a temporary folder and judges it by the bytes of the page, the position of the
 * progress bar, the reports received and the files left behind. The fixture starts from inputs
 * that give a known page; a test changes some of them, then calls Run or Failure, and Context
 * passes them on. Missing input comes back as a report and a false result, while other failures
 * are raised as RuntimeError, whose text Failure returns. Where a run fails, the bar's position
 * tells how far it got: 0 before the file is touched, 5 when creating it, 37 when the date is
 * refused.
 */
#include "calendar/generate_command.h"
#include "calendar/month_layout.h"
#include "platform/runtime_error.h"
#include "testing/raised.h"
#include "testing/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace dayvane::calendar {
namespace {

using dayvane::test::RaisedMessage;
using dayvane::test::ReadBytes;
using dayvane::test::TempFolder;
using dayvane::test::WriteBytes;

// One call of the report callback. The defaulted comparison lets a test compare the whole list of
// reports at once, so an extra or a missing report fails too.
struct Report {
    std::string First;
    std::optional<std::string> Second;

    friend bool operator==(const Report&, const Report&) = default;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// Report. A report without a second text prints as "-".
void PrintTo(const Report& report, std::ostream* out) {
    *out << '"' << report.First << "\" / " << (report.Second ? '"' + *report.Second + '"' : "-");
}

// A finished run reports no second text, whereas missing input comes with "Missed!".
const Report Finished{"Generation Finish !", std::nullopt};
const std::string OldPage = "the page of last month\r\n";

// GoogleTest builds a new fixture for each test, so changes to the settings, the messages or the
// bar do not carry over to the next one.
class GenerateTest : public testing::Test {
protected:
    // The stored february-2015.html was made for these inputs, and the count of 109 advances
    // further down rests on them as well. A change here needs both adapted.
    GenerateTest() {
        // February 2015 at the top left for 1024 x 768, one message on Saturday the 14th.
        settings_.DestinationText = Page();
        settings_.YearText = "2015";
        settings_.MonthIndex = Month::February;
        settings_.BackgroundImage = R"(C:\pic\sky.jpg)";
        messages_.Append(14, "Dentist at 10<BR>");
    }

    std::string Page() const { return folder_.File("calendar.html"); }

    bool Run() { return Generate(settings_, messages_, Context()); }

    // The error box's text for a run that fails, or "(nothing raised)".
    std::string Failure() {
        return RaisedMessage<platform::RuntimeError>([this] { Run(); });
    }

    // Built anew for each run, so changes a test has made to dates_ count. The bar is passed by
    // reference, which lets tests read its position afterwards, even when the run raised an error.
    GenerateContext Context() {
        return {bar_,
                [this](const std::string& first, const std::optional<std::string>& second) {
                    reports_.push_back({first, second});
                },
                dates_};
    }

    TempFolder folder_;
    CalendarSettings settings_;
    DayMessages messages_;
    ProgressRange bar_;
    // Accepts dates with the year first, as the default settings write them. The tests of rejected
    // dates replace the order.
    platform::DateReader dates_{{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
    std::vector<Report> reports_;
};

TEST_F(GenerateTest, WritesFebruary2015ByteForByteToTheTypedDestination) {
    EXPECT_TRUE(Run());
    EXPECT_EQ(ReadBytes(Page()), ReadBytes(DAYVANE_TEST_DATA "/february-2015.html"));
    // The run advances more often than the bar has room for: 109 steps against an end of 55, where
    // ProgressRange holds it.
    EXPECT_EQ(bar_.Position(), ProgressMax);
    EXPECT_EQ(reports_, std::vector<Report>{Finished});
    // The page is the sole entry, so no temporary or backup file stays behind.
    EXPECT_EQ(folder_.Listing(), "calendar.html\n");
}

// The first run replaces a different text and the second its own output. Equal bytes show that
// nothing of the earlier page remains and nothing is appended.
TEST_F(GenerateTest, GeneratingAgainReplacesThePageWithTheSameBytes) {
    WriteBytes(Page(), OldPage);
    Run();
    const std::string first = ReadBytes(Page());
    Run();
    EXPECT_EQ(ReadBytes(Page()), first);
    EXPECT_EQ(reports_, (std::vector<Report>{Finished, Finished}));
}

struct MissingCase {
    const char* Destination;
    const char* Year;
    const char* Report;
};

void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << "destination \"" << c.Destination << "\", year \"" << c.Year << '"';
}

class GenerateMissingInput : public GenerateTest,
                             public testing::WithParamInterface<MissingCase> {};

// The bar is moved to 30 first, so that finding it at 0 shows Generate set it back itself. This
// failure returns false and raises nothing.
TEST_P(GenerateMissingInput, ReportsWhatIsMissingAndTouchesNoFile) {
    settings_.DestinationText = GetParam().Destination;
    settings_.YearText = GetParam().Year;
    bar_.SetPosition(30);

    EXPECT_FALSE(Run());

    EXPECT_EQ(reports_, std::vector<Report>{(Report{GetParam().Report, "Missed!"})});
    EXPECT_EQ(bar_.Position(), 0);
    EXPECT_EQ(folder_.Listing(), "");
}

// A destination of blanks counts as missing. A year of blanks does not: GenerateBadYear has it
// fail as a number instead.
INSTANTIATE_TEST_SUITE_P(Reports, GenerateMissingInput,
                         testing::Values(MissingCase{"", "", "Filename and Year"},
                                         MissingCase{"page.html", "", "Year"},
                                         MissingCase{"", "2000", "Destination filename"},
                                         MissingCase{"   ", "2000", "Destination filename"},
                                         MissingCase{"   ", "", "Filename and Year"}));

class GenerateBadYear : public GenerateTest, public testing::WithParamInterface<const char*> {};

// The bar still at 0 and the old page unchanged show that the year is converted before any work on
// the file.
TEST_P(GenerateBadYear, ShowsTheConversionErrorBeforeTouchingTheFile) {
    WriteBytes(Page(), OldPage);
    settings_.YearText = GetParam();

    EXPECT_EQ(Failure(), "'" + std::string(GetParam()) + "' is not a valid integer value");
    EXPECT_EQ(bar_.Position(), 0);
    EXPECT_EQ(ReadBytes(Page()), OldPage);
    EXPECT_EQ(folder_.Listing(), "calendar.html\n");
    EXPECT_TRUE(reports_.empty());
}

// The second text has a letter O in place of a zero. A blank after the year is refused, although
// one before it is accepted.
INSTANTIATE_TEST_SUITE_P(YearTexts, GenerateBadYear,
                         testing::Values("2000 ", "2O00", "-", "  ", "20.00"));

TEST_F(GenerateTest, ReadsABlankBeforeTheYear) {
    settings_.YearText = " 2015";
    Run();
    EXPECT_EQ(ReadBytes(Page()), ReadBytes(DAYVANE_TEST_DATA "/february-2015.html"));
}

// Name is a path below the test's folder, and Message is the error expected for it.
struct FileFailureCase {
    const char* Name;
    const char* Message;
};

void PrintTo(const FileFailureCase& c, std::ostream* out) {
    *out << c.Name;
}

class GenerateFileFailure : public GenerateTest,
                            public testing::WithParamInterface<FileFailureCase> {};

// All the obstacles are set up for each case, whichever one it uses. The listing is taken after
// that, so an equal listing later means the failed run added and removed nothing.
TEST_P(GenerateFileFailure, StopsWhenCreatingTheFileAndKeepsWhatWasThere) {
    WriteBytes(folder_.File("read-only.html"), OldPage);
    chmod(folder_.File("read-only.html").c_str(), 0444);
    std::filesystem::create_directory(folder_.Path() / "folder.html");
    mkfifo(folder_.File("unread-pipe.html").c_str(), 0666);
    const std::string before = folder_.Listing();
    settings_.DestinationText = folder_.File(GetParam().Name);

    EXPECT_EQ(Failure(), GetParam().Message);
    EXPECT_EQ(bar_.Position(), 5);
    EXPECT_EQ(folder_.Listing(), before);
    EXPECT_EQ(ReadBytes(folder_.File("read-only.html")), OldPage);
    EXPECT_TRUE(reports_.empty());
}

// The cases are named by index because GoogleTest allows no slash, dot or hyphen in a test name.
INSTANTIATE_TEST_SUITE_P(Destinations, GenerateFileFailure,
                         testing::Values(FileFailureCase{"missing/calendar.html",
                                                         "Invalid filename"},
                                         FileFailureCase{"read-only.html", "File access denied"},
                                         FileFailureCase{"folder.html", "File access denied"},
                                         // Nobody reads the pipe: an error at once, no hang.
                                         FileFailureCase{"unread-pipe.html", "I/O error 6"}),
                         [](const auto& test) { return std::to_string(test.index); });

// On Linux /dev/full can be opened, but writing to it fails for lack of space. The error therefore
// has to come from writing the text, not from creating the file.
TEST_F(GenerateTest, FullDiskIsAnErrorNotAFinishedPage) {
    settings_.DestinationText = "/dev/full";
    EXPECT_EQ(Failure(), "I/O error 112");
    EXPECT_TRUE(reports_.empty());
}

// The settings still write the year first while the reader now expects the month first, so 2015
// stands where a month belongs. The refusal comes at 37, after the file step at 5, and must still
// leave the old page whole.
TEST_F(GenerateTest, RejectedDateLeavesTheOldPageAndNoPartialOne) {
    WriteBytes(Page(), OldPage);
    dates_.Settings = {platform::ShortDateOrder::MonthDayYear, '/'};

    EXPECT_EQ(Failure(), "'2015/02/01' is not a valid date");
    EXPECT_EQ(bar_.Position(), 37);
    EXPECT_EQ(ReadBytes(Page()), OldPage);
    EXPECT_EQ(folder_.Listing(), "calendar.html\n");
    EXPECT_TRUE(reports_.empty());
}

TEST_F(GenerateTest, DateOrderThatMisreadsTheFirstIsRejected) {
    // Day-first settings would read 02/01/2015 as the 2nd of January.
    dates_.Settings = {platform::ShortDateOrder::DayMonthYear, '/'};
    settings_.DateOrder = DateOrder::MonthDayYear;

    // As a date the text is valid in either order, so being readable is not enough: it has to be
    // read as the first of the chosen month.
    EXPECT_EQ(Failure(), "'02/01/2015' is not a valid date");
    EXPECT_EQ(bar_.Position(), 37);
    EXPECT_EQ(folder_.Listing(), "");
}

// Five empty places before the Friday and 31 days make 36, one more than five rows of seven hold.
// The 31st must still get a cell in the Sunday column. The text searched for runs on into the
// message box, so it also shows that this cell is the last.
TEST_F(GenerateTest, NoDayOfASixWeekMonthIsLost) {
    settings_.YearText = "2000";
    settings_.MonthIndex = Month::December; // the 1st is a Friday, the 31st a Sunday
    Run();
    const std::string page = ReadBytes(Page());
    EXPECT_NE(page.find("<div ID=\"d31\" class=\"textb\" style=\"color:ff0000; top:20%; left: 6%\">"
                        "<center>31</center></div>\r\n<div ID=\"messagebox\""),
              std::string::npos);
}

// The messages are added as 14, 31, 3 and must come out as 3, 14, 31. The 31st has no cell in
// April, so no script may refer to its panel, yet the panel itself is written.
TEST_F(GenerateTest, WritesEveryMessagePanelInDayOrderWhateverTheMonth) {
    settings_.MonthIndex = Month::April; // April has no 31st
    messages_.Append(31, "Pay rent<BR>");
    messages_.Append(3, "Call home<BR>");
    Run();
    const std::string page = ReadBytes(Page());
    EXPECT_EQ(page.find("document.all.s31"), std::string::npos);
    const auto script = page.find("</script>\r\n");
    const auto third = page.find("<div ID=\"s3\" class=\"box\" style=\"display:none\"><CENTER>"
                                 "Call home<BR></CENTER></div>\r\n");
    const auto fourteenth = page.find("<div ID=\"s14\"");
    const auto last = page.find("<div ID=\"s31\" class=\"box\" style=\"display:none\"><CENTER>"
                                "Pay rent<BR></CENTER></div>\r\n</font>");
    // A text that is not found gives npos, the largest value, so it fails the comparison in which
    // it stands on the left. The last position never stands there and needs a check of its own.
    EXPECT_LT(script, third);
    EXPECT_LT(third, fourteenth);
    EXPECT_LT(fourteenth, last);
    EXPECT_NE(last, std::string::npos);
}

// Change is a plain function pointer, so the lambdas in the table can capture nothing.
struct EncodingCase {
    const char* Name;
    void (*Change)(CalendarSettings&, DayMessages&);
    bool Declared;
};

void PrintTo(const EncodingCase& c, std::ostream* out) {
    *out << c.Name;
}

class GenerateEncoding : public GenerateTest, public testing::WithParamInterface<EncodingCase> {};

// A browser reads a page without a declaration in its own legacy encoding, which garbles any
// byte outside ASCII; a page of plain ASCII stays as it always was.
TEST_P(GenerateEncoding, DeclaresUtf8AsLineTwoExactlyWhenTheTextIsNotAscii) {
    GetParam().Change(settings_, messages_);
    // With room for 1000 steps this bar counts the advances, where the fixture's own would stop at
    // 55.
    ProgressRange counter(1000);
    Generate(settings_, messages_, {counter, [](const auto&, const auto&) {}, dates_});

    const std::string page = ReadBytes(Page());
    const std::string head = R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">)"
                             "\r\n";
    const std::string declaration =
        R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">)"
        "\r\n";
    // Where char is signed, bytes from 0x80 up are negative, and without the cast the comparison
    // would miss them.
    const bool hasNonAscii = std::any_of(
        page.begin(), page.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // First the case itself is checked, then that the declaration directly follows the document
    // type, then that a plain page holds it nowhere.
    EXPECT_EQ(hasNonAscii, GetParam().Declared);
    EXPECT_EQ(page.starts_with(head + declaration), GetParam().Declared);
    EXPECT_EQ(page.find(declaration) != std::string::npos, GetParam().Declared);
    // 47 + 2 * 28 + 2 + 4 = 109 for February with one message cell. The count is the same with and
    // without the declaration, which must not advance the bar.
    EXPECT_EQ(counter.Position(), 109);
}

// Each case but the first puts its bytes outside ASCII into a different place, so a field left out
// of the check for them would show.
INSTANTIATE_TEST_SUITE_P(
    Texts, GenerateEncoding,
    testing::Values(
        EncodingCase{"ascii", [](CalendarSettings&, DayMessages&) {}, false},
        EncodingCase{"message",
                     [](CalendarSettings&, DayMessages& m) { m.Append(14, "Caf\xC3\xA9"); }, true},
        EncodingCase{"late message",
                     [](CalendarSettings&, DayMessages& m) {
                         // The bytes come after 300000 plain letters, on a day February does not
                         // have. Its panel is written all the same, so the text counts.
                         m.Append(30, std::string(300000, 'm') +
                                          "Caf\xC3\xA9 \xE6\x97\xA5\xE5\x8E\x86");
                     },
                     true},
        EncodingCase{
            "image",
            [](CalendarSettings& s, DayMessages&) { s.BackgroundImage = "\xC3\xA9t\xC3\xA9.jpg"; },
            true},
        EncodingCase{"font",
                     [](CalendarSettings& s, DayMessages&) {
                         s.FontFace = "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94";
                     },
                     true},
        EncodingCase{"standard colour",
                     [](CalendarSettings& s, DayMessages&) { s.StandardColor = "r\xC3\xB6t"; },
                     true},
        EncodingCase{"date colour",
                     [](CalendarSettings& s, DayMessages&) { s.DateColor = "\xC3\xB6"; }, true},
        EncodingCase{"message colour",
                     [](CalendarSettings& s, DayMessages&) { s.MessageColor = "\xC3\xB6"; },
                     true}));

// Advances is the full number of steps, not held at the end of the usual bar.
struct CountCase {
    const char* Year;
    Month MonthIndex;
    std::vector<int> MessageDays;
    int Advances;
};

void PrintTo(const CountCase& c, std::ostream* out) {
    *out << MonthNames[IndexOf(c.MonthIndex)] << ' ' << c.Year << " with " << c.MessageDays.size()
         << " message days";
}

class GenerateProgress : public GenerateTest, public testing::WithParamInterface<CountCase> {};

// 47 advances before the cells, 2 per cell and 2 more per cell with a message, 4 after them.
TEST_P(GenerateProgress, AdvancesOncePerStepAndTheBarHoldsAtItsEnd) {
    settings_.YearText = GetParam().Year;
    settings_.MonthIndex = GetParam().MonthIndex;
    // Drops the fixture's message on the 14th, which would add two advances to the cases that do
    // not list that day.
    messages_ = DayMessages();
    for (int day : GetParam().MessageDays)
        messages_.Append(day, "note<BR>");

    ProgressRange counter(1000);
    Generate(settings_, messages_, {counter, [](const auto&, const auto&) {}, dates_});
    EXPECT_EQ(counter.Position(), GetParam().Advances);

    Run();
    EXPECT_EQ(bar_.Position(), ProgressMax);
}

// October: 47 + 2 * 31 + 4 = 113. February with the 14th: 47 + 56 + 2 + 4 = 109, and a message on
// the 31st adds nothing for want of a cell. January: 47 + 62 + 4 = 113 and 2 more for each of
// three messages, 119.
INSTANTIATE_TEST_SUITE_P(Months, GenerateProgress,
                         testing::Values(CountCase{"2000", Month::October, {}, 113},
                                         CountCase{"2015", Month::February, {14}, 109},
                                         CountCase{"2015", Month::February, {14, 31}, 109},
                                         CountCase{"2000", Month::January, {1, 30, 31}, 119}));

} // namespace
} // namespace dayvane::calendar
