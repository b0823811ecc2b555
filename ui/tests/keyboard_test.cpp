// The window as a keyboard user meets it: where focus starts, where Tab goes on each page, and
// Enter on a focused button.
#include "ui/about_box.h"
#include "ui/radio_group.h"
#include "ui/tab_control.h"
#include "ui/tests/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

using namespace dayvane;

// The cases compare the names that focus passes through, so renaming a control or a radio item
// breaks them.
class KeyboardTest : public test::WindowFixture {
    Q_OBJECT

private:
    // The focused control by name: a radio button as "Group: item", the tab strip as "MainPage".
    static QString FocusName() {
        // Null while no window of the application has the focus, as before the window becomes
        // active.
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr)
            return "(none)";
        // The strip is a bar inside a TabControl, and the name is on the control.
        if (qobject_cast<QTabBar*>(focus) != nullptr)
            return focus->parentWidget()->objectName();
        if (auto* group = qobject_cast<ui::RadioGroup*>(focus->parentWidget()))
            return group->objectName() + ": " + qobject_cast<QAbstractButton*>(focus)->text();
        return focus->objectName();
    }

    // The count includes the starting control: 8 stops take 7 presses of Tab. Each press goes to
    // the control that has just received the focus.
    QStringList TabStops(int count) {
        QStringList stops{FocusName()};
        for (int n = 1; n < count; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops << FocusName();
        }
        return stops;
    }

    void FocusTabStrip() {
        Find<ui::TabControl>("MainPage")->tabBar()->setFocus();
        // Focus may arrive later than the setFocus call, so this retries until the strip has it.
        QTRY_COMPARE(FocusName(), "MainPage");
    }

private slots:
    void firstFocusIsTheTabStrip() {
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QCOMPARE(FocusName(), "MainPage");
    }

    // Rows start and end on MainPage, which shows that Tab comes full circle with no stop left
    // out. A radio group counts as one stop, named by its selected item.
    void tabVisitsEachPageInItsOrder_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("Destination")
            << 0 << QStringList{"MainPage", "DestinPath", "Browse",  "bkimagep",
                                "ImageO",   "Genarate",   "setwall", "MainPage"};
        // The Debug group comes after the two controls that the pages share, not beside the other
        // groups.
        QTest::newRow("Month") << 1
                               << QStringList{"MainPage", "Month: January",  "YearR",   "Genarate",
                                              "setwall",  "Debug: YY/MM/DD", "MainPage"};
        QTest::newRow("Style") << 2
                               << QStringList{"MainPage",
                                              "scolor",
                                              "scolorb",
                                              "dcolor",
                                              "dcolorb",
                                              "mcolor",
                                              "mcolorb",
                                              "FontB",
                                              "Position: Top Left",
                                              "Revolution: 1024 x 768",
                                              "Genarate",
                                              "setwall",
                                              "MainPage"};
        QTest::newRow("Message") << 3 << QStringList{"MainPage", "MDate",   "Dmessage", "AMessageb",
                                                     "Genarate", "setwall", "MainPage"};
    }

    void tabVisitsEachPageInItsOrder() {
        QFETCH(int, page);
        QFETCH(QStringList, stops);
        SelectPage(page);
        FocusTabStrip();
        QCOMPARE(TabStops(static_cast<int>(stops.size())), stops);
    }

    void tabFollowsTheSelectedRadioButton() {
        SelectPage(2);
        auto buttons = Find<ui::RadioGroup>("Revolution")->Buttons();
        // A radio button takes clicks on its indicator and label, which the centre of a wide
        // button can miss; 8 pixels from the left edge hits the indicator.
        QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(8, buttons[1]->height() / 2));
        FocusTabStrip();
        // Revolution is the tenth stop of the Style page with MainPage as the first, so nine
        // presses reach it.
        const QStringList stops = TabStops(10);
        QCOMPARE(stops.last(), "Revolution: 800 x 600");
        // Space on it keeps the choice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(Find<ui::RadioGroup>("Revolution")->itemIndex(), 1);
        // The arrow keys still move between the items.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(FocusName(), "Revolution: 1024 x 768");
        QCOMPARE(Find<ui::RadioGroup>("Revolution")->itemIndex(), 2);
    }

    // The last column tells whether the press opens a modal window, which the test then has to
    // close.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opensAWindow");
        QTest::newRow("Add Message, with nothing to add") << 3 << "AMessageb" << false;
        QTest::newRow("Generate, reporting what is missing") << 0 << "Genarate" << true;
        QTest::newRow("Browse") << 0 << "Browse" << true;
        QTest::newRow("Change..") << 2 << "scolorb" << true;
        QTest::newRow("Choose Font") << 2 << "FontB" << true;
    }

    void enterPressesTheFocusedButton() {
        QFETCH(int, page);
        QFETCH(QString, button);
        QFETCH(bool, opensAWindow);
        SelectPage(page);
        auto* pressed = Find<QPushButton>(button);
        int clicks = 0;
        connect(pressed, &QPushButton::clicked, this, [&] { ++clicks; });
        // Set up before the key press, which does not return while a modal window it opened is
        // still running.
        if (opensAWindow)
            AnswerNextModal([](QWidget* modal) { modal->close(); });
        pressed->setFocus();
        QTest::keyClick(pressed, Qt::Key_Return);
        // The handler refers to the local counter, so it is cut off before QCOMPARE, which may
        // return early.
        disconnect(pressed, nullptr, this, nullptr);
        QCOMPARE(clicks, 1);
    }

    void enterDismissesTheAlertAndTheAboutBox() {
        bool dismissed = false;
        AnswerNextModal([&](QWidget* modal) {
            QTest::keyClick(modal, Qt::Key_Return);
            // Read right after the key; it stays false if no alert appears, and the check below
            // then fails.
            dismissed = !modal->isVisible();
        });
        ClickGenerate();
        QVERIFY(dismissed);

        // The about box is not modal, so trigger returns with it open and the key can be sent from
        // here once the box is active.
        Find<QAction>("MAboutCal")->trigger();
        ui::TAboutBox* about = window_->AboutBox();
        QVERIFY(QTest::qWaitForWindowActive(about));
        QTest::keyClick(about, Qt::Key_Return);
        QVERIFY(about->isHidden());
    }
};

int main(int argc, char** argv) {
    return test::RunWindowTests<KeyboardTest>(argc, argv);
}

#include "keyboard_test.moc"
