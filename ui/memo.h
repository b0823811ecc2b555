#pragma once

#include <QPlainTextEdit>

namespace dayvane::ui {

// A memo whose typing, Enter, pasting and composed input stop at maxLength characters, counted as
// the message count counts them: every line break is two. Text set by the program is not limited.
class Memo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)

public:
    using QPlainTextEdit::QPlainTextEdit;

    int maxLength() const { return maxLength_; }
    void setMaxLength(int maxLength) { maxLength_ = maxLength; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // The longest beginning of `text` that fits in place of the current selection.
    QString Fitting(const QString& text) const;

    int maxLength_ = 0; // 0: no limit
};

} // namespace dayvane::ui
