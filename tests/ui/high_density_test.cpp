#include "tests/ui/window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

using namespace dayvane;

// The window on a display of device pixel ratio 2: Qt scales the 640 x 480 design as a whole,
// so every control must still show all of itself and all of its text.
class HighDensityTest : public testing::WindowFixture {
    Q_OBJECT

private:
    static QString Name(const QWidget* control) {
        if (!control->objectName().isEmpty())
            return control->objectName();
        if (auto* button = qobject_cast<const QAbstractButton*>(control))
            return Name(control->parentWidget()) + " item \"" + button->text() + "\"";
        return Name(control->parentWidget()) + " child";
    }

    // A caption as shown: "&&" is an ampersand, a single "&" marks the access key.
    static QString Shown(QString caption) {
        return caption.replace("&&", "\x01").remove('&').replace('\x01', '&');
    }

    // The room a control needs for its text beside what its style draws around it.
    static QSize TextRoom(const QWidget* control) {
        const QFontMetrics metrics = control->fontMetrics();
        const QStyle* style = control->style();
        auto room = [&](const QString& text, int besides) {
            return QSize(metrics.horizontalAdvance(Shown(text)) + besides, metrics.height());
        };
        if (auto* label = qobject_cast<const QLabel*>(control))
            return label->wordWrap() || label->text().isEmpty() ? QSize() : room(label->text(), 0);
        if (auto* box = qobject_cast<const QGroupBox*>(control))
            return QSize(room(box->title(), 0).width(), 0);
        if (qobject_cast<const QRadioButton*>(control) || qobject_cast<const QCheckBox*>(control))
            return room(qobject_cast<const QAbstractButton*>(control)->text(),
                        style->pixelMetric(QStyle::PM_IndicatorWidth) +
                            style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
        if (auto* button = qobject_cast<const QPushButton*>(control))
            return room(button->text(),
                        button->icon().isNull() ? 0 : button->iconSize().width() + 4);
        return {};
    }

    // What of the control lies outside its parent or is too small for its own text.
    static QString CutOff(const QWidget* control) {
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

private slots:
    void scalesTheWholeWindowByTwo() {
        QCOMPARE(window_->devicePixelRatio(), 2.0);
        QCOMPARE(window_->centralWidget()->size(), QSize(640, 480));
        QCOMPARE(window_->grab().size(), window_->size() * 2);
    }

    void noControlOfAnyPageIsCutOff_data() {
        QTest::addColumn<int>("page");
        for (int page = 0; page < 4; ++page)
            QTest::addRow("page %d", page) << page;
    }

    void noControlOfAnyPageIsCutOff() {
        QFETCH(int, page);
        SelectPage(page);
        QStringList cut;
        for (QWidget* control : window_->centralWidget()->findChildren<QWidget*>()) {
            if (!control->isVisible())
                continue;
            if (const QString why = CutOff(control); !why.isEmpty())
                cut << Name(control) + ": " + why;
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    return testing::RunWindowTests<HighDensityTest>(argc, argv);
}

#include "high_density_test.moc"
