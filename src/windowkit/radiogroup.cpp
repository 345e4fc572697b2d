// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "windowkit/radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

// The layout starts with only a stretch, and AddItem inserts each button in front of it, so the
// buttons stay packed at the top of the box however tall it grows.
TRadioGroup::TRadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
    , m_layout(new QVBoxLayout(this))
    , m_group(new QButtonGroup(this))
{
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
}

// Each button leaves the group before it is deleted. Clearing both lists sets Count back to zero,
// so the next AddItem again gets group id 0.
void TRadioGroup::Clear()
{
    for (QRadioButton *b : std::as_const(m_buttons)) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    m_ids.clear();
}

// The group id is the button's position, not the caller's id. For example, the third item gets
// group id 2, the object name "teslim2" and layout slot 2, and its own id sits at m_ids[2]. That
// is why ItemIndex can return checkedId directly.
void TRadioGroup::AddItem(const QString &text, int id)
{
    auto *button = new QRadioButton(text, this);
    button->setObjectName(QStringLiteral("teslim%1").arg(m_buttons.size()));
    m_group->addButton(button, int(m_buttons.size()));
    m_layout->insertWidget(int(m_buttons.size()), button);
    m_buttons.append(button);
    m_ids.append(id);
}

QString TRadioGroup::ItemText(int index) const
{
    return index >= 0 && index < Count() ? m_buttons[index]->text() : QString();
}

int TRadioGroup::ItemId(int index) const
{
    return index >= 0 && index < Count() ? m_ids[index] : -1;
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

// An index in range checks that button, and the exclusive group unchecks the previous one.
void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < Count()) {
        m_buttons[index]->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button directly.
    m_group->setExclusive(false);
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setChecked(false);
    // Exclusivity is turned back on so that user clicks still leave at most one item checked.
    m_group->setExclusive(true);
}
