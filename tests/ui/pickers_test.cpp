/*
 * Drives the window's file, font and colour dialogs through their buttons and checks what lands in
 * the fields, the font label and the generated page. A test first hands AnswerNextModal the answer
 * for a dialog and then clicks the button that opens it; the checks after the click rely on the
 * dialog having been answered by then. The dialogs remember the last confirmed choice, so several
 * tests open the same one repeatedly to show what a cancel keeps or restores.
 */
#include "tests/ui/window_fixture.h"
#include "ui/pickers.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace dayvane;
using dayvane::testing::AnswerNextModal;
using dayvane::testing::ReadBytes;
using dayvane::testing::WriteBytes;

namespace {

// Escape rejects a dialog. The signature lets this function be passed to AnswerNextModal as it is.
void Cancel(QWidget* dialog) {
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// Clicks the dialog's OK, Save or Open button.
void Confirm(QWidget* dialog) {
    // A failing QVERIFY or QFAIL leaves only this helper: the test is marked as failed, but its
    // caller runs on.
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(box != nullptr);
    // Returning with the first click keeps the loop away from the buttons of a dialog that has
    // closed, and leaves QFAIL for the case that no button accepts.
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return QTest::mouseClick(button, Qt::LeftButton);
    QFAIL("the dialog has no button that confirms");
}

// fileNameEdit is the name that Qt's own file dialog gives its box. A native dialog has no such
// child, so the file tests depend on DontUseNativeDialog.
QLineEdit* NameBox(QWidget* dialog) {
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// Puts a name into a file dialog's name box and confirms it. The name is set, not typed, so
// that no completion list opens over the box and takes the click.
void ChooseFile(QWidget* dialog, const QString& name) {
    QLineEdit* nameBox = NameBox(dialog);
    QVERIFY(nameBox != nullptr);
    nameBox->setText(name);
    Confirm(dialog);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies rows for the slot of
// the same name, which then runs once for each row.
class PickersTest : public testing::WindowFixture {
    Q_OBJECT

private:
    QLineEdit* Field(const QString& name) const { return Find<QLineEdit>(name); }

    void Click(const QString& button) {
        QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
    }

    QString Path(const char* name) const { return QString::fromStdString(folder_->File(name)); }

private slots:
    void destinationDialogIsSetUpAsDesigned() {
        // Used after the dialog has closed, so the dialog object has to live on between openings.
        QFileDialog* seen = nullptr;
        QString proposed;
        AnswerNextModal([&](QWidget* modal) {
            seen = qobject_cast<QFileDialog*>(modal);
            proposed = NameBox(modal)->text();
            Cancel(modal);
        });
        Click("Browse");
        QVERIFY(seen != nullptr);
        QCOMPARE(seen->objectName(), "SaveDestin");
        QCOMPARE(seen->windowTitle(), "Save Destination");
        QCOMPARE(seen->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(seen->nameFilters(), (QStringList{"HyperText (*.html)", "Compiled HTML (*.htt)"}));
        QCOMPARE(seen->selectedNameFilter(), "HyperText (*.html)");
        QCOMPARE(seen->defaultSuffix(), "html");
        QVERIFY(seen->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(proposed, "calender 12-99.html");
    }

    void cancelledDestinationShowsTheDialogsFileName() {
        Field("DestinPath")->setText("typed.html");
        // A cancel replaces the typed text with the dialog's own file name, which is still the
        // default at this point.
        AnswerNextModal(Cancel);
        Click("Browse");
        QCOMPARE(Field("DestinPath")->text(), "calender 12-99.html");

        // The name is given without a suffix, so the default one turns march into march.html.
        AnswerNextModal([&](QWidget* modal) { ChooseFile(modal, Path("march")); });
        Click("Browse");
        QCOMPARE(Field("DestinPath")->text(), Path("march.html"));

        Field("DestinPath")->setText("typed.html");
        QString proposed;
        // The box proposes the bare file name, while the field receives the full path.
        AnswerNextModal([&](QWidget* modal) {
            proposed = NameBox(modal)->text();
            Cancel(modal);
        });
        Click("Browse");
        QCOMPARE(proposed, "march.html");
        QCOMPARE(Field("DestinPath")->text(), Path("march.html"));
    }

    void existingPageIsChosenWithoutAQuestionAndReplacedByGenerate() {
        WriteBytes(folder_->File("old.html"), "old page");
        // One answer is armed for this click, with none left for a question about replacing the
        // file.
        AnswerNextModal([&](QWidget* modal) { ChooseFile(modal, Path("old.html")); });
        Click("Browse");
        QCOMPARE(Field("DestinPath")->text(), Path("old.html"));

        Field("YearR")->setText("2015");
        GenerateAndReadAlert([&] { ClickGenerate(); });
        QVERIFY(ReadBytes(folder_->File("old.html")).find("2015 January") != std::string::npos);
    }

    void cancelledImageDialogLeavesTheFieldUntilAChoiceIsMade_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty field") << "";
        QTest::newRow("typed path") << "mine.jpg";
    }

    // As long as no image has been chosen, a cancel keeps the field's text, unlike in the
    // destination dialog.
    void cancelledImageDialogLeavesTheFieldUntilAChoiceIsMade() {
        QFETCH(QString, typed);
        Field("bkimagep")->setText(typed);
        QFileDialog* seen = nullptr;
        AnswerNextModal([&](QWidget* modal) {
            seen = qobject_cast<QFileDialog*>(modal);
            Cancel(modal);
        });
        Click("ImageO");
        QVERIFY(seen != nullptr);
        QCOMPARE(seen->objectName(), "Bkimaged");
        QCOMPARE(seen->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(seen->nameFilters(),
                 (QStringList{"Jepg (*.jpg)", "Bitmap (*.bmp)", "All Files (*.*)"}));
        QCOMPARE(seen->selectedNameFilter(), "Jepg (*.jpg)");
        QCOMPARE(Field("bkimagep")->text(), typed);
    }

    void chosenImageNeedNotExistAndReturnsAfterACancel() {
        AnswerNextModal([&](QWidget* modal) { ChooseFile(modal, Path("sky.jpg")); });
        Click("ImageO");
        QCOMPARE(Field("bkimagep")->text(), Path("sky.jpg"));

        // Once an image has been chosen, a cancel puts it back over whatever was typed since.
        Field("bkimagep")->setText("typed.jpg");
        AnswerNextModal(Cancel);
        Click("ImageO");
        QCOMPARE(Field("bkimagep")->text(), Path("sky.jpg"));
    }

    void chosenFontNamesTheLabelAndThePagesFace() {
        // The family the dialog really opened on, which can differ from Comic Sans MS where that
        // face is not installed.
        QFont opened;
        AnswerNextModal([&](QWidget* modal) {
            opened = qobject_cast<QFontDialog*>(modal)->currentFont();
            Cancel(modal);
        });
        Click("FontB");
        QCOMPARE(window_->findChild<ui::FontDialog*>("FontD")->Font().pixelSize(), 20);
        QCOMPARE(Find<QLabel>("FontN")->text(), "Comic Sans MS");

        // Any installed face other than the one the dialog opened on will do.
        QString other;
        // The last family that fits is taken. It has to differ from the opened one, or confirming
        // it would prove nothing, and stay within the length limit, since a longer name would be
        // cut and no longer equal the text expected in the label.
        for (const QString& family : QFontDatabase::families())
            if (family != opened.family() && family.size() <= ui::FontDialog::MaxFaceNameLength)
                other = family;
        QVERIFY(!other.isEmpty());
        AnswerNextModal([&](QWidget* modal) {
            qobject_cast<QFontDialog*>(modal)->setCurrentFont(QFont(other));
            Confirm(modal);
        });
        Click("FontB");
        QCOMPARE(Find<QLabel>("FontN")->text(), other);

        AnswerNextModal(Cancel);
        Click("FontB");
        QCOMPARE(Find<QLabel>("FontN")->text(), other);

        Field("DestinPath")->setText(QString::fromStdString(Page()));
        Field("YearR")->setText("2015");
        GenerateAndReadAlert([&] { ClickGenerate(); });
        const std::string face = "<font face=\"" + other.toStdString() + "\">";
        QVERIFY(ReadBytes(Page()).find(face) != std::string::npos);
    }

    void faceNameIsCutToThirtyOneCharacters() {
        // The dialog is never opened here: the cut applies to the font it was built with as well.
        ui::FontDialog dialog(nullptr, "FontD", QFont(QString(40, 'F')));
        QCOMPARE(dialog.FaceName(), QString(31, 'F'));
    }

    // The text is two lowercase hex digits each for red, green and blue, without #: 255, 128, 0
    // gives ff8000. In 18, 52, 86, which gives 123456, all digits differ, so swapped channels or
    // digits would show.
    void confirmedColourFillsItsFieldAsColourText_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("pure green as standard") << "scolorb"
                                                << "scolor" << QColor(0, 255, 0) << "00ff00";
        QTest::newRow("pure blue as date") << "dcolorb"
                                           << "dcolor" << QColor(0, 0, 255) << "0000ff";
        QTest::newRow("pure red as message") << "mcolorb"
                                             << "mcolor" << QColor(255, 0, 0) << "ff0000";
        QTest::newRow("orange") << "scolorb"
                                << "scolor" << QColor(255, 128, 0) << "ff8000";
        QTest::newRow("high digit first") << "dcolorb"
                                          << "dcolor" << QColor(18, 52, 86) << "123456";
    }

    void confirmedColourFillsItsFieldAsColourText() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QColor, color);
        QFETCH(QString, text);
        // The typed text has to give way to the confirmed colour.
        Field(field)->setText("typed");
        AnswerNextModal([&](QWidget* modal) {
            qobject_cast<QColorDialog*>(modal)->setCurrentColor(color);
            Confirm(modal);
        });
        Click(button);
        QCOMPARE(Field(field)->text(), text);
    }

    void colourDialogReopensOnItsOwnColourNotTheField_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QColor>("initial");
        // The test above confirms other colours with these same buttons, so the initial colours
        // hold only if each run starts with new dialogs.
        QTest::newRow("standard") << "scolorb"
                                  << "scolor"
                                  << "scolord" << QColor(Qt::red);
        QTest::newRow("date") << "dcolorb"
                              << "dcolor"
                              << "dcolord" << QColor(Qt::green);
        QTest::newRow("message") << "mcolorb"
                                 << "mcolor"
                                 << "mcolord" << QColor(Qt::blue);
    }

    void colourDialogReopensOnItsOwnColourNotTheField() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, dialog);
        QFETCH(QColor, initial);
        // Differs from the three initial colours and from the white set later, so the comparisons
        // can tell which colour the dialog opened on.
        const QColor chosen(18, 52, 86);
        QColor opened;
        AnswerNextModal([&](QWidget* modal) {
            QCOMPARE(modal->objectName(), dialog);
            opened = qobject_cast<QColorDialog*>(modal)->currentColor();
            qobject_cast<QColorDialog*>(modal)->setCurrentColor(chosen);
            Confirm(modal);
        });
        Click(button);
        QCOMPARE(opened, initial);

        // The dialog must neither open on this text nor overwrite it when cancelled.
        Field(field)->setText("abc");
        AnswerNextModal([&](QWidget* modal) {
            opened = qobject_cast<QColorDialog*>(modal)->currentColor();
            qobject_cast<QColorDialog*>(modal)->setCurrentColor(Qt::white);
            Cancel(modal);
        });
        Click(button);
        QCOMPARE(opened, chosen);
        QCOMPARE(Field(field)->text(), "abc");

        // A third opening is needed because the field cannot show whether the dialog remembered
        // the cancelled colour.
        AnswerNextModal([&](QWidget* modal) {
            opened = qobject_cast<QColorDialog*>(modal)->currentColor();
            Cancel(modal);
        });
        Click(button);
        QCOMPARE(opened, chosen); // the cancelled white was not kept
    }
};

int main(int argc, char** argv) {
    return testing::RunWindowTests<PickersTest>(argc, argv);
}

#include "pickers_test.moc"
