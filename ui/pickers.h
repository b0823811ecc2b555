#pragma once

#include "ui/color_text.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QPointer>

#include <functional>

// The window's standard dialogs. Each keeps its last confirmed choice for as long as the window
// lives, reopens on it and keeps it when the user cancels. Qt's own dialogs are used rather than
// the desktop's, so they look alike everywhere and can be driven by tests. A dialog is built the
// first time it is shown and kept from then on: building Qt's file and font dialogs with the
// window would double the time the window takes to appear.

namespace dayvane::ui {

class FileDialog : public QObject {
    Q_OBJECT

public:
    using SetUp = std::function<void(QFileDialog&)>;

    FileDialog(QWidget* owner, const QString& name, SetUp setUp, const QString& fileName = {});

    // A bare name until a choice is confirmed, then that choice's full path.
    QString FileName() const { return fileName_; }

    // Shows the dialog modally; true when the user confirmed a file.
    bool Execute();

private:
    SetUp setUp_;
    QString fileName_;
    QPointer<QFileDialog> dialog_;
};

// A family as browsers and other programs know it. Qt tells apart a family that two foundries
// make by a tag at the end of its name, "Nimbus Sans [urw]", which is Qt's own.
QString FamilyWithoutFoundry(const QString& family);

class FontDialog : public QObject {
    Q_OBJECT

public:
    // The longest face name the page's font tag is given.
    static constexpr int MaxFaceNameLength = 31;

    FontDialog(QWidget* owner, const QString& name, const QFont& font);

    // The font as the user chose it.
    QFont Font() const { return font_; }
    // The name the page and the label give the font: its family without a foundry's tag.
    QString FaceName() const {
        return FamilyWithoutFoundry(font_.family()).left(MaxFaceNameLength);
    }

    bool Execute();

private:
    QFont font_;
    QPointer<QFontDialog> dialog_;
};

class ColorDialog : public QObject {
    Q_OBJECT

public:
    ColorDialog(QWidget* owner, const QString& name, ColorValue color);

    ColorValue Color() const { return color_; }

    bool Execute();

private:
    ColorValue color_;
    QPointer<QColorDialog> dialog_;
};

// The destination dialog: "Save Destination", HTML pages, "calender 12-99.html" to start.
FileDialog* NewSaveDestin(QWidget* owner);
// The background-image dialog: JPEG, bitmap or any file, existing or not.
FileDialog* NewBkimaged(QWidget* owner);

// The font dialog: Comic Sans MS, 20 pixels high, to start.
FontDialog* NewFontD(QWidget* owner);

} // namespace dayvane::ui
