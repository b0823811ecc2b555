/*
 * Keeps radio buttons in a button group under ids equal to their item indexes, so that one number
 * names the item, its button and the selection.
 */
#include "ui/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace dayvane::ui {

RadioGroup::RadioGroup(QWidget* parent)
    : QGroupBox(parent), buttons_(new QButtonGroup(this)), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(8, 2, 8, 4);
    grid_->setSpacing(0);
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Changing the choice toggles two buttons; the one being cleared must not set the index.
        if (checked)
            index_ = id;
        LetTabStopAtTheSelection();
    });
}

void RadioGroup::setItems(const QStringList& items) {
    for (QAbstractButton* button : buttons_->buttons())
        delete button;
    items_ = items;
    for (int index = 0; index < items_.size(); ++index) {
        auto* button = new QRadioButton(items_[index], this);
        buttons_->addButton(button, index);
    }
    Arrange();
    // Items may arrive after the index (window definitions set texts last).
    setItemIndex(index_);
    // If no button has the stored index, nothing was toggled above, and the new buttons still need
    // their focus policy.
    LetTabStopAtTheSelection();
}

void RadioGroup::setColumns(int columns) {
    // At least 1, since Arrange divides by it.
    columns_ = qMax(1, columns);
    Arrange();
}

void RadioGroup::setItemIndex(int index) {
    index_ = index;
    if (QAbstractButton* button = buttons_->button(index))
        button->setChecked(true);
}

QList<QAbstractButton*> RadioGroup::Buttons() const {
    QList<QAbstractButton*> buttons;
    for (int index = 0; index < items_.size(); ++index)
        buttons << buttons_->button(index);
    return buttons;
}

void RadioGroup::LetTabStopAtTheSelection() {
    for (QAbstractButton* button : buttons_->buttons())
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void RadioGroup::Arrange() {
    const int count = static_cast<int>(items_.size());
    // Rounds up: 5 items in 2 columns make (5 + 2 - 1) / 2 = 3 rows, so item 3 goes to row 0,
    // column 1. Without items the rows are 0, but the loop that divides by them does not run.
    const int rows = (count + columns_ - 1) / columns_;
    for (int index = 0; index < count; ++index)
        grid_->addWidget(buttons_->button(index), index % rows, index / rows);
}

} // namespace dayvane::ui
