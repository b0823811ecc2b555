/*
 * Drives the window as a user would, generates the page for a chosen month and searches the
 * written HTML for the entered messages. A message goes in first, through the memo or AddMessage,
 * then FillInFebruary2015 fills in the rest, and GenerateMonth picks the month, generates and
 * returns the page's bytes. PanelText and HasMouseOver cut one day's part out of those bytes, so
 * that most checks need not know the rest of the page.
 */
#include "ui/tests/window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

using namespace dayvane;
using dayvane::test::ReadBytes;

namespace {

// The text between a day's hidden panel tag and its end, or "" when the page has no panel.
std::string PanelText(const std::string& page, int day) {
    // This must match the written markup byte for byte. The quote right after the number keeps day
    // 3 from matching the panel of day 31.
    const std::string open =
        "<div ID=\"s" + std::to_string(day) + "\" class=\"box\" style=\"display:none\"><CENTER>";
    const auto start = page.find(open);
    if (start == std::string::npos)
        return {};
    const auto from = start + open.size();
    // substr takes a length, so the start is subtracted from the end. With no end tag, find gives
    // npos and the rest of the page is returned.
    return page.substr(from, page.find("</CENTER></div>", from) - from);
}

// Whether the day's cell shows its panel while the mouse rests on it.
bool HasMouseOver(const std::string& page, int day) {
    const std::string number = std::to_string(day);
    const auto cell = page.find("<div ID=\"d" + number + "\"");
    if (cell == std::string::npos)
        return false;
    // Only the cell's own line is searched, up to its CR LF, so another day's handler cannot count
    // for this one.
    const std::string line = page.substr(cell, page.find("\r\n", cell) - cell);
    return line.find("document.all.s" + number + ".style.display = 'block'") != std::string::npos;
}

} // namespace

// Qt Test runs the private slots as tests; one ending in _data runs before its namesake and fills
// the rows that the namesake fetches by column name.
class MessagePageTest : public test::WindowFixture {
    Q_OBJECT

private:
    QPlainTextEdit* Memo() const { return Find<QPlainTextEdit>("Dmessage"); }

    // Months count from zero: 1 is February, 3 April and 4 May. Each call writes the page again
    // and reads it back, so one test can compare several months with the same messages.
    std::string GenerateMonth(int monthIndex) {
        SelectMonth(monthIndex);
        GenerateAndReadAlert([&] { ClickGenerate(); });
        return ReadBytes(Page());
    }

private slots:
    void enteredMessageAppearsOnTheGeneratedPage() {
        SelectPage(3);
        QTest::keyClicks(Find<QLineEdit>("MDate"), "14");
        QTest::keyClicks(Memo(), "Dentist at 10");
        QCOMPARE(Find<QLabel>("Messagel")->text(), "Message : (13/600 chars)");
        QTest::mouseClick(Find<QPushButton>("AMessageb"), Qt::LeftButton);
        // Adding a message empties the day but leaves the memo's text in place.
        QCOMPARE(Find<QLineEdit>("MDate")->text(), "");
        QCOMPARE(Memo()->toPlainText(), "Dentist at 10");

        FillInFebruary2015();
        GenerateAndReadAlert([&] { ClickGenerate(); });
        QCOMPARE(ReadBytes(Page()), ReadBytes(DAYVANE_PAGE_FIXTURES "/february-2015.html"));
    }

