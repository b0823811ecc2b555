/*
 * Holds what the user enters to maxLength_, measured with messages::MemoLength. Keys, pasted text
 * and input-method commits pass through Fitting, which counts the room left once the selection is
 * replaced. A key that does not fit is dropped, while pasted or composed text is cut to the
 * beginning that does.
 */
#include "ui/memo.h"

#include "messages/message_entry.h"
#include "ui/text_entry.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace dayvane::ui {

namespace {

long long LengthOf(const QString& text) {
    return static_cast<long long>(messages::MemoLength(text.toUtf8().toStdString()));
}

bool IsLineBreakKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

} // namespace

QString Memo::Fitting(const QString& text) const {
    if (maxLength_ <= 0)
        return text;
    // selectedText() gives paragraph separators; the count sees them as line breaks.
    const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    long long room = maxLength_ - (LengthOf(toPlainText()) - LengthOf(selected));
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype next = text.at(end).isHighSurrogate() ? end + 2 : end + 1;
        // With a limit of 10 and 9 characters held, Enter gives 1 - 2 = -1 and is refused, though
        // a letter fits.
        room -= LengthOf(text.mid(end, next - end));
        if (room < 0)
            break;
        // A surrogate pair is kept or dropped whole, never split.
        end = next;
    }
    return text.left(end);
}

void Memo::keyPressEvent(QKeyEvent* event) {
    const QString typed = IsLineBreakKey(*event) ? QString('\n') : event->text();
    // Backspace and arrow keys give no printable text, so they still work in a full memo.
    const bool typesText = !typed.isEmpty() && (typed.at(0).isPrint() || typed == "\n");
    if (typesText && Fitting(typed).size() < typed.size()) {
        event->accept(); // full: the key types nothing
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void Memo::insertFromMimeData(const QMimeData* source) {
    if (source == nullptr || !source->hasText())
        return;
    QString text = WithoutNul(source->text());
    text.replace("\r\n", "\n");
    insertPlainText(Fitting(text));
}

void Memo::inputMethodEvent(QInputMethodEvent* event) {
    // Text composed with an input method (Chinese, say) arrives here, not as key presses.
    const QString fitting = Fitting(WithoutNul(event->commitString()));
    if (fitting == event->commitString())
        return QPlainTextEdit::inputMethodEvent(event);
    // The text still being composed passes on uncut; only the committed part is shortened.
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fitting, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
}

} // namespace dayvane::ui
