// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/ONAYSIPU.h"

#include "ui_ONAYSIPU.h"

#include <QFont>

TONAYSIP::TONAYSIP(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TONAYSIP>())
{
    ui->setupUi(this);
    setFixedSize(527, 334);

    QFont summary(QStringLiteral("Courier New"));
    summary.setStyleHint(QFont::TypeWriter);
    summary.setFixedPitch(true);
    summary.setPixelSize(16);
    summary.setBold(true);
    ui->Label2->setFont(summary);

    QFont question = font();
    question.setPixelSize(20);
    question.setBold(true);
    ui->Label1->setFont(question);

    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TONAYSIP::~TONAYSIP() = default;

QLabel *TONAYSIP::Label2() const
{
    return ui->Label2;
}
