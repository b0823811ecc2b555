// The live page while it waits, and the renders it draws for runs. Under an X server of the
// bench's own (Xvfb) with openbox, a page of this month over a full-HD photo is set on the root and
// shown live, on one screen of 1920x1080 and on two side by side:
// - the memory of the live page's process tree (PSS, shares of pages shared with others counted;
//   and RSS) once it is quiet, while the pointer has just rested on a day, and quiet again;
// - its CPU time over an idle stretch;
// - then, one screen, the time from starting `dayvane-wallpaper PAGE --output FILE` to its PNG
//   written, drawn through the live page's engine (the same drawing asked again, and one asked
//   anew), with no live page (the engine of the run's own), and CutyCapt's (QtWebKit) for the same
//   page, taking turns run after run.
//   live_bench [idle seconds] [runs]
#include "bench/companion_runs.h"
#include "testing/xvfb_server.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The process and its descendants.
std::vector<int> Tree(int pid) {
    std::vector<int> tree = {pid};
    for (std::size_t n = 0; n < tree.size(); ++n) {
        const fs::path tasks = "/proc/" + std::to_string(tree[n]) + "/task";
        std::error_code ignored;
        for (const auto& task : fs::directory_iterator(tasks, ignored)) {
            std::ifstream children(task.path() / "children");
            for (int child = 0; children >> child;)
                tree.push_back(child);
        }
    }
    return tree;
}

// A figure of /proc/PID/smaps_rollup, summed over the tree, in MB.
double Rollup(int pid, const std::string& field) {
    double kb = 0;
    for (const int process : Tree(pid)) {
        std::ifstream rollup("/proc/" + std::to_string(process) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);) {
            if (line.starts_with(field + ":"))
                kb += std::stod(line.substr(field.size() + 1));
        }
    }
    return kb / 1024;
}

// The CPU time the tree has used, in seconds.
double CpuSeconds(int pid) {
    double ticks = 0;
    for (const int process : Tree(pid)) {
        std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream after(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int n = 1; n <= 13 && after >> field; ++n) {
            if (n == 12 || n == 13)
                ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string LoadAverage() {
    std::ifstream load("/proc/loadavg");
    std::string one;
    load >> one;
    return one;
}

// A photo of small blocks of any colour, as a user's picture might be.
void WritePhoto(const QString& file) {
    QImage photo(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(20270315);
    QPainter painter(&photo);
    for (int y = 0; y < photo.height(); y += 8)
        for (int x = 0; x < photo.width(); x += 8)
            painter.fillRect(x, y, 8, 8, QColor::fromRgb(random.bounded(0x1000000u)));
    painter.end();
    photo.save(file, "JPG", 85);
}

class Bench {
public:
    Bench(const QString& screen, const std::vector<QString>& monitors)
        : server_(screen), folder_(QDir::tempPath() + "/dayvane-live-bench-XXXXXX") {
        session_ = folder_.path().toStdString();
        dayvane::bench::MakeSession(session_);
        environment_ = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, sub] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                        {"XDG_DATA_HOME", "data"},
                                        {"XDG_STATE_HOME", "state"},
                                        {"XDG_CACHE_HOME", "cache"},
                                        {"XDG_RUNTIME_DIR", "runtime"},
                                        {"HOME", "config"}})
            environment_.insert(name, QString::fromStdString((session_ / sub).string()));
        environment_.insert("DISPLAY", QString::fromStdString(server_.Display()));
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                                 "SWAYSOCK", "QT_LOGGING_RULES"})
            environment_.remove(name);
        Start(manager_, "openbox", {"--sm-disable"});
        QThread::sleep(2);
        for (const QString& monitor : monitors) {
            QProcess xrandr;
            Start(xrandr, "xrandr", monitor.split(' '));
            xrandr.waitForFinished();
        }
        const QString photo = QString::fromStdString((session_ / "photo.jpg").string());
        WritePhoto(photo);
        page_ = dayvane::bench::WritePageOfThisMonth(session_, 15);
        // The photo behind the page, as a user's would be.
        std::ifstream in(page_);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string body = "<BODY BACKGROUND=\"";
        text.insert(text.find(body) + body.size(), photo.toStdString());
        std::ofstream(page_) << text;
    }

    // The page live from now on: after the set, which would start it itself.
    void ChooseLive() {
        std::ofstream(session_ / "config" / "dayvane" / "background.conf")
            << "[General]\nLive=true\n";
    }

    ~Bench() {
        for (QProcess* process : {&live_, &manager_}) {
            process->kill();
            process->waitForFinished();
        }
    }

    void Start(QProcess& process, const QString& program, const QStringList& arguments) {
        process.setProcessEnvironment(environment_);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        process.waitForStarted();
    }

    bool Run(const QStringList& arguments, const QProcessEnvironment& environment) {
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setStandardOutputFile(QProcess::nullDevice());
        run.setStandardErrorFile(QProcess::nullDevice());
        run.start(DAYVANE_WALLPAPER_PROGRAM, arguments);
        return run.waitForFinished(60000) && run.exitCode() == 0;
    }

    bool Run(const QStringList& arguments) { return Run(arguments, environment_); }

    void Pointer(int x, int y) {
        QProcess xdotool;
        Start(xdotool, "xdotool", {"mousemove", QString::number(x), QString::number(y)});
        xdotool.waitForFinished();
    }

    int StartLive() {
        ChooseLive();
        Start(live_, DAYVANE_WALLPAPER_PROGRAM, {"--live", "run"});
        return static_cast<int>(live_.processId());
    }

    QString Page() const { return QString::fromStdString(page_); }
    fs::path Session() const { return session_; }
    QProcessEnvironment Environment() const { return environment_; }
    bool Ready() const { return !server_.Display().empty(); }

