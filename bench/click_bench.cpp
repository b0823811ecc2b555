// Time from a click on Generate to the alert box painted, in the window as the user has it:
// run it on the platform the program runs on (`make bench` uses X11 under Xvfb).
//   click_bench [runs]
#include "ui/alert_box.h"
#include "ui/application.h"
#include "ui/main_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Notes when the alert is first painted after each show, then dismisses it.
class AlertWatch final : public QObject {
public:
    explicit AlertWatch(dayvane::ui::TAlert& alert) : alert_(alert) {
        alert_.installEventFilter(this);
    }

    void Click(QPushButton& button) {
        painted_ = false;
        clock_.start();
        QTest::mouseClick(&button, Qt::LeftButton);
    }

    double LastMs() const { return lastMs_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            lastMs_ = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, &alert_, [this] { alert_.close(); });
        }
        return false;
    }

private:
    dayvane::ui::TAlert& alert_;
    QElapsedTimer clock_;
    bool painted_ = false;
    double lastMs_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    dayvane::ui::Application application(argc, argv);
    QTemporaryDir folder;
    dayvane::ui::TAlert alert;
    dayvane::ui::TMainP window(alert, [] {
        return dayvane::platform::DateReader{{dayvane::platform::ShortDateOrder::YearMonthDay, '/'},
                                             2026};
    });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.findChild<QLineEdit*>("DestinPath")->setText(QDir(folder.path()).filePath("page.html"));
    window.findChild<QLineEdit*>("YearR")->setText("2015");
    auto* generate = window.findChild<QPushButton*>("Genarate");

    AlertWatch watch(alert);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        watch.Click(*generate);
        times.push_back(watch.LastMs());
        QTest::qWait(20); // let the window repaint before the next click, as between two clicks
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: click to alert painted, %d runs: min %.2f ms, median %.2f ms, max %.2f ms\n",
                qPrintable(QGuiApplication::platformName()), runs, times.front(),
                times[times.size() / 2], times.back());
    return 0;
}
