#pragma once

#include <QStringList>
#include <QWidget>

class QTabBar;

namespace dayvane::ui {

// A tab strip over a framed page area. Selecting a tab only raises `changed`: the owner decides
// what each tab shows.
class TabControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList tabs READ tabs WRITE setTabs)
    Q_PROPERTY(int tabIndex READ tabIndex WRITE setTabIndex)

public:
    explicit TabControl(QWidget* parent = nullptr);

    QStringList tabs() const;
    void setTabs(const QStringList& tabs);
    int tabIndex() const;
    void setTabIndex(int index);
    QTabBar* tabBar() const { return bar_; }

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabBar* bar_;
};

} // namespace dayvane::ui
