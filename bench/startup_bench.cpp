// Start-up of the main window against a plain window with the same widgets in the default font,
// and of the Dayvane Background window against the main window: time from starting the process
// to the window's first paint, and the peak memory. Each start is a process of its own, linked
// as its program is (background_start holds the Background window alone); the kinds alternate,
// and the medians are compared.
//   startup_bench [rounds]       compare (run under the platform to measure, e.g. offscreen)
//   startup_bench main|plain     one start, printing "<paint time ns> <peak memory KiB>"
//   background_start background  the same for the Background window
#ifdef DAYVANE_BACKGROUND_START
#include "platform/environment.h"
#include "wallpaper/client/runner.h"
#include "wallpaper/state/places.h"
#include "wallpaper/state/state_file.h"
#include "wallpaper/window/background_window.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#else
#include "ui/alert_box.h"
#include "ui/application.h"
#include "ui/main_window.h"
#endif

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
#include <filesystem>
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

#ifdef DAYVANE_BACKGROUND_START
// One start of the Background window, showing a background set at 1920x1080 in the session the
// comparing run made.
int StartOnce(int argc, char** argv) {
    QApplication application(argc, argv);
    dayvane::wallpaper::window::TBackground window(dayvane::platform::Environment::OfThisProcess(),
                                                   {});
#else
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
    std::unique_ptr<QMainWindow> owned;
    if (main) {
        application = std::make_unique<dayvane::ui::Application>(argc, argv);
        alert = std::make_unique<dayvane::ui::TAlert>();
        owned = std::make_unique<dayvane::ui::TMainP>(*alert);
    } else {
        application = std::make_unique<QApplication>(argc, argv);
        owned = std::make_unique<QMainWindow>();
        BuildPlainInventory(*owned);
    }
    QMainWindow& window = *owned;
#endif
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
    window.installEventFilter(&watch);
    window.show();
    QApplication::exec();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%lld %ld\n", paintedAt, usage.ru_maxrss);
    return paintedAt == 0 ? 1 : 0;
}

#ifndef DAYVANE_BACKGROUND_START
struct Start {
    double Ms;
    long MemoryKiB;
};

// Starts `program` in the given mode and reads what it measured.
Start Measure(const char* program, const char* mode) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(2);
    const long long started = MonotonicNs();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        execl(program, program, mode, static_cast<char*>(nullptr));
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
#endif

} // namespace

#ifdef DAYVANE_BACKGROUND_START

// Writes a background set at 1920x1080, as the Background window finds it after a set: the
// image, its thumbnail and the state, in the XDG folders the environment names.
int PrepareSession(int argc, char** argv) {
    using namespace dayvane::wallpaper;
    const QGuiApplication application(argc, argv);
    const state::Places places =
        state::Places::For(dayvane::platform::Environment::OfThisProcess());
    std::filesystem::create_directories(places.ImageFolder);
    std::filesystem::create_directories(places.StateFile.parent_path());
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QPainter(&image).drawText(image.rect(), Qt::AlignCenter, "May 2027");
    const std::filesystem::path file = places.ImageFolder / "wallpaper-1-0.png";
    if (!image.save(QString::fromStdString(file.string())) ||
        !image.scaled(384, 384, Qt::KeepAspectRatio, Qt::SmoothTransformation)
             .save(QString::fromStdString(state::ThumbnailOf(file).string())))
        return 2;
    state::State state;
    state.Page = "/p.html";
    state.Desktop = "GNOME";
    state.Image = file.string();
    state.Screens = {{{"", 0, 0, 1920, 1080, 1}, file.string()}};
    state.DailyRefresh = state::State::Refresh::On;
    state.FollowsMonth = true;
    state::WriteState(places.StateFile, state);
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "prepare") == 0)
        return PrepareSession(argc, argv);
    return StartOnce(argc, argv);
}

#else

// The Background window's program beside this one, in a session of its own.
std::string PrepareBackgroundSession(const char* self) {
    const std::string program = std::filesystem::path(self).parent_path() / "background_start";
    char folder[] = "/tmp/dayvane-startup-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        std::exit(2);
    for (const auto& [variable, under] : {std::pair{"XDG_DATA_HOME", "/data"},
                                          {"XDG_STATE_HOME", "/state"},
                                          {"XDG_CONFIG_HOME", "/config"},
                                          {"XDG_CACHE_HOME", "/cache"}})
        setenv(variable, (std::string(folder) + under).c_str(), 1);
    if (std::system((program + " prepare").c_str()) != 0) {
        std::fprintf(stderr, "the Background window's session could not be prepared\n");
        std::exit(1);
    }
    return program;
}

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "main") == 0 || std::strcmp(argv[1], "plain") == 0))
        return StartOnce(std::strcmp(argv[1], "main") == 0, argc, argv);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string background = PrepareBackgroundSession(argv[0]);
    std::vector<double> mainMs, plainMs, backgroundMs;
    std::vector<long> mainKiB, plainKiB, backgroundKiB;
    for (int round = 0; round < rounds; ++round) {
        const Start plain = Measure(argv[0], "plain");
        const Start main = Measure(argv[0], "main");
        const Start shown = Measure(background.c_str(), "background");
        plainMs.push_back(plain.Ms);
        plainKiB.push_back(plain.MemoryKiB);
        mainMs.push_back(main.Ms);
        mainKiB.push_back(main.MemoryKiB);
        backgroundMs.push_back(shown.Ms);
        backgroundKiB.push_back(shown.MemoryKiB);
    }
    const auto ratio = [](auto a, auto b) {
        return static_cast<double>(a) / static_cast<double>(b);
    };
    std::printf("start to first paint, median of %d: main window %.1f ms, plain window %.1f ms "
                "(%.2fx), Background window %.1f ms (%.2fx the main window's)\n"
                "peak memory, median: main window %ld KiB, plain window %ld KiB (%.2fx), "
                "Background window %ld KiB (%.2fx the main window's)\n",
                rounds, Median(mainMs), Median(plainMs), ratio(Median(mainMs), Median(plainMs)),
                Median(backgroundMs), ratio(Median(backgroundMs), Median(mainMs)), Median(mainKiB),
                Median(plainKiB), ratio(Median(mainKiB), Median(plainKiB)), Median(backgroundKiB),
                ratio(Median(backgroundKiB), Median(mainKiB)));
    return 0;
}

#endif
