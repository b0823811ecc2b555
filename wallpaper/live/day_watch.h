#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace dayvane::wallpaper::live {

// Says when today may have become another day: at midnight by the clock (platform::Now, which a
// test may set), when the clock is set or the time zone changes, and after a resume from
// suspend. Midnight is a wall-clock timer of the kernel's, which a suspend does not hold back:
// nothing ticks meanwhile.
class DayWatch final : public QObject {
    Q_OBJECT

public:
    explicit DayWatch(QObject* parent = nullptr);
    ~DayWatch() override;
    Q_DISABLE_COPY_MOVE(DayWatch)

signals:
    void DayMayHaveChanged(const QString& why);

private slots:
    // logind's signal: `starting` before a suspend, not after it.
    void PrepareForSleep(bool starting);

private:
    void Arm();
    void Expired();
    void ZoneChanged();

    int timer_ = -1;
    QSocketNotifier* expired_ = nullptr;
    QFileSystemWatcher zone_;
};

} // namespace dayvane::wallpaper::live
