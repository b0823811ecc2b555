// What typing and pasting put into the window's fields and memo: any length where no limit is
// set, and never a NUL character.
#include "ui/tests/window_fixture.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

using namespace dayvane;

// Text goes in through the clipboard and Ctrl+V in these tests, so it passes the control's own
// input handling, which setText on a field need not do.
class TextEntryTest : public test::WindowFixture {
    Q_OBJECT

private:
    // The text lands at the cursor or replaces the selection, so tests clear a field first when
    // its old text would be in the way.
    static void Paste(QWidget* control, const QString& text) {
        QApplication::clipboard()->setText(text);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
    }

private slots:
    void fieldsWithoutALimitKeepALongPasteWhole_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("field");
        QTest::newRow("destination") << 0 << "DestinPath";
        QTest::newRow("image") << 0 << "bkimagep";
        QTest::newRow("year") << 1 << "YearR";
        QTest::newRow("day") << 3 << "MDate";
    }

    void fieldsWithoutALimitKeepALongPasteWhole() {
        QFETCH(int, page);
        QFETCH(QString, field);
        SelectPage(page);
        // Longer than 32767, the maximum length a QLineEdit has unless told otherwise, so a field
        // left at that default would cut the paste.
        const QString text(40000, 'x');
        Paste(Find<QLineEdit>(field), text);
        QCOMPARE(Find<QLineEdit>(field)->text().size(), text.size());
    }

    void colourFieldsStillStopAtSix() {
        SelectPage(2);
        // Emptied first so that all six places are free; the last three digits must then be
        // dropped.
        Find<QLineEdit>("scolor")->clear();
        Paste(Find<QLineEdit>("scolor"), "123456789");
        QCOMPARE(Find<QLineEdit>("scolor")->text(), "123456");
    }

    void nulCharactersAreDroppedAsTheyEnter_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        QTest::newRow("destination") << 0 << "DestinPath";
        QTest::newRow("year") << 1 << "YearR";
        QTest::newRow("colour") << 2 << "mcolor";
        QTest::newRow("memo") << 3 << "Dmessage";
    }

    void nulCharactersAreDroppedAsTheyEnter() {
        QFETCH(int, page);
        QFETCH(QString, control);
        SelectPage(page);
        // Fetched as a plain widget because the rows name both line edits and the memo; the casts
        // below pick the right way to clear and read it.
        QWidget* target = Find<QWidget>(control);
        if (auto* field = qobject_cast<QLineEdit*>(target))
            field->clear();
        // The explicit length of 5 carries the NUL into the string; without it fromUtf8 would stop
        // after "ab".
        Paste(target, QString::fromUtf8("ab\0cd", 5));
        const QString text = qobject_cast<QLineEdit*>(target)
                                 ? qobject_cast<QLineEdit*>(target)->text()
                                 : qobject_cast<QPlainTextEdit*>(target)->toPlainText();
        QCOMPARE(text, "abcd");
    }

    void yearWithANulReportsTheTextItShows() {
        Find<QLineEdit>("DestinPath")->setText(QString::fromStdString(Page()));
        SelectPage(1);
        // Four digits, the NUL and three letters make 8. If the year were read only up to the NUL,
        // 2015 would pass as valid; the message must quote what the field shows.
        Paste(Find<QLineEdit>("YearR"), QString::fromUtf8("2015\0abc", 8));
        QString message;
        AnswerNextModal([&](QWidget* modal) {
            message = qobject_cast<QMessageBox*>(modal)->text();
            modal->close();
        });
        ClickGenerate();
        QCOMPARE(message, "'2015abc' is not a valid integer value.");
    }

    void destinationWithANulIsWrittenWhereTheFieldSays() {
        // Generate writes under the field's name: the page goes to the name the field shows.
        const QString shown = QString::fromStdString(folder_->File("nul.html-other.html"));
        Find<QLineEdit>("DestinPath")->clear();
        // A name handed on as a C string would end at the NUL and create "nul.html".
        Paste(Find<QLineEdit>("DestinPath"),
              QString::fromStdString(folder_->File("nul.html")) + QChar(u'\0') + "-other.html");
        QCOMPARE(Find<QLineEdit>("DestinPath")->text(), shown);
        Find<QLineEdit>("YearR")->setText("2015");
        GenerateAndReadAlert([&] { ClickGenerate(); });
        // The listing must hold this one file and nothing else, so a page under the shortened name
        // would fail too.
        QCOMPARE(folder_->Listing(), "nul.html-other.html\n");
    }
};

int main(int argc, char** argv) {
    return test::RunWindowTests<TextEntryTest>(argc, argv);
}

#include "text_entry_test.moc"
