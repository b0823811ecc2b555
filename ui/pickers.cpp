#include "ui/pickers.h"

#include <QFontDatabase>
#include <QRegularExpression>

namespace dayvane::ui {

namespace {

ColorValue ToColorValue(const QColor& color) {
    return static_cast<ColorValue>(color.red()) | static_cast<ColorValue>(color.green()) << 8 |
           static_cast<ColorValue>(color.blue()) << 16;
}

QColor FromColorValue(ColorValue color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                  static_cast<int>(color >> 16 & 0xFF));
}

// The picker's dialog, built on first use as a child of the picker's window under its name.
template <class Dialog>
Dialog& BuildOnce(QPointer<Dialog>& dialog, const QObject& picker,
                  const std::function<void(Dialog&)>& setUp = {}) {
    if (dialog.isNull()) {
        dialog = new Dialog(qobject_cast<QWidget*>(picker.parent()));
        dialog->setObjectName(picker.objectName());
        dialog->setOption(Dialog::DontUseNativeDialog);
        if (setUp)
            setUp(*dialog);
    }
    return *dialog;
}

// Gives a file dialog its filters, showing each text as it stands. Qt takes "*.*" literally,
// where the filter's text promises every file, dotted name or not; so Qt is handed each filter
// with the patterns it should use appended, and shows only the text before them.
void SetFilters(QFileDialog& dialog, const QStringList& filters) {
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList given;
    for (const QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf('(');
        QString patterns = filter.mid(open + 1, filter.size() - open - 2);
        given << filter + " (" + (patterns == "*.*" ? "*" : patterns) + ")";
    }
    dialog.setNameFilters(given);
}

// The face a font dialog shows for a face: itself where it is installed, else the face that
// stands in for it here.
QString ShownFamily(const QString& family) {
    if (QFontDatabase::hasFamily(family))
        return family;
    const QString substitute = QFont::substitute(family);
    return QFontDatabase::hasFamily(substitute) ? substitute : family;
}

} // namespace

QString FamilyWithoutFoundry(const QString& family) {
    static const QRegularExpression foundryTag(R"( \[[^\[\]]+\]$)");
    QString name = family;
    return name.remove(foundryTag);
}

FileDialog::FileDialog(QWidget* owner, const QString& name, SetUp setUp, const QString& fileName)
    : QObject(owner), setUp_(std::move(setUp)), fileName_(fileName) {
    setObjectName(name);
}

bool FileDialog::Execute() {
    QFileDialog& dialog = BuildOnce(dialog_, *this, setUp_);
    // Also clears a name typed into the dialog before it was last cancelled.
    dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    fileName_ = dialog.selectedFiles().value(0);
    return true;
}

FontDialog::FontDialog(QWidget* owner, const QString& name, const QFont& font)
    : QObject(owner), font_(font) {
    setObjectName(name);
}

bool FontDialog::Execute() {
    QFontDialog& dialog = BuildOnce(dialog_, *this);
    // A face that is not installed opens on its stand-in, and stays the face chosen unless the
    // user picks another one.
    QFont shown = font_;
    shown.setFamily(ShownFamily(font_.family()));
    dialog.setCurrentFont(shown);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QFont chosen = dialog.selectedFont();
    // Family names match without regard to case, as the font system matches them.
    if (chosen.family().compare(shown.family(), Qt::CaseInsensitive) == 0)
        chosen.setFamily(font_.family());
    font_ = chosen;
    return true;
}

ColorDialog::ColorDialog(QWidget* owner, const QString& name, ColorValue color)
    : QObject(owner), color_(color) {
    setObjectName(name);
}

bool ColorDialog::Execute() {
    QColorDialog& dialog = BuildOnce(dialog_, *this);
    dialog.setCurrentColor(FromColorValue(color_));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color_ = ToColorValue(dialog.selectedColor());
    return true;
}

FileDialog* NewSaveDestin(QWidget* owner) {
    return new FileDialog(
        owner, "SaveDestin",
        [](QFileDialog& dialog) {
            dialog.setWindowTitle("Save Destination");
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            SetFilters(dialog, {"HyperText (*.html)", "Compiled HTML (*.htt)"});
            dialog.setDefaultSuffix("html");
            // Replacing an existing page asks nothing.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        },
        "calender 12-99.html");
}

FileDialog* NewBkimaged(QWidget* owner) {
    return new FileDialog(owner, "Bkimaged", [](QFileDialog& dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name is taken whether or not such a file exists.
        dialog.setFileMode(QFileDialog::AnyFile);
        SetFilters(dialog, {"Jepg (*.jpg)", "Bitmap (*.bmp)", "All Files (*.*)"});
    });
}

FontDialog* NewFontD(QWidget* owner) {
    QFont font("Comic Sans MS");
    font.setPixelSize(20);
    return new FontDialog(owner, "FontD", font);
}

} // namespace dayvane::ui
