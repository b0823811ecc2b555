/*
 * Measures whether the controls of the window and its boxes show all of their text. CutOffIn walks
 * the visible controls, CutOff compares each with its parent and with the room TextRoom works out,
 * and the findings come back as a list. The tests put in long values, expect that list to be empty
 * and print it when it is not. Boxes are measured while they are open, since hidden controls are
 * skipped.
 */
#include "ui/tests/window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include "ui/about_box.h"

using namespace dayvane;

// Every window and box, with the longest values they can be given, at the device pixel ratio
// that QT_SCALE_FACTOR sets (CTest runs this at 1 and at 2): Qt scales the layout's pixels as a
// whole, so every control must still show all of itself and all of its text.
class TextFitTest : public test::WindowFixture {
    Q_OBJECT

private:
    // Labels a finding. A control without a name is described through its parent, as far up as the
    // first named one, so some ancestor must have a name.
    static QString Name(const QWidget* control) {
        if (!control->objectName().isEmpty())
            return control->objectName();
        if (auto* button = qobject_cast<const QAbstractButton*>(control))
            return Name(control->parentWidget()) + " item \"" + button->text() + "\"";
        return Name(control->parentWidget()) + " child";
    }

    // A caption as shown: "&&" is an ampersand, a single "&" marks the access key.
    static QString Shown(QString caption) {
        // The order matters: "&&" is parked as a control character so that removing single "&"
        // spares it, then it comes back as "&". "A && &B" becomes "A & B".
        return caption.replace("&&", "\x01").remove('&').replace('\x01', '&');
    }

