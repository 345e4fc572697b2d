// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "salesrep/tarihsecu.h"
#include "ui_tarihsecu.h"

// Both pickers start on the current day, and Button1 only accepts; closing from the title bar
// rejects, as for any QDialog.
Ttarihsec::Ttarihsec(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::Ttarihsec>())
{
    ui->setupUi(this);
    setFixedSize(366, 160);
    const QDate today = QDate::currentDate();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

Ttarihsec::~Ttarihsec() = default;

QDateEdit *Ttarihsec::DateTimePicker1() const { return ui->DateTimePicker1; }
QDateEdit *Ttarihsec::DateTimePicker2() const { return ui->DateTimePicker2; }
QLabel *Ttarihsec::Label2() const { return ui->Label2; }

// This only hides the second picker and its label. Tarih2 still returns that picker's date, which
// is today unless the user changed it first.
void Ttarihsec::TekTarih()
{
    ui->Label2->hide();
    ui->DateTimePicker2->hide();
}

QDate Ttarihsec::Tarih1() const { return ui->DateTimePicker1->date(); }
QDate Ttarihsec::Tarih2() const { return ui->DateTimePicker2->date(); }
