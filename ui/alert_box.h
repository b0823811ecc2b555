#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TAlert;
}

namespace dayvane::ui {

// The alert box for the program's own short reports: two centred lines, shown modally.
class TAlert : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAlert)

public:
    explicit TAlert(QWidget* parent = nullptr);
    ~TAlert() override;

    // Replaces line 1 and, when given, line 2, then shows the box modally until dismissed.
    void ShowAlert(const std::string& first, const std::optional<std::string>& second);

    QString Line(int index) const;

    // Dismissing the box, by OK or by the title bar, empties both lines.
    void done(int result) override;

private:
    void Button1Click();
    void SetLine(int index, const QString& text);

    std::unique_ptr<Ui::TAlert> ui;
};

} // namespace dayvane::ui