    // The room a control needs for its text beside what its style draws around it.
    static QSize TextRoom(const QWidget* control) {
        const QFontMetrics metrics = control->fontMetrics();
        const QStyle* style = control->style();
        auto room = [&](const QString& text, int besides) {
            return QSize(metrics.horizontalAdvance(Shown(text)) + besides, metrics.height());
        };
        if (auto* label = qobject_cast<const QLabel*>(control)) {
            // The empty QSize returned here is -1 x -1, which is never larger than a control, so
            // CutOff passes it.
            if (label->text().isEmpty() || !label->pixmap().isNull())
                return {};
            if (!label->wordWrap())
                return room(label->text(), 0);
            // Wrapped where it may be; a word longer than the label still sticks out.
            return metrics
                .boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap,
                              label->text())
                .size();
        }
        // Only the title's width counts; a height of 0 always fits.
        if (auto* box = qobject_cast<const QGroupBox*>(control))
            return QSize(room(box->title(), 0).width(), 0);
        // The indicator and the gap beside it take room from the caption, and their sizes come
        // from the style in use.
        if (qobject_cast<const QRadioButton*>(control) || qobject_cast<const QCheckBox*>(control))
            return room(qobject_cast<const QAbstractButton*>(control)->text(),
                        style->pixelMetric(QStyle::PM_IndicatorWidth) +
                            style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
        if (auto* button = qobject_cast<const QPushButton*>(control))
            return room(button->text(),
                        button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        // Other kinds, such as line edits and the memo, are checked only for lying inside their
        // parent.
        return {};
    }

    // What of the control lies outside its parent or is too small for its own text.
    static QString CutOff(const QWidget* control) {
        // A control's geometry is in its parent's coordinates, so the parent's rectangle starts at
        // 0, 0. The control must have a parent, which CutOffIn ensures by skipping windows.
        const QRect inParent(QPoint(0, 0), control->parentWidget()->size());
        if (!inParent.contains(control->geometry()))
            return "outside its parent";
        const QSize needed = TextRoom(control);
        if (needed.width() > control->contentsRect().width() ||
            needed.height() > control->contentsRect().height())
            return QString("%1 x %2 shown, %3 x %4 needed")
                .arg(control->contentsRect().width())
                .arg(control->contentsRect().height())
                .arg(needed.width())
                .arg(needed.height());
        return {};
    }

    // Everything cut off among the visible controls of a window.
    static QStringList CutOffIn(const QWidget* window) {
        QStringList cut;
        // The search goes down through all levels, and each control is held against its direct
        // parent.
        for (QWidget* control : window->findChildren<QWidget*>()) {
            // This leaves out the pages not selected, and dialogs owned by the window, whose
            // geometry is in screen coordinates.
            if (!control->isVisible() || control->isWindow())
                continue;
            if (const QString why = CutOff(control); !why.isEmpty())
                cut << Name(control) + ": " + why;
        }
        return cut;
    }

    // An unset variable means a scale of 1.
    static double Scale() {
        const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
        return factor.isEmpty() ? 1.0 : factor.toDouble();
    }

private slots:
    void scalesTheWholeWindow() {
        QCOMPARE(window_->devicePixelRatio(), Scale());
        // Layout sizes stay the same at every scale; only the grabbed picture grows. At 2, a width
        // of 640 layout pixels covers 1280 in the picture.
        QCOMPARE(window_->centralWidget()->size(), QSize(640, 480));
        QCOMPARE(window_->grab().size(), window_->size() * Scale());
    }

    void noControlOfAnyPageIsCutOff_data() {
        QTest::addColumn<int>("page");
        for (int page = 0; page < 4; ++page)
            QTest::addRow("page %d", page) << page;
    }

    // One row per page, because only the selected page's controls are visible and get measured.
    void noControlOfAnyPageIsCutOff() {
        QFETCH(int, page);
        SelectPage(page);
        const QStringList cut = CutOffIn(window_.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    void fullMemoCountFits() {
        SelectPage(3);
        // The full memo gives the count its longest text, three digits on both sides of the slash.
        Find<QPlainTextEdit>("Dmessage")->setPlainText(QString(600, 'm'));
        QCOMPARE(Find<QLabel>("Messagel")->text(), "Message : (600/600 chars)");
        const QStringList cut = CutOffIn(Find<QWidget>("Reference"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    void longFontNameFits() {
        SelectPage(2);
        const QString longest = "AR PL UMing TW MBE"; // the longest face the project installs
        AnswerNextModal([&](QWidget* modal) {
            qobject_cast<QFontDialog*>(modal)->setCurrentFont(QFont(longest));
            qobject_cast<QFontDialog*>(modal)->accept();
        });
        QTest::mouseClick(Find<QPushButton>("FontB"), Qt::LeftButton);
        QCOMPARE(Find<QLabel>("FontN")->text(), longest);
        const QStringList cut = CutOffIn(Find<QWidget>("Color"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    // Destination and year, each given or not, make four cases. "page" only marks the destination
    // as given; the test puts the real path in its place.
    void alertShowsEachReportWholeCentredAndUnselected_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("year");
        QTest::newRow("finished") << "page"
                                  << "2015";
        QTest::newRow("nothing given") << ""
                                       << "";
        QTest::newRow("no year") << "page"
                                 << "";
        QTest::newRow("no destination") << ""
                                        << "2015";
    }

    void alertShowsEachReportWholeCentredAndUnselected() {
        QFETCH(QString, destination);
        QFETCH(QString, year);
        Find<QLineEdit>("DestinPath")
            ->setText(destination.isEmpty() ? "" : QString::fromStdString(Page()));
        Find<QLineEdit>("YearR")->setText(year);
        QStringList cut;
        // Starts as true so that the test fails if the alert never opens and the answer never
        // runs.
        bool selected = true;
        AnswerNextModal([&](QWidget* modal) {
            cut = CutOffIn(modal);
            auto* text = modal->findChild<QTextEdit*>("Amessage");
            selected = text->textCursor().hasSelection();
            const QTextDocument* document = text->document();
            // The width left for text once the document's margin is taken off both sides.
            const qreal room = document->textWidth() - 2 * document->documentMargin();
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                const QTextLine line = block.layout()->lineAt(0);
                // Where the text starts, aligned, in the document's coordinates.
                const qreal left = document->documentMargin() + line.cursorToX(0);
                if (block.layout()->lineCount() > 1 || line.naturalTextWidth() > room)
                    cut << "Amessage line \"" + block.text() + "\"";
                else if (!block.text().isEmpty() &&
                         qAbs(left + line.naturalTextWidth() / 2 - document->textWidth() / 2) > 2)
                    cut << "Amessage line \"" + block.text() + "\" off centre";
            }
            // The last paragraph's bottom must lie within the viewport, or the reader would have
            // to scroll to see it.
            const QTextBlock last = text->document()->lastBlock();
            if (last.layout()->position().y() + last.layout()->boundingRect().height() >
                text->viewport()->height())
                cut << "Amessage: lines below the box";
            modal->close();
        });
        ClickGenerate();
        QVERIFY(!selected);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    void aboutBoxShowsEveryLineWhole() {
        Find<QAction>("MAboutCal")->trigger();
        ui::TAboutBox* about = window_->AboutBox();
        // The box must be on screen before it is measured, as controls that are not visible are
        // skipped and the list would be empty for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(about));
        const QStringList cut = CutOffIn(about);
        // Closed before the check, so a failure does not leave the box open.
        about->close();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }

    void errorBoxShowsALongYearWhole() {
        Find<QLineEdit>("DestinPath")->setText(QString::fromStdString(Page()));
        // The "x" makes the text no integer whatever its length, so Generate answers with the
        // error box quoting all 61 characters.
        Find<QLineEdit>("YearR")->setText(QString(60, '9') + "x");
        QStringList cut;
        QString shown;
        AnswerNextModal([&](QWidget* modal) {
            cut = CutOffIn(modal);
            shown = qobject_cast<QMessageBox*>(modal)->text();
            modal->close();
        });
        ClickGenerate();
        // Confirms that the box measured was the one quoting the year, not some other message.
        QVERIFY(shown.startsWith("'999"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }
};

// The scale is not set here: Qt reads QT_SCALE_FACTOR from the environment when the application
// starts, so each scale needs its own run.
int main(int argc, char** argv) {
    return test::RunWindowTests<TextFitTest>(argc, argv);
}

#include "text_fit_test.moc"