private:
    dayvane::test::XvfbServer server_;
    QTemporaryDir folder_;
    fs::path session_;
    std::string page_;
    QProcessEnvironment environment_;
    QProcess manager_;
    QProcess live_;
};

// Waits for the page's quiet moment, when what it touched is handed back (20 s after the last
// thing it did), and a little more.
constexpr int QuietSeconds = 25;

void Memory(const char* screens, const QString& screen, const std::vector<QString>& monitors,
            int idleSeconds) {
    Bench bench(screen, monitors);
    if (!bench.Ready() || !bench.Run({bench.Page()})) {
        std::printf("%s: the page could not be set\n", screens);
        return;
    }
    const std::string load = LoadAverage();
    const int live = bench.StartLive();
    QThread::sleep(QuietSeconds);
    const double quietPss = Rollup(live, "Pss");
    const double quietRss = Rollup(live, "Rss");
    const double before = CpuSeconds(live);
    QThread::sleep(static_cast<unsigned long>(idleSeconds));
    const double idle = (CpuSeconds(live) - before) * 60 / idleSeconds;
    bench.Pointer(300, 250);
    bench.Pointer(305, 255);
    QThread::sleep(2);
    const double hoverPss = Rollup(live, "Pss");
    QThread::sleep(QuietSeconds);
    std::printf("%s: processes %zu; quiet %.0f MB PSS (%.0f MB RSS); the pointer on a day "
                "%.0f MB PSS, quiet again %.0f MB PSS; idle CPU %.3f s a minute (over %d s); "
                "load average %s before, %s after\n",
                screens, Tree(live).size(), quietPss, quietRss, hoverPss, Rollup(live, "Pss"), idle,
                idleSeconds, load.c_str(), LoadAverage().c_str());
}

double Seconds(const std::function<bool()>& run) {
    const auto started = std::chrono::steady_clock::now();
    if (!run())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void Renders(int runs) {
    Bench bench("1920x1080x24", {});
    if (!bench.Ready() || !bench.Run({bench.Page()})) {
        std::printf("renders: the page could not be set\n");
        return;
    }
    bench.StartLive();
    QThread::sleep(8);
    const QString image = QString::fromStdString((bench.Session() / "out.png").string());
    // A run that finds no live page: another runtime folder.
    QProcessEnvironment alone = bench.Environment();
    const fs::path elsewhere = bench.Session() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
    alone.insert("XDG_RUNTIME_DIR", QString::fromStdString(elsewhere.string()));
    const bool cutycapt = !QStandardPaths::findExecutable("cutycapt").isEmpty();
    std::vector<double> same, anew, cold, cuty;
    const std::string load = LoadAverage();
    for (int n = 0; n < runs; ++n) {
        same.push_back(Seconds([&] { return bench.Run({"--output", image, bench.Page()}); }));
        // Another day's drawing each time: the live engine draws it.
        const QString day = QString("2027-03-%1").arg(1 + n % 28, 2, 10, QChar('0'));
        anew.push_back(Seconds([&] {
            return bench.Run({"--output", image, "--today", day, bench.Page()});
        }));
        cold.push_back(Seconds([&] {
            return bench.Run({"--output", image, bench.Page()}, alone);
        }));
        if (cutycapt)
            cuty.push_back(Seconds([&] {
                QProcess capture;
                capture.setProcessEnvironment(bench.Environment());
                capture.start("cutycapt", {"--url=file://" + bench.Page(), "--out=" + image,
                                           "--min-width=1920", "--min-height=1080"});
                return capture.waitForFinished(60000) && capture.exitCode() == 0;
            }));
    }
    const auto say = [&](const char* what, const std::vector<double>& times) {
        if (times.empty())
            return;
        const auto spread = dayvane::bench::SpreadOf(times);
        std::printf("  %-52s %4.0f ms (%.0f-%.0f)", what, spread.Median * 1000, spread.Least * 1000,
                    spread.Most * 1000);
        if (!cuty.empty())
            std::printf(", %.2fx CutyCapt's", spread.Median / dayvane::bench::Median(cuty));
        std::printf("\n");
    };
    std::printf("renders at 1920x1080, %d runs each, medians (least-most), load average %s "
                "before, %s after:\n",
                runs, load.c_str(), LoadAverage().c_str());
    say("through the live page's engine, the same drawing", same);
    say("through the live page's engine, another day's", anew);
    say("with no live page, the engine of the run's own", cold);
    say("CutyCapt (QtWebKit)", cuty);
}

} // namespace

int main(int argc, char** argv) {
    const int idle = argc > 1 ? std::atoi(argv[1]) : 60;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    Memory("one screen of 1920x1080", "1920x1080x24", {}, idle);
    Memory("two screens of 1920x1080", "3840x1080x24",
           {"--setmonitor left 1920/508x1080/286+0+0 screen",
            "--setmonitor right 1920/508x1080/286+1920+0 none"},
           idle);
    Renders(runs);
    return 0;
}
