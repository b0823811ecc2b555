#pragma once

#include "ui/color_text.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontDialog>

// The window's standard dialogs. Each lives as long as the window, reopens on its last
// confirmed choice and keeps that choice when the user cancels. Qt's own dialogs are used rather
// than the desktop's, so they look alike everywhere and can be driven by tests.

namespace dayvane::ui {

class FileDialog : public QFileDialog {
    Q_OBJECT

public:
    FileDialog(QWidget* owner, const QString& name, AcceptMode mode, const QStringList& filters);

    // A bare name until a choice is confirmed, then that choice's full path.
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Shows the dialog modally; true when the user confirmed a file.
    bool Execute();

private:
    QString fileName_;
};

class FontDialog : public QFontDialog {
    Q_OBJECT

public:
    // The longest face name the page's font tag is given.
    static constexpr int MaxFaceNameLength = 31;

    FontDialog(QWidget* owner, const QString& name, const QFont& font);

    QFont Font() const { return font_; }
    QString FaceName() const { return font_.family().left(MaxFaceNameLength); }

    bool Execute();

private:
    QFont font_;
};

class ColorDialog : public QColorDialog {
    Q_OBJECT

public:
    ColorDialog(QWidget* owner, const QString& name, ColorValue color);

    ColorValue Color() const { return color_; }

    bool Execute();

private:
    ColorValue color_;
};

// The destination dialog: "Save Destination", HTML pages, "calender 12-99.html" to start.
FileDialog* NewSaveDestin(QWidget* owner);
// The background-image dialog: JPEG, bitmap or any file, existing or not.
FileDialog* NewBkimaged(QWidget* owner);

} // namespace dayvane::ui
