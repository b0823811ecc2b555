#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

namespace dayvane::ui {

// The application object: the title, the current hint of the control under the pointer, and
// the standard error box for errors that end a handler.
class Application : public QApplication {
    Q_OBJECT

public:
    static constexpr const char* Title = "Tamrik Dayvane Genarator";

    Application(int& argc, char** argv);

    static Application* Instance() { return static_cast<Application*>(QApplication::instance()); }

    QString Hint() const { return hint_; }

    // Shows the error box: the title as caption, the message and a full stop, a stop icon.
    void ShowException(const std::exception& error);

signals:
    // Raised whenever the current hint changes.
    void HintChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetHint(const QString& hint);

    QString hint_;
};

// Centres a shown window's frame, title bar included, on its screen.
void CentreOnScreen(QWidget& window);

// The hint that counts for a widget: its own or its nearest ancestor's, the part after a "|".
QString HintOf(const QWidget* widget);

// Runs a handler so that an error it raises ends it in the error box, never in the event loop;
// what the handler changed before the error stays changed.
template <class Handler> void RunGuarded(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        Application::Instance()->ShowException(error);
    }
}

// A slot that runs form->*handler() guarded, for connect().
template <class Form> auto Guarded(Form* form, void (Form::*handler)()) {
    return [form, handler] { RunGuarded([&] { (form->*handler)(); }); };
}

} // namespace dayvane::ui
