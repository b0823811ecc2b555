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

} // namespace

FileDialog::FileDialog(QWidget* owner, const QString& name, AcceptMode mode,
                       const QStringList& filters)
    : QFileDialog(owner) {
    setObjectName(name);
    setOption(DontUseNativeDialog);
    setAcceptMode(mode);
    setFileMode(AnyFile);
    setNameFilters(filters);
}

bool FileDialog::Execute() {
    // Also clears a name typed into a dialog that was then cancelled.
    selectFile(fileName_);
    if (exec() != Accepted)
        return false;
    fileName_ = selectedFiles().value(0);
    return true;
}

FontDialog::FontDialog(QWidget* owner, const QString& name, const QFont& font)
    : QFontDialog(owner), font_(font) {
    setObjectName(name);
    setOption(DontUseNativeDialog);
}

bool FontDialog::Execute() {
    setCurrentFont(font_);
    if (exec() != Accepted)
        return false;
    font_ = selectedFont();
    return true;
}

ColorDialog::ColorDialog(QWidget* owner, const QString& name, ColorValue color)
    : QColorDialog(owner), color_(color) {
    setObjectName(name);
    setOption(DontUseNativeDialog);
}

bool ColorDialog::Execute() {
    setCurrentColor(FromColorValue(color_));
    if (exec() != Accepted)
        return false;
    color_ = ToColorValue(selectedColor());
    return true;
}

FileDialog* NewSaveDestin(QWidget* owner) {
    auto* dialog = new FileDialog(owner, "SaveDestin", QFileDialog::AcceptSave,
                                  {"HyperText (*.html)", "Compiled HTML (*.htt)"});
    dialog->setWindowTitle("Save Destination");
    dialog->setDefaultSuffix("html");
    // Replacing an existing page asks nothing.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->SetFileName("calender 12-99.html");
    return dialog;
}

FileDialog* NewBkimaged(QWidget* owner) {
    return new FileDialog(owner, "Bkimaged", QFileDialog::AcceptOpen,
                          {"Jepg (*.jpg)", "Bitmap (*.bmp)", "All Files (*.*)"});
}

} // namespace dayvane::ui
