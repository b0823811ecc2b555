#pragma once

#include "platform/date_reader.h"
#include "tests/support/temp_folder.h"
#include "ui/alert_box.h"
#include "ui/application.h"
#include "ui/main_window.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace dayvane::testing {

// The date reader Generate gets in tests: year-first short dates, 2026 as the current year.
platform::DateReader FixedDates();

// Runs `answer` on the next modal window once it is shown, then lets the caller go on.
void AnswerNextModal(std::function<void(QWidget*)> answer);

struct AlertSeen {
    QString First;
    QString Second;
};

// A shown main window with its alert box, and a fresh folder for the pages it writes. Test
// classes derive from it; Qt Test runs the inherited init() and cleanup() around each case.
class WindowFixture : public QObject {
    Q_OBJECT

protected:
    template <class T> T* Find(const QString& name) const {
        T* child = window_->findChild<T*>(name);
        if (child == nullptr)
            qFatal("no control named %s", qPrintable(name));
        return child;
    }

    void SelectPage(int index);
    void ClickGenerate();
    // Triggers Generate one way and reads the alert that it shows, dismissing it by OK.
    AlertSeen GenerateAndReadAlert(const std::function<void()>& trigger);
    // Destination, image, year 2015 and February, as the worked example has them.
    void FillInWorkedExample();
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
};

// The main() of a window test program: the application object the windows need, then the tests.
template <class Test> int RunWindowTests(int argc, char** argv) {
    ui::Application application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace dayvane::testing
