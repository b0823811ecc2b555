#include "ui/application.h"

#include "design_faces.h"

#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <csignal>

// Resources linked from a static library are registered by hand.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
}

namespace dayvane::ui {

namespace {

// Faces the windows are designed in, and the free faces that stand in for them here.
void SubstituteDesignFaces() {
    for (const DesignFace& face : DesignFaces)
        QFont::insertSubstitution(QString::fromUtf8(face.Face), QString::fromUtf8(face.StandIn));
}

// Keeps a window centred until its frame is known. The window manager frames a window only after
// it is shown, and tells its frame's size some moments later; until then the frame is taken as
// empty, and once it is known the window is centred again, frame included.
class FrameCentring final : public QObject {
public:
    explicit FrameCentring(QWidget& window) : QObject(&window), window_(window) {
        window_.installEventFilter(this);
        Place();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move && Frame() != placedWith_) {
            Place();
            if (!placedWith_.isNull())
                deleteLater(); // framed and centred: the user may move it from here on
        }
        return false;
    }

private:
    QMargins Frame() const {
        return window_.windowHandle() ? window_.windowHandle()->frameMargins() : QMargins();
    }

    void Place() {
        placedWith_ = Frame();
        const QSize outer = window_.size().grownBy(placedWith_);
        const QRect area = window_.screen()->availableGeometry();
        window_.move(area.x() + (area.width() - outer.width()) / 2,
                     area.y() + (area.height() - outer.height()) / 2);
    }

    QWidget& window_;
    QMargins placedWith_;
};

// The longest run of characters the error box shows without a place to break the line.
constexpr qsizetype MaxUnbrokenRun = 20;

// The text with an invisible break opportunity in every run of more than MaxUnbrokenRun
// characters without one, such as a long mistyped year: Qt breaks lines only between words,
// and the box would cut such a word off.
QString BreakableText(const QString& text) {
    QString breakable;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > MaxUnbrokenRun && !c.isLowSurrogate()) {
            breakable += QChar(0x200B); // zero width space
            run = 1;
        }
        breakable += c;
    }
    return breakable;
}

} // namespace

void CentreOnScreen(QWidget& window) {
    new FrameCentring(window);
}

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
    // A pipe whose reader goes away fails the write with an I/O error, as any failed write
    // does, rather than end the program and every message typed in the run.
    std::signal(SIGPIPE, SIG_IGN);
    // The X class and Wayland's application id: what the desktop matches the window to its menu
    // entry by (StartupWMClass). The title the user sees is the windows' own.
    setApplicationName(DAYVANE_APP_ID);
    setApplicationVersion(DAYVANE_VERSION);
    setDesktopFileName(DAYVANE_APP_ID);
    RegisterResources();
    // Every size a task bar, a switcher or a title bar asks for; pixel art, enlarged as it is.
    const QPixmap art(":/dayvane/dayvane.xpm");
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(art.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    setWindowIcon(icon);
    SubstituteDesignFaces();
    installEventFilter(this);
}

void Application::ShowException(const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, Title,
                    BreakableText(QString::fromLocal8Bit(error.what()) + "."), QMessageBox::Ok,
                    activeWindow());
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
