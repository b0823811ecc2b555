/*
 * Opens the window's file, font and colour dialogs by their buttons, answers them and checks what
 * the fields, the labels and the generated page take from the answer. The dialogs are modal, so
 * each test hands its answer to AnswerNextModal before the click that opens the dialog, and makes
 * its checks once the click has returned. The answers copy what the open dialog shows into the
 * test's locals, then confirm or cancel. The helpers that read file dialogs look for widgets by
 * the object names Qt gives them, which works only with Qt's own dialog, not a native one.
 */
#include "ui/pickers.h"
#include "ui/tests/window_fixture.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace dayvane;
using dayvane::test::ReadBytes;
using dayvane::test::WriteBytes;

namespace {

// Escape rejects a dialog as its Cancel button would. The signature lets tests pass this function
// itself as the answer.
void Cancel(QWidget* dialog) {
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// Clicks the dialog's OK, Save or Open button.
void Confirm(QWidget* dialog) {
    // The button is found by its role, not its caption, so one helper serves OK, Save and Open
    // alike. QVERIFY and QFAIL return from this helper alone, not from the test that called it.
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(box != nullptr);
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return QTest::mouseClick(button, Qt::LeftButton);
    QFAIL("the dialog has no button that confirms");
}

// Gives null when the dialog has no such box, as with a native dialog.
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

// The filters' texts as the dialog's file type box shows them.
QStringList ShownFilters(QWidget* dialog) {
    // A dialog without the box gives an empty list, so the caller's comparison fails instead of
    // the loop reading through null.
    auto* box = dialog->findChild<QComboBox*>("fileTypeCombo");
    QStringList shown;
    for (int index = 0; box != nullptr && index < box->count(); ++index)
        shown << box->itemText(index);
    return shown;
}

// What the dialog's file list shows of its current folder.
QStringList ListedNames(QWidget* dialog) {
    // The rows are counted and read below the view's root index, which is the current folder; the
    // model itself holds the wider file tree.
    auto* list = dialog->findChild<QListView*>("listView");
    QStringList names;
    for (int row = 0; list != nullptr && row < list->model()->rowCount(list->rootIndex()); ++row)
        names << list->model()->index(row, 0, list->rootIndex()).data().toString();
    return names;
}

// A face that the project installs, other than the window's own.
const QString InstalledFace = "DejaVu Serif";

} // namespace

class PickersTest : public test::WindowFixture {
    Q_OBJECT

private:
    QLineEdit* Field(const QString& name) const { return Find<QLineEdit>(name); }

    // The click is sent straight to the named button, so no test here selects the button's page
    // first.
    void Click(const QString& button) {
        QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton);
    }

