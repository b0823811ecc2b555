/*
 * Completes the designed form with the version, fixes the window's size, ties OK to close() and
 * shows the box centred, all in the constructor, so creating it is enough to display it.
 */
#include "ui/about_box.h"

#include "ui/application.h"
#include "ui_about_box.h"

#include <QLabel>

namespace dayvane::ui {

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TAboutBox>()) {
    ui->setupUi(this);
    // Has to follow setupUi, which loads the text whose place marker arg() fills.
    ui->Label5->setText(ui->Label5->text().arg(DAYVANE_VERSION));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    for (QLabel* label : findChildren<QLabel*>())
        label->adjustSize();
    connect(ui->AboutOK, &QPushButton::clicked, this, &TAboutBox::AboutOKClick);

    CentreOnScreen(*this);
    show();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::AboutOKClick() {
    close();
}

} // namespace dayvane::ui
