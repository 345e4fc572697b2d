// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class Ttarihsec;
}
class QDateEdit;
class QLabel;

// The date window ("Tarih Seç") of the representative's reports: one or two
// days, both today when it opens; "Seç" closes it with OK.
class Ttarihsec : public QDialog
{
    Q_OBJECT
public:
    explicit Ttarihsec(QWidget *AOwner = nullptr);
    ~Ttarihsec() override;

    QDateEdit *DateTimePicker1() const;
    QDateEdit *DateTimePicker2() const;
    QLabel *Label2() const;

    /// One date only: the second picker and its label go.
    void TekTarih();
    /// The pickers' days (a picker holds no time of day).
    QDate Tarih1() const;
    QDate Tarih2() const;

private:
    std::unique_ptr<Ui::Ttarihsec> ui;
};
