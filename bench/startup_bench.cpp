// Start-up of the main window against a plain window with the same widgets in the default font:
// time from starting the process to the window's first paint, and the peak memory. Each start
// is a process of its own; the two kinds alternate, and the medians are compared.
//   startup_bench [rounds]       compare (run under the platform to measure, e.g. offscreen)
//   startup_bench main|plain     one start, printing "<paint time ns> <peak memory KiB>"
#include "ui/alert_box.h"
#include "ui/application.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// As many widgets of each kind as the main window has, placed alike, in the default font.
void BuildPlainInventory(QMainWindow& window) {
    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    client->setFixedSize(640, 480);
    auto* tabs = new QTabBar(client);
    for (const char* tab : {"Destination", "Month", "Style", "Message"})
        tabs->addTab(tab);
    const int radioItems[] = {12, 3, 4, 3};
    for (int group = 0; group < 9; ++group) {
        auto* box = new QGroupBox(QString("Group %1").arg(group), client);
        box->setGeometry(16, 40 + group * 4, 540, 300);
        box->setVisible(group < 2);
        if (group < 4)
            for (int item = 0; item < radioItems[group]; ++item)
                new QRadioButton(QString("Item %1").arg(item), box);
    }
    for (int n = 0; n < 10; ++n)
        new QLabel(QString("Label %1 :").arg(n), client);
    for (int n = 0; n < 9; ++n)
        new QLineEdit(client);
    new QPlainTextEdit(client);
    for (int n = 0; n < 8; ++n)
        new QPushButton(QString("Button %1").arg(n), client);
    new QCheckBox("Set it as Wallpaper after finish..", client);
    new QProgressBar(client);
    window.setStatusBar(new QStatusBar);
    for (const char* menu : {"&File", "Ab&out"})
        window.menuBar()->addMenu(menu)->addAction("Entry");
}

// One start: builds the window, shows it and notes when it is first painted.
int StartOnce(bool main, int argc, char** argv) {
    std::unique_ptr<QApplication> application;
    std::unique_ptr<dayvane::ui::TAlert> alert;
    std::unique_ptr<QMainWindow> window;
    if (main) {
        application = std::make_unique<dayvane::ui::Application>(argc, argv);
        alert = std::make_unique<dayvane::ui::TAlert>();
        window = std::make_unique<dayvane::ui::TMainP>(*alert);
    } else {
        application = std::make_unique<QApplication>(argc, argv);
        window = std::make_unique<QMainWindow>();
        BuildPlainInventory(*window);
    }
    long long paintedAt = 0;
    struct FirstPaint : QObject {
        long long* At;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && *At == 0) {
                *At = MonotonicNs();
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
            return false;
        }
    } watch;
    watch.At = &paintedAt;
    window->installEventFilter(&watch);
    window->show();
    application->exec();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %ld\n", paintedAt, usage.ru_maxrss);
    return paintedAt == 0 ? 1 : 0;
}

struct Start {
    double Ms;
    long MemoryKiB;
};

// Starts this program in the given mode and reads what it measured.
Start Measure(const char* self, const char* mode) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(2);
    const long long started = MonotonicNs();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        execl(self, self, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    char text[64] = {};
    const ssize_t size = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    long long paintedAt = 0;
    long memory = 0;
    if (size <= 0 || std::sscanf(text, "%lld %ld", &paintedAt, &memory) != 2 || status != 0) {
        std::fprintf(stderr, "the %s start failed\n", mode);
        std::exit(1);
    }
    return {static_cast<double>(paintedAt - started) / 1e6, memory};
}

template <class T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "main") == 0 || std::strcmp(argv[1], "plain") == 0))
        return StartOnce(std::strcmp(argv[1], "main") == 0, argc, argv);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    std::vector<double> mainMs, plainMs;
    std::vector<long> mainKiB, plainKiB;
    for (int round = 0; round < rounds; ++round) {
        const Start plain = Measure(argv[0], "plain");
        const Start main = Measure(argv[0], "main");
        plainMs.push_back(plain.Ms);
        plainKiB.push_back(plain.MemoryKiB);
        mainMs.push_back(main.Ms);
        mainKiB.push_back(main.MemoryKiB);
    }
    std::printf("start to first paint, median of %d: main window %.1f ms, plain window %.1f ms "
                "(%.2fx)\npeak memory, median: main window %ld KiB, plain window %ld KiB (%.2fx)\n",
                rounds, Median(mainMs), Median(plainMs), Median(mainMs) / Median(plainMs),
                Median(mainKiB), Median(plainKiB),
                static_cast<double>(Median(mainKiB)) / static_cast<double>(Median(plainKiB)));
    return 0;
}
