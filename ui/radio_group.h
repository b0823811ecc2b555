#pragma once

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QGridLayout;

namespace dayvane::ui {

// A group box of radio buttons that always holds one selection, its items arranged column by
// column in `columns` columns.
class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    QStringList items() const { return items_; }
    void setItems(const QStringList& items);
    int columns() const { return columns_; }
    void setColumns(int columns);
    int itemIndex() const { return index_; }
    void setItemIndex(int index);

    // The buttons in item order. Tab stops only at the selected one; the arrow keys move
    // between them.
    QList<QAbstractButton*> Buttons() const;

private:
    void Arrange();
    void LetTabStopAtTheSelection();

    QStringList items_;
    int columns_ = 1;
    int index_ = 0;
    QButtonGroup* buttons_;
    QGridLayout* grid_;
};

} // namespace dayvane::ui
