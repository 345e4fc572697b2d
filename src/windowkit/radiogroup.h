// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QGroupBox>
#include <QList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// A captioned group of radio buttons, one per item, each item carrying an
// integer id (the delivery choice of the basket page).
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TRadioGroup(const QString &title, QWidget *parent = nullptr);

    void Clear();
    void AddItem(const QString &text, int id);
    int Count() const { return int(m_buttons.size()); }
    QString ItemText(int index) const;
    int ItemId(int index) const;
    /// The checked item, -1 when none.
    int ItemIndex() const;
    /// Checks the item; an index out of range unchecks all.
    void SetItemIndex(int index);

private:
    QVBoxLayout *m_layout;
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    QList<int> m_ids;
};
