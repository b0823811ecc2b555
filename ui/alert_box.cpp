/*
 * Keeps two text blocks in the message box, one for each alert line, and only ever swaps the text
 * inside them. ShowAlert fills the lines and stays in exec() until the box is dismissed; dismissal
 * runs through done(), which empties them for the next alert.
 */
#include "ui/alert_box.h"

#include "ui_alert_box.h"

#include <QTextBlock>
#include <QTextCursor>

namespace dayvane::ui {

namespace {
constexpr int LineCount = 2;
const QPoint DesignedPosition(383, 310);
} // namespace

TAlert::TAlert(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TAlert>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    setModal(true);

    QPalette palette = ui->Amessage->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Text, Qt::red);
    ui->Amessage->setPalette(palette);
    // One line break makes two blocks, so blocks 0 and 1 exist before SetLine first looks for
    // them.
    ui->Amessage->setPlainText(QString(LineCount - 1, '\n'));
    // Every line centred through a cursor of its own, leaving nothing selected in the box.
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCursor all(ui->Amessage->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(centred);

    connect(ui->Button1, &QPushButton::clicked, this, &TAlert::Button1Click);
}

TAlert::~TAlert() = default;

void TAlert::ShowAlert(const std::string& first, const std::optional<std::string>& second) {
    SetLine(0, QString::fromLocal8Bit(first));
    if (second)
        SetLine(1, QString::fromLocal8Bit(*second));
    move(DesignedPosition);
    exec();
}

QString TAlert::Line(int index) const {
    return ui->Amessage->document()->findBlockByNumber(index).text();
}

void TAlert::SetLine(int index, const QString& text) {
    QTextCursor cursor(ui->Amessage->document()->findBlockByNumber(index));
    // The selection ends before the block's separator, so the insertion replaces the text but
    // keeps the block and its centring.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

void TAlert::Button1Click() {
    close();
}

void TAlert::done(int result) {
    // Emptied before the base call ends exec(), so the lines can be read only while the box is
    // still open.
    for (int index = 0; index < LineCount; ++index)
        SetLine(index, {});
    QDialog::done(result);
}

} // namespace dayvane::ui
