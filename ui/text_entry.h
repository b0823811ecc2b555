#pragma once

#include <QString>
#include <QValidator>
#include <QWidget>

class QLabel;

namespace dayvane::ui {

// The text with its NUL characters dropped. Edit controls as this program's users know them
// cannot hold NUL: text pasted with one would otherwise read differently from how it shows.
QString WithoutNul(QString text);

// Drops NUL characters as they enter an edit field; accepts everything else.
class NulFreeValidator final : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

// Sets a label's caption and sizes the label to it, as this program's labels size themselves
// to their text. A caption wider than `maxWidth` is elided in the middle.
void SetCaption(QLabel& label, const QString& caption, int maxWidth = QWIDGETSIZE_MAX);

} // namespace dayvane::ui
