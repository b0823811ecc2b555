#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace dayvane::ui {

// Runs the companion program that makes a page the desktop background, without blocking the
// window, and passes on what it says.
class WallpaperRunner : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WallpaperRunner)

public:
    // Longer than any run takes when nothing hangs, the desktop portal's question to the user
    // (two minutes) included.
    static constexpr std::chrono::minutes DefaultRunDeadline{4};

    // The program and what the wallpaper box's hint says of it; both empty where the desktop
    // offers no way or the program is not installed.
    struct Setup {
        QString Program;
        QString Hint;
        std::chrono::milliseconds RunDeadline = DefaultRunDeadline;

        bool Available() const { return !Program.isEmpty(); }
        // dayvane-wallpaper beside this program, and the route the running desktop offers.
        static Setup FromEnvironment();
    };

    WallpaperRunner(Setup setup, QObject* parent);
    // Leaves a background that is being set to finish on its own, reporting nothing to the
    // window that goes.
    ~WallpaperRunner() override;

    const Setup& Configuration() const { return setup_; }
    bool Running() const { return process_ && process_->state() != QProcess::NotRunning; }

    // Runs the program with the arguments, `input` on its standard input. A run asked for
    // while another goes on follows it; of several asked for meanwhile, the last.
    void Start(const QStringList& arguments, const QByteArray& input = {});

signals:
    // Each step as the program reports it; the last one says where the image was set.
    void StatusChanged(const QString& status);
    // A run that failed: a short line for the status bar, and the whole message.
    void Failed(const QString& statusLine, const QString& message);
    // A run ended, however it ended.
    void Finished();

private:
    void StartNext();
    void ReadStatus();
    void ReadComplaints();
    void Finish(int exitCode, QProcess::ExitStatus exitStatus);
    void FailToStart(QProcess::ProcessError error);
    void GiveUp();

    Setup setup_;
    // Made on the first run: most sessions never set a background.
    std::unique_ptr<QProcess> process_;
    QTimer deadline_;
    std::optional<QStringList> next_;
    QByteArray nextInput_;
    QByteArray partialLine_;
    bool skippingLongLine_ = false;
    QByteArray complaints_;
};

} // namespace dayvane::ui