    // A full path inside the test's own folder. The file need not exist.
    QString Path(const char* name) const { return QString::fromStdString(folder_->File(name)); }

private slots:
    void destinationDialogHasItsTitleFiltersAndStartingName() {
        QFileDialog* seen = nullptr;
        QString proposed, filter;
        QStringList filters;
        AnswerNextModal([&](QWidget* modal) {
            // The pointer is used again after the dialog has closed, so this relies on the window
            // keeping its dialog alive between openings. The name and the filters are read while
            // it is open.
            seen = qobject_cast<QFileDialog*>(modal);
            proposed = NameBox(modal)->text();
            filters = ShownFilters(modal);
            filter = modal->findChild<QComboBox*>("fileTypeCombo")->currentText();
            Cancel(modal);
        });
        Click("Browse");
        QVERIFY(seen != nullptr);
        QCOMPARE(seen->objectName(), "SaveDestin");
        QCOMPARE(seen->windowTitle(), "Save Destination");
        QCOMPARE(seen->acceptMode(), QFileDialog::AcceptSave);
        // The texts and their order count, and the first filter is the one selected at the start.
        QCOMPARE(filters, (QStringList{"HyperText (*.html)", "Compiled HTML (*.htt)"}));
        QCOMPARE(filter, "HyperText (*.html)");
        // This suffix completes a name given without one; the next test chooses "march" and gets
        // "march.html".
        QCOMPARE(seen->defaultSuffix(), "html");
        // Needed by the helpers above, which cannot look into a native dialog.
        QVERIFY(seen->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(proposed, "calender 12-99.html");
    }

    void cancelledDestinationShowsTheDialogsFileName() {
        // Cancelling does not leave the typed text alone: the field takes the dialog's file name,
        // here still the starting one.
        Field("DestinPath")->setText("typed.html");
        AnswerNextModal(Cancel);
        Click("Browse");
        QCOMPARE(Field("DestinPath")->text(), "calender 12-99.html");

        AnswerNextModal([&](QWidget* modal) { ChooseFile(modal, Path("march")); });
        Click("Browse");
        QCOMPARE(Field("DestinPath")->text(), Path("march.html"));

        // After a choice, a cancel brings back the full chosen path over the typed text, while the
        // name box proposes only the name without its folder.
        Field("DestinPath")->setText("typed.html");
        QString proposed;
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
        // One answer is given for one dialog. A question about replacing the file would be a
        // second modal, for which the test has no answer.
        AnswerNextModal([&](QWidget* modal) { ChooseFile(modal, Path("old.html")); });
        Click("Browse");
        QCOMPARE(Field("DestinPath")->text(), Path("old.html"));

        Field("YearR")->setText("2015");
        GenerateAndReadAlert([&] { ClickGenerate(); });
        // The old content has gone and the page is January's, as the test selects no month.
        QVERIFY(ReadBytes(folder_->File("old.html")).find("2015 January") != std::string::npos);
    }

    void cancelledImageDialogLeavesTheFieldUntilAChoiceIsMade_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty field") << "";
        QTest::newRow("typed path") << "mine.jpg";
    }