    // The rows approach the limit of 600 from both sides. A break counts two although the text
    // holds it as one character, so Enter fits at 598 but not at 599.
    void memoStopsAtSixHundredCountingBreaksAsTwo_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("after");
        const QString full(600, 'a');
        QTest::newRow("a letter past 600") << full << false << "type"
                                           << "b" << full;
        QTest::newRow("Enter at 599") << full.left(599) << false << "type"
                                      << "\n"
                                      << full.left(599);
        QTest::newRow("Enter at 598") << full.left(598) << false << "type"
                                      << "\n"
                                      << full.left(598) + "\n";
        // 595 characters leave room for five, so only "01234" goes in.
        QTest::newRow("paste cut to the room left") << full.left(595) << false << "paste"
                                                    << "0123456789" << full.left(595) + "01234";
        // 597 and "xy" make 599, and the break would need two more. The paste ends there: "z" is
        // dropped too, though one place is free.
        QTest::newRow("pasted break that would end at 601") << full.left(597) << false << "paste"
                                                            << "xy\nz" << full.left(597) + "xy";
        // 594 + 2 for "ab" + 2 for the break + 2 for "cd" is 600, which leaves nothing for the
        // second break and "ef".
        QTest::newRow("pasted Windows line ends count as one break each")
            << full.left(594) << false << "paste"
            << "ab\r\ncd\r\nef" << full.left(594) + "ab\ncd";
        QTest::newRow("composed text cut to the room left")
            << full.left(598) << false << "compose" << QString("你好嗎")
            << full.left(598) + QString("你好");
        // The selected text is replaced, so its 600 characters must not count against the new
        // letter.
        QTest::newRow("typing over a selection of all 600") << full << true << "type"
                                                            << "b"
                                                            << "b";
    }

    void memoStopsAtSixHundredCountingBreaksAsTwo() {
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, after);
        SelectPage(3);
        Memo()->setPlainText(before);
        Memo()->setFocus();
        // setPlainText leaves the cursor at the start, while the rows expect their input after the
        // existing text.
        Memo()->moveCursor(QTextCursor::End);
        if (selectAll)
            Memo()->selectAll();
        if (how == "paste") {
            QApplication::clipboard()->setText(input);
            QTest::keyClick(Memo(), Qt::Key_V, Qt::ControlModifier);
        } else if (how == "compose") {
            // A commit string is how an input method delivers finished text; it reaches the memo
            // without any key press.
            QInputMethodEvent composed;
            composed.setCommitString(input);
            QApplication::sendEvent(Memo(), &composed);
        } else if (input == "\n") {
            QTest::keyClick(Memo(), Qt::Key_Return);
        } else {
            QTest::keyClicks(Memo(), input);
        }
        QCOMPARE(Memo()->toPlainText(), after);
        // The plain text holds a break as one character, so adding the number of breaks counts
        // each twice: 598 letters and one break give 599 + 1 = 600.
        const auto length = after.size() + after.count('\n');
        QCOMPARE(Find<QLabel>("Messagel")->text(), QString("Message : (%1/600 chars)").arg(length));
    }

    void wrappedParagraphIsAddedAsTheLinesTheMemoShows() {
        // The paragraph has no break of its own, so the breaks on the page can come only from the
        // memo's word wrap.
        const QString paragraph =
            QString("Bring the slides, the projector cable and the signed forms. ").repeated(4);
        AddMessage("5", paragraph);
        FillInFebruary2015();
        const std::string panel = PanelText(GenerateMonth(1), 5);

        const QStringList lines = QString::fromStdString(panel).split("<BR>");
        QVERIFY2(lines.size() >= 3, panel.c_str()); // two or more lines, each with its <BR>
        QCOMPARE(lines.last(), "");
        // Joined again, the pieces give the whole paragraph, so wrapping drops no character, not
        // even the space at a line's end.
        QCOMPARE(lines.join(""), paragraph);
        const QFontMetrics metrics(Memo()->font());
        // The trailing space is trimmed because it may hang over the edge where the memo wraps.
        for (const QString& line : lines)
            QVERIFY(metrics.horizontalAdvance(line.trimmed()) <= Memo()->viewport()->width());
    }

    void dayThirtyOneWaitsInAprilAndShowsInMay() {
        AddMessage("31", "Pay rent");
        FillInFebruary2015();

        // April has no 31st, yet the panel is still written; only the script that would show it is
        // absent.
        const std::string april = GenerateMonth(3);
        QCOMPARE(PanelText(april, 31), "Pay rent<BR>");
        QVERIFY(april.find("document.all.s31") == std::string::npos);
        // The panel's position is a real one here, as the comparison above has already found its
        // text.
        QVERIFY(april.find("</script>") < april.find("<div ID=\"s31\""));

        const std::string may = GenerateMonth(4);
        QCOMPARE(PanelText(may, 31), "Pay rent<BR>");
        QVERIFY(HasMouseOver(may, 31));
    }

    void panelsFollowDayOrderNotEntryOrder() {
        AddMessage("20", "Team lunch");
        AddMessage("3", "Call home");
        FillInFebruary2015();
        const std::string page = GenerateMonth(1);
        const auto third = page.find("<div ID=\"s3\"");
        const auto twentieth = page.find("<div ID=\"s20\"");
        // Without this check a missing twentieth panel would pass as the later one, since npos is
        // larger than any position.
        QVERIFY(third != std::string::npos && twentieth != std::string::npos);
        QVERIFY(third < twentieth);
        QVERIFY(HasMouseOver(page, 3));
        QVERIFY(HasMouseOver(page, 20));
    }
};

// The include of the .moc file must stay below the class: it holds the meta-object code for a
// Q_OBJECT class defined in a .cpp file.
int main(int argc, char** argv) {
    return test::RunWindowTests<MessagePageTest>(argc, argv);
}

#include "message_page_test.moc"
