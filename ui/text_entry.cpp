/*
 * Filters NUL characters out of text as it is edited and fits label captions to a width.
 */
#include "ui/text_entry.h"

#include <QLabel>

namespace dayvane::ui {

QString WithoutNul(QString text) {
    return text.remove(QChar(u'\0'));
}

QValidator::State NulFreeValidator::validate(QString& input, int& position) const {
    // Only NULs left of the cursor shift it, so they are counted before the removal: in "a\0b"
    // with the cursor at 3, one goes and the cursor moves to 2, still after the b.
    const qsizetype before = input.left(position).count(QChar(u'\0'));
    if (before > 0 || input.contains(QChar(u'\0'))) {
        input = WithoutNul(input);
        position -= static_cast<int>(before);
    }
    return Acceptable;
}

void SetCaption(QLabel& label, const QString& caption, int maxWidth) {
    const QFontMetrics metrics = label.fontMetrics();
    const int room = maxWidth - (label.width() - label.contentsRect().width());
    label.setText(metrics.horizontalAdvance(caption) > room
                      ? metrics.elidedText(caption, Qt::ElideMiddle, room)
                      : caption);
    label.resize(qMin(maxWidth, label.sizeHint().width()), label.height());
}

} // namespace dayvane::ui