    // Unlike the destination, the image field keeps what it held when the dialog is cancelled
    // before any choice was made, whether that was empty or typed.
    void cancelledImageDialogLeavesTheFieldUntilAChoiceIsMade() {
        QFETCH(QString, typed);
        Field("bkimagep")->setText(typed);
        QFileDialog* seen = nullptr;
        QString filter;
        QStringList filters;
        AnswerNextModal([&](QWidget* modal) {
            seen = qobject_cast<QFileDialog*>(modal);
            filters = ShownFilters(modal);
            filter = modal->findChild<QComboBox*>("fileTypeCombo")->currentText();
            Cancel(modal);
        });
        Click("ImageO");
        QVERIFY(seen != nullptr);
        QCOMPARE(seen->objectName(), "Bkimaged");
        QCOMPARE(seen->acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(filters, (QStringList{"Jepg (*.jpg)", "Bitmap (*.bmp)", "All Files (*.*)"}));
        QCOMPARE(filter, "Jepg (*.jpg)");
        QCOMPARE(Field("bkimagep")->text(), typed);
    }

    void allFilesListsNamesWithoutADot() {
        // A name without a dot is what would go missing if "*.*" were taken literally. The
        // contents do not matter, as only names are listed.
        WriteBytes(folder_->File("README"), "no dot");
        WriteBytes(folder_->File("sky.jpg"), "");
        QStringList listed;
        AnswerNextModal([&](QWidget* modal) {
            qobject_cast<QFileDialog*>(modal)->setDirectory(
                QString::fromStdString(folder_->Path().string()));
            auto* types = modal->findChild<QComboBox*>("fileTypeCombo");
            // Index 2 is "All Files (*.*)". Setting the index in code does not emit activated, the
            // signal for a user's choice, so it is emitted by hand.
            types->setCurrentIndex(2);
            emit types->activated(2); // as the user's choice
            // The file model reads folders in the background, so the list is polled until both
            // names are there.
            QTRY_COMPARE(ListedNames(modal).size(), 2);
            listed = ListedNames(modal);
            Cancel(modal);
        });
        Click("ImageO");
        // Sorted so that the dialog's own order does not matter.
        listed.sort();
        QCOMPARE(listed, (QStringList{"README", "sky.jpg"}));
    }

    void chosenImageNeedNotExistAndReturnsAfterACancel() {
        // No file of this name is written first: the dialog must accept a path to nothing.
        AnswerNextModal([&](QWidget* modal) { ChooseFile(modal, Path("sky.jpg")); });
        Click("ImageO");
        QCOMPARE(Field("bkimagep")->text(), Path("sky.jpg"));

        // Now that a choice exists, a cancel restores it over the typed text; before the first
        // choice the field would have kept the text.
        Field("bkimagep")->setText("typed.jpg");
        AnswerNextModal(Cancel);
        Click("ImageO");
        QCOMPARE(Field("bkimagep")->text(), Path("sky.jpg"));
    }

    void fontConfirmedUnchangedKeepsTheWindowsFace() {
        QFont opened;
        AnswerNextModal([&](QWidget* modal) {
            opened = qobject_cast<QFontDialog*>(modal)->currentFont();
            Confirm(modal);
        });
        Click("FontB");
        // Shown as the face that stands in for it here, kept under its own name.
        QCOMPARE(opened.family(), "Comic Neue");
        QCOMPARE(Find<QLabel>("FontN")->text(), "Comic Sans MS");
        QCOMPARE(window_->findChild<ui::FontDialog*>("FontD")->FaceName(), "Comic Sans MS");

        Field("DestinPath")->setText(QString::fromStdString(Page()));
        Field("YearR")->setText("2015");
        GenerateAndReadAlert([&] { ClickGenerate(); });
        // The page must carry the kept name, not that of the face standing in for it on this
        // machine.
        QVERIFY(ReadBytes(Page()).find("<font face=\"Comic Sans MS\">") != std::string::npos);
    }

    void chosenFontNamesTheLabelAndThePagesFace() {
        // A cancelled first opening must leave the starting size and name as they are.
        AnswerNextModal(Cancel);
        Click("FontB");
        QCOMPARE(window_->findChild<ui::FontDialog*>("FontD")->Font().pixelSize(), 20);
        QCOMPARE(Find<QLabel>("FontN")->text(), "Comic Sans MS");

        // Checked first because Qt quietly substitutes another face for a missing family, which
        // would make the later failures hard to read.
        QVERIFY(QFontDatabase::hasFamily(InstalledFace));
        AnswerNextModal([&](QWidget* modal) {
            qobject_cast<QFontDialog*>(modal)->setCurrentFont(QFont(InstalledFace));
            Confirm(modal);
        });
        Click("FontB");
        QCOMPARE(Find<QLabel>("FontN")->text(), InstalledFace);

        QFont opened;
        // A second opening shows that the dialog starts from the confirmed face, and cancelling it
        // must not change the label.
        AnswerNextModal([&](QWidget* modal) {
            opened = qobject_cast<QFontDialog*>(modal)->currentFont();
            Cancel(modal);
        });
        Click("FontB");
        QCOMPARE(opened.family(), InstalledFace);
        QCOMPARE(Find<QLabel>("FontN")->text(), InstalledFace);

        Field("DestinPath")->setText(QString::fromStdString(Page()));
        Field("YearR")->setText("2015");
        GenerateAndReadAlert([&] { ClickGenerate(); });
        const std::string face = "<font face=\"" + InstalledFace.toStdString() + "\">";
        QVERIFY(ReadBytes(Page()).find(face) != std::string::npos);
    }

    // A tag is cut only when it is a filled pair of brackets at the very end with a family name
    // before it. The later rows each miss one of these conditions and must come back unchanged.
    void familyLosesOnlyAFoundrysTag_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("face");
        QTest::newRow("two foundries") << "Nimbus Sans Narrow [urw]"
                                       << "Nimbus Sans Narrow";
        QTest::newRow("tag in capitals") << "C059 [UKWN]"
                                         << "C059";
        QTest::newRow("one foundry") << "DejaVu Serif"
                                     << "DejaVu Serif";
        // The brackets are not at the end, so they belong to the name.
        QTest::newRow("brackets inside") << "Font [x] Book"
                                         << "Font [x] Book";
        // Cutting this would leave no name at all.
        QTest::newRow("tag alone") << "[urw]"
                                   << "[urw]";
        QTest::newRow("empty tag") << "Face []"
                                   << "Face []";
    }

