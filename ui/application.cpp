#include "ui/application.h"

#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

// Resources linked from a static library are registered by hand.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
}

namespace dayvane::ui {

namespace {

// Faces the windows are designed in, and the free faces that stand in for them here.
void SubstituteDesignFaces() {
    QFont::insertSubstitution("Comic Sans MS", "Comic Neue");
    QFont::insertSubstitution(QString::fromUtf8("新細明體"), "AR PL UMing TW");
    QFont::insertSubstitution("MS Sans Serif", "DejaVu Sans");
    QFont::insertSubstitution("Times New Roman", "DejaVu Serif");
}

} // namespace

QString HintOf(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QString hint = widget->statusTip();
        if (!hint.isEmpty())
            return hint.contains('|') ? hint.section('|', 1) : hint;
        if (widget->isWindow())
            break;
    }
    return {};
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(Title);
    setApplicationVersion("1.05");
    // Lets the desktop match the window to its menu entry and icon.
    setDesktopFileName("com.tamrik.Dayvane");
    RegisterResources();
    setWindowIcon(QIcon(":/dayvane/dayvane.xpm"));
    SubstituteDesignFaces();
    installEventFilter(this);
}

void Application::ShowException(const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, Title, QString::fromLocal8Bit(error.what()) + ".",
                    QMessageBox::Ok, activeWindow());
    box.exec();
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        SetHint(HintOf(widget));
        break;
    case QEvent::Leave:
        // Leaving for a sibling enters it next; leaving for the parent keeps the parent's hint.
        SetHint(widget->isWindow() ? QString() : HintOf(widget->parentWidget()));
        break;
    case QEvent::Show:
        if (qobject_cast<QMenu*>(widget) != nullptr)
            SetHint({});
        break;
    case QEvent::StatusTip:
        // Qt's own status tips would write the status bar behind the hint's back.
        return true;
    default:
        break;
    }
    return false;
}

void Application::SetHint(const QString& hint) {
    if (hint == hint_)
        return;
    hint_ = hint;
    emit HintChanged();
}

} // namespace dayvane::ui
