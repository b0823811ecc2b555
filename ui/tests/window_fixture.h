#pragma once

#include "platform/date_reader.h"
#include "testing/temp_folder.h"
#include "ui/alert_box.h"
#include "ui/application.h"
#include "ui/main_window.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dayvane::test {

// The date reader Generate gets in tests: year-first short dates, 2026 as the current year.
platform::DateReader FixedDates();

struct AlertSeen {
    QString First;
    QString Second;
};

// A shown main window with its alert box, and a fresh folder for the pages it writes. Test
// classes derive from it; Qt Test runs the inherited init() and cleanup() around each case.
class WindowFixture : public QObject {
    Q_OBJECT

public:
    WindowFixture();

protected:
    // How long a test waits for a modal window to answer, and for it to close once answered.
    static constexpr int ModalDeadlineMs = 5000;

    // Runs `answer` on the next modal window once it is shown. Answers are owned by the fixture
    // and given in the order asked for; one that finds no window in time, or leaves its window
    // open, fails the running test and closes the window, so that no later test meets it.
    void AnswerNextModal(std::function<void(QWidget*)> answer);
    // Runs `trigger`, which shows a modal window and returns once it is closed, with `answer`
    // queued for that window. An answer no window took is taken back before it returns, since
    // it reaches into the caller's locals, and the test fails with `helper`'s name.
    void RunAnswered(const char* helper, std::function<void(QWidget*)> answer,
                     const std::function<void()>& trigger);

    // The window's control of that name. A control that is not there fails the test, which
    // goes on with a stand-in control of the fixture's, so that one renamed control never
    // takes the other tests down with it.
    template <class T> T* Find(const QString& name) const {
        if (T* child = window_->findChild<T*>(name))
            return child;
        QTest::qFail(qPrintable("no control named " + name), __FILE__, __LINE__);
        auto* standIn = new T();
        standIns_.emplace_back(standIn);
        return standIn;
    }

    // Replaces the window by one with this way of setting the wallpaper and this date reader;
    // the fixture's window has none, whatever this machine offers, and FixedDates.
    void ShowWindow(wallpaper::client::Runner::Setup wallpaper,
                    ui::TMainP::DateReaderSource dates = &FixedDates);
    void SelectPage(int index);
    void ClickGenerate();
    // Triggers Generate one way and reads the alert that it shows, dismissing it by OK.
    AlertSeen GenerateAndReadAlert(const std::function<void()>& trigger);
    // Destination, image, year 2015 and February, the page in the calendar fixture.
    void FillInFebruary2015();
    // Types a message for a day on the Message page and adds it.
    void AddMessage(const QString& day, const QString& text);
    void SelectMonth(int index);

    std::string Page() const { return folder_->File("calendar.html"); }

    std::unique_ptr<TempFolder> folder_;
    std::unique_ptr<ui::TAlert> alert_;
    std::unique_ptr<ui::TMainP> window_;

private slots:
    void init();
    void cleanup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PendingAnswer {
        std::function<void(QWidget*)> Answer;
        QDeadlineTimer Deadline;
        int Id;
    };

    void AnswerModal();

    QTimer answerPoll_;
    std::deque<PendingAnswer> pending_;
    QPointer<QWidget> answered_;
    QDeadlineTimer answeredDeadline_;
    int lastAnswerId_ = 0;
    mutable std::vector<std::unique_ptr<QObject>> standIns_;
};

// How the program handles a broken pipe, as the application object leaves it.
struct sigaction& ProgramBrokenPipeAction();

// Qt Test's crash handler takes SIGPIPE over while the tests run; within this guard's life the
// program's own handling is back.
class ProgramBrokenPipeHandling {
public:
    ProgramBrokenPipeHandling() { sigaction(SIGPIPE, &ProgramBrokenPipeAction(), &testAction_); }
    ~ProgramBrokenPipeHandling() { sigaction(SIGPIPE, &testAction_, nullptr); }
    ProgramBrokenPipeHandling(const ProgramBrokenPipeHandling&) = delete;
    ProgramBrokenPipeHandling& operator=(const ProgramBrokenPipeHandling&) = delete;

private:
    struct sigaction testAction_ {};
};

// The main() of a window test program: the application object the windows need, then the tests.
template <class Test> int RunWindowTests(int argc, char** argv) {
    ui::Application application(argc, argv);
    sigaction(SIGPIPE, nullptr, &ProgramBrokenPipeAction());
    application.setQuitOnLastWindowClosed(false);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace dayvane::test
