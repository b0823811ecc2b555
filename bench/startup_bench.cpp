// Time from creating the application to its first window shown, and the peak memory, for the
// main window or for a minimal window: `startup_bench main|minimal`. Run each in its own process.
#include "ui/alert_box.h"
#include "ui/application.h"
#include "ui/main_window.h"

#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>

int main(int argc, char** argv) {
    const bool minimal = argc > 1 && std::strcmp(argv[1], "minimal") == 0;
    const auto start = std::chrono::steady_clock::now();

    std::unique_ptr<QApplication> application;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<dayvane::ui::TAlert> alert;
    if (minimal) {
        application = std::make_unique<QApplication>(argc, argv);
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
    } else {
        application = std::make_unique<dayvane::ui::Application>(argc, argv);
        alert = std::make_unique<dayvane::ui::TAlert>();
        window = std::make_unique<dayvane::ui::TMainP>(*alert);
    }
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: %.1f ms to the window shown, peak memory %ld KiB\n",
                minimal ? "minimal window" : "main window", elapsed.count(), usage.ru_maxrss);
    return 0;
}