    void familyLosesOnlyAFoundrysTag() {
        QFETCH(QString, family);
        QFETCH(QString, face);
        QCOMPARE(ui::FamilyWithoutFoundry(family), face);
    }

    // On Debian the URW families come from two foundries, their Type 1 and OpenType files.
    void familyOfTwoFoundriesNamesTheLabelAndThePageWithoutItsTag() {
        QString tagged;
        // The tag depends on the installed fonts, so the family is looked up by its start. The
        // bracket in the prefix passes over an untagged family.
        for (const QString& family : QFontDatabase::families()) {
            if (family.startsWith("Nimbus Sans Narrow ["))
                tagged = family;
        }
        QVERIFY2(!tagged.isEmpty(), "Nimbus Sans Narrow from two foundries (fonts-urw-base35)");
        AnswerNextModal([&](QWidget* modal) {
            qobject_cast<QFontDialog*>(modal)->setCurrentFont(QFont(tagged));
            Confirm(modal);
        });
        Click("FontB");

        // The font keeps the tagged family, which tells Qt which foundry's files to use; only the
        // label and the page get the short name.
        QCOMPARE(window_->findChild<ui::FontDialog*>("FontD")->Font().family(), tagged);
        QCOMPARE(Find<QLabel>("FontN")->text(), "Nimbus Sans Narrow");
        Field("DestinPath")->setText(QString::fromStdString(Page()));
        Field("YearR")->setText("2015");
        GenerateAndReadAlert([&] { ClickGenerate(); });
        QVERIFY(ReadBytes(Page()).find("<font face=\"Nimbus Sans Narrow\">") != std::string::npos);
    }

    // The three pure colours show that red, green and blue land in that order, and each button
    // fills its own field.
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
        // 255 is ff, 128 is 80 and 0 is 00, so a zero part must still be written with two digits.
        QTest::newRow("orange") << "scolorb"
                                << "scolor" << QColor(255, 128, 0) << "ff8000";
        // 18 is 1 x 16 + 2, so 12 in hex; likewise 52 is 34 and 86 is 56. Swapped digits would
        // give "214365".
        QTest::newRow("high digit first") << "dcolorb"
                                          << "dcolor" << QColor(18, 52, 86) << "123456";
    }

    void confirmedColourFillsItsFieldAsColourText() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QColor, color);
        QFETCH(QString, text);
        // Old text in the field, so the check fails if confirming adds to it or leaves it.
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

    // Opens the same dialog three times. It must start from its initial colour, then from the
    // confirmed one, and neither the field's text nor a cancelled choice may change that.
    void colourDialogReopensOnItsOwnColourNotTheField() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, dialog);
        QFETCH(QColor, initial);
        // Different from the three initial colours and from white, so the comparisons can tell
        // which colour the dialog opened on.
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

        // The field now disagrees with the dialog. The dialog must still open on its own colour,
        // and cancelling must leave this text.
        Field(field)->setText("abc");
        AnswerNextModal([&](QWidget* modal) {
            opened = qobject_cast<QColorDialog*>(modal)->currentColor();
            // Picked but not confirmed, so the third opening can show whether a cancelled colour
            // sticks.
            qobject_cast<QColorDialog*>(modal)->setCurrentColor(Qt::white);
            Cancel(modal);
        });
        Click(button);
        QCOMPARE(opened, chosen);
        QCOMPARE(Field(field)->text(), "abc");

        AnswerNextModal([&](QWidget* modal) {
            opened = qobject_cast<QColorDialog*>(modal)->currentColor();
            Cancel(modal);
        });
        Click(button);
        QCOMPARE(opened, chosen); // the cancelled white was not kept
    }
};

// The runner takes the test class as its template argument and its result becomes the exit code.
int main(int argc, char** argv) {
    return test::RunWindowTests<PickersTest>(argc, argv);
}

#include "pickers_test.moc"
