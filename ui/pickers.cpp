#include "ui/pickers.h"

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

} // namespace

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
    dialog.setCurrentFont(font_);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font_ = dialog.selectedFont();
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
            dialog.setNameFilters({"HyperText (*.html)", "Compiled HTML (*.htt)"});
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
        dialog.setNameFilters({"Jepg (*.jpg)", "Bitmap (*.bmp)", "All Files (*.*)"});
    });
}

FontDialog* NewFontD(QWidget* owner) {
    QFont font("Comic Sans MS");
    font.setPixelSize(20);
    return new FontDialog(owner, "FontD", font);
}

} // namespace dayvane::ui
