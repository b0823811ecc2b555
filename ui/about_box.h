#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

namespace dayvane::ui {

// The About box: title, version, author, copyright and contact lines. Shown modeless and
// centred as soon as it is built; OK hides it.
class TAboutBox : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAboutBox)

public:
    explicit TAboutBox(QWidget* owner);
    ~TAboutBox() override;

private:
    void AboutOKClick();

    std::unique_ptr<Ui::TAboutBox> ui;
};

} // namespace dayvane::ui
