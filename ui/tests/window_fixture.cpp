/*
 * Drives a main window by simulated clicks and keys while a polling timer answers the modal
 * windows that would otherwise block the test. Answers wait in a queue; each tick of the timer
 * looks at the active modal window and either hands it to the front answer, waits for an answered
 * one to close, or fails the test once a deadline has passed. init() starts the timer and builds
 * folder, alert box and window in that order, and cleanup() stops the timer before it takes them
 * down in reverse.
 */
#include "ui/tests/window_fixture.h"

#include "ui/radio_group.h"
#include "ui/tab_control.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include <algorithm>

namespace dayvane::test {

// Filled in by RunWindowTests before the tests start and read by ProgramBrokenPipeHandling; the
// reference gives both the same object.
struct sigaction& ProgramBrokenPipeAction() {
    static struct sigaction action {};
    return action;
}

platform::DateReader FixedDates() {
    return {{platform::ShortDateOrder::YearMonthDay, '/'}, 2026};
}

WindowFixture::WindowFixture() {
    answerPoll_.setInterval(10);
    // A modal window runs its own event loop inside the call that shows it, and the timer still
    // fires there while the test is held up.
    connect(&answerPoll_, &QTimer::timeout, this, &WindowFixture::AnswerModal);
}

void WindowFixture::AnswerNextModal(std::function<void(QWidget*)> answer) {
    pending_.push_back({std::move(answer), QDeadlineTimer(ModalDeadlineMs), ++lastAnswerId_});
}

void WindowFixture::RunAnswered(const char* helper, std::function<void(QWidget*)> answer,
                                const std::function<void()>& trigger) {
    AnswerNextModal(std::move(answer));
    // The id finds this answer again after others have left the queue. If answer 4 is still
    // waiting when 5 is queued and only one window comes, 4 takes it and 5 is withdrawn below.
    const int id = lastAnswerId_;
    trigger();
    const auto unanswered =
        std::find_if(pending_.begin(), pending_.end(), [id](const auto& p) { return p.Id == id; });
    if (unanswered == pending_.end())
        return;
    pending_.erase(unanswered);
    QTest::qFail(qPrintable(QString(helper) + ": no modal window came to be answered"), __FILE__,
                 __LINE__);
}

void WindowFixture::AnswerModal() {
    QWidget* modal = QApplication::activeModalWidget();
    const bool shown = modal != nullptr && modal->isVisible();
    // The window already had its answer and is still closing, so the next answer must not be spent
    // on it.
    if (shown && modal == answered_) {
        if (answeredDeadline_.hasExpired()) {
            answered_ = nullptr;
            modal->close();
            QTest::qFail("a modal window stayed open after it was answered", __FILE__, __LINE__);
        }
        return;
    }
    if (pending_.empty())
        return;
    if (shown) {
        // Taken off the queue and recorded as answered before it runs: the answer may close the
        // window at once, and eventFilter() can only clear a mark that is already set.
        const PendingAnswer next = std::move(pending_.front());
        pending_.pop_front();
        answered_ = modal;
        answeredDeadline_ = QDeadlineTimer(ModalDeadlineMs);
        modal->installEventFilter(this);
        next.Answer(modal);
    } else if (pending_.front().Deadline.hasExpired()) {
        pending_.pop_front();
        QTest::qFail("no modal window came to be answered in time", __FILE__, __LINE__);
    }
}

bool WindowFixture::eventFilter(QObject* watched, QEvent* event) {
    // The answered window closed: a window shown next, even the same one again, is a new one.
    if (watched == answered_ && event->type() == QEvent::Hide) {
        watched->removeEventFilter(this);
        answered_ = nullptr;
    }
    return false;
}

void WindowFixture::init() {
    answerPoll_.start();
    folder_ = std::make_unique<TempFolder>();
    alert_ = std::make_unique<ui::TAlert>();
    ShowWindow(wallpaper::client::Runner::Setup{});
}

void WindowFixture::ShowWindow(wallpaper::client::Runner::Setup wallpaper,
                               ui::TMainP::DateReaderSource dates) {
    // The new window is built before the old one is destroyed, so for a moment both exist on the
    // same alert box.
    window_ = std::make_unique<ui::TMainP>(*alert_, std::move(dates), std::move(wallpaper));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void WindowFixture::cleanup() {
    // Answers left over reach into the finished test's locals: they must never run.
    answerPoll_.stop();
    const bool unanswered = !pending_.empty();
    pending_.clear();
    if (answered_)
        answered_->removeEventFilter(this);
    answered_ = nullptr;
    if (unanswered && !QTest::currentTestFailed())
        QTest::qFail("a modal window that the test waited for never came", __FILE__, __LINE__);
    window_.reset();
    alert_.reset();
    folder_.reset();
    standIns_.clear();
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
    RunAnswered(
        "GenerateAndReadAlert",
        [&](QWidget* modal) {
            auto* alert = qobject_cast<ui::TAlert*>(modal);
            // A failed check leaves only this lambda: the result stays empty and the window open
            // until AnswerModal() closes it at the deadline.
            QVERIFY(alert != nullptr);
            seen = {alert->Line(0), alert->Line(1)};
            QTest::mouseClick(alert->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        },
        trigger);
    return seen;
}

void WindowFixture::SelectMonth(int index) {
    SelectPage(1);
    // Counted from zero, so 1 is February.
    QRadioButton* button = Find<ui::RadioGroup>("Month")->findChildren<QRadioButton*>().at(index);
    // On the round mark: a radio button only takes clicks on its mark and its text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    QCOMPARE(Find<ui::RadioGroup>("Month")->itemIndex(), index);
}

void WindowFixture::FillInFebruary2015() {
    Find<QLineEdit>("DestinPath")->setText(QString::fromStdString(Page()));
    Find<QLineEdit>("bkimagep")->setText(R"(C:\pic\sky.jpg)");
    SelectPage(1);
    Find<QLineEdit>("YearR")->clear();
    QTest::keyClicks(Find<QLineEdit>("YearR"), "2015");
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

} // namespace dayvane::test
