/*
 * Draws a page frame beneath a tab bar that it sizes by hand, passing on the bar's own tab changes
 * but not those made through the setters.
 */
#include "ui/tab_control.h"

#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace dayvane::ui {

TabControl::TabControl(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setDrawBase(false);
    connect(bar_, &QTabBar::currentChanged, this, &TabControl::changed);
}

QStringList TabControl::tabs() const {
    QStringList texts;
    for (int index = 0; index < bar_->count(); ++index)
        texts << bar_->tabText(index);
    return texts;
}

void TabControl::setTabs(const QStringList& tabs) {
    // Removing and adding tabs moves the current index, which would otherwise raise changed.
    const QSignalBlocker quiet(bar_);
    while (bar_->count() > 0)
        bar_->removeTab(0);
    for (const QString& text : tabs)
        bar_->addTab(text);
    bar_->resize(bar_->sizeHint());
}

int TabControl::tabIndex() const {
    return bar_->currentIndex();
}

void TabControl::setTabIndex(int index) {
    const QSignalBlocker quiet(bar_);
    bar_->setCurrentIndex(index);
}

void TabControl::resizeEvent(QResizeEvent* event) {
    bar_->resize(bar_->sizeHint());
    QWidget::resizeEvent(event);
}

void TabControl::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    // Starts the frame 2 pixels above the bar's lower edge: with a bar 30 high its top is at 28,
    // so the two overlap.
    frame.rect = rect().adjusted(0, bar_->height() - 2, 0, 0);
    frame.tabBarSize = bar_->size();
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

} // namespace dayvane::ui
