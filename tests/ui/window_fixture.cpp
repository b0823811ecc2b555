/*
 * Builds a shown main window for each test case and drives it with mouse clicks, key presses and
 * text set directly. A modal alert holds up the call that opens it, so a timer armed beforehand
 * reads and dismisses it from the event loop running inside that call. init() and cleanup()
 * bracket each case, and the helpers find controls by object name in the window init() built.
 */
#include "tests/ui/window_fixture.h"

#include "ui/radio_group.h"
#include "ui/tab_control.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

namespace dayvane::testing {

platform::DateReader FixedDates() {
    return {{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
}

void AnswerNextModal(std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            // Stopped before answering, because the answer may itself run events and another tick
            // would answer the same modal twice.
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start(10);
}

void WindowFixture::init() {
    folder_ = std::make_unique<TempFolder>();
    alert_ = std::make_unique<ui::TAlert>();
    window_ = std::make_unique<ui::TMainP>(*alert_, &FixedDates);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void WindowFixture::cleanup() {
    // Reverse of the order in init(): the window was built on a reference to the alert box, so it
    // has to go first.
    window_.reset();
    alert_.reset();
    folder_.reset();
}

void WindowFixture::SelectPage(int index) {
    QTabBar* tabs = Find<ui::TabControl>("MainPage")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

void WindowFixture::ClickGenerate() {
    QTest::mouseClick(Find<QPushButton>("Genarate"), Qt::LeftButton);
}

AlertSeen WindowFixture::GenerateAndReadAlert(const std::function<void()>& trigger) {
    AlertSeen seen;
    // Armed before the trigger, which does not return while the alert is up. The lines are read
    // before the click on OK, since dismissing the box empties them.
    AnswerNextModal([&](QWidget* modal) {
        auto* alert = qobject_cast<ui::TAlert*>(modal);
        QVERIFY(alert != nullptr);
        seen = {alert->Line(0), alert->Line(1)};
        QTest::mouseClick(alert->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    trigger();
    return seen;
}

void WindowFixture::SelectMonth(int index) {
    SelectPage(1);
    QRadioButton* button = Find<ui::RadioGroup>("Month")->findChildren<QRadioButton*>().at(index);
    // On the round mark: a radio button only takes clicks on its mark and its text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    QCOMPARE(Find<ui::RadioGroup>("Month")->itemIndex(), index);
}

void WindowFixture::FillInWorkedExample() {
    Find<QLineEdit>("DestinPath")->setText(QString::fromStdString(Page()));
    Find<QLineEdit>("bkimagep")->setText(R"(C:\pic\sky.jpg)");
    SelectPage(1);
    // keyClicks types into whatever the field already holds, so the old year must go first.
    Find<QLineEdit>("YearR")->clear();
    QTest::keyClicks(Find<QLineEdit>("YearR"), "2015");
    // Months count from 0, so 1 is February.
    SelectMonth(1);
}

void WindowFixture::AddMessage(const QString& day, const QString& text) {
    SelectPage(3);
    auto* memo = Find<QPlainTextEdit>("Dmessage");
    memo->clear();
    QTest::keyClicks(memo, text);
    QTest::keyClicks(Find<QLineEdit>("MDate"), day);
    QTest::mouseClick(Find<QPushButton>("AMessageb"), Qt::LeftButton);
}

} // namespace dayvane::testing
