// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TONAYSIP;
}
class QLabel;

// The order confirmation: the summary in a fixed-pitch label so its colons
// line up, the question, "Evet" (OK) and "Hayır" (Cancel).
class TONAYSIP : public QDialog
{
    Q_OBJECT
public:
    explicit TONAYSIP(QWidget *parent = nullptr);
    ~TONAYSIP() override;

    QLabel *Label2() const;

private:
    std::unique_ptr<Ui::TONAYSIP> ui;
};
