// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "orders/bakiyedegistiru.h"

#include "ui_bakiyedegistiru.h"

#include "core/utils.h"

#include <QKeyEvent>

Tbakiyedegistir::Tbakiyedegistir(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::Tbakiyedegistir>())
{
    ui->setupUi(this);
    setFixedSize(size());
    // The filter lets adetKeyDown see every key pressed in the spin box before the box itself
    // does.
    ui->adet->installEventFilter(this);
    ui->adet->setFocus();
    connect(ui->Button1, &QPushButton::clicked, this, &Tbakiyedegistir::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tbakiyedegistir::Button2Click);
}

Tbakiyedegistir::~Tbakiyedegistir() = default;

QLabel *Tbakiyedegistir::barkod() const { return ui->barkod; }
QLabel *Tbakiyedegistir::adi() const { return ui->adi; }
QLabel *Tbakiyedegistir::finishkod() const { return ui->finishkod; }
QLabel *Tbakiyedegistir::marka() const { return ui->marka; }
QLabel *Tbakiyedegistir::model() const { return ui->model; }
QLabel *Tbakiyedegistir::alinansiparis() const { return ui->alinansiparis; }
QLabel *Tbakiyedegistir::teslimedilen() const { return ui->teslimedilen; }
QLabel *Tbakiyedegistir::elimizde() const { return ui->elimizde; }
QLabel *Tbakiyedegistir::eskibakiye() const { return ui->eskibakiye; }
QSpinBox *Tbakiyedegistir::adet() const { return ui->adet; }

// The number is kept for Button1Click's limit check; the label only shows its GeneralNumber text.
void Tbakiyedegistir::setEskiBakiye(double value)
{
    m_eskiBakiye = value;
    ui->eskibakiye->setText(GeneralNumber(value));
}

int Tbakiyedegistir::YeniBakiye() const
{
    bool ok = false;
    // cleanText drops the box's prefix and suffix. Text that is not a whole number gives 0, which
    // Button1Click treats as no balance entered.
    const int value = ui->adet->cleanText().toInt(&ok);
    return ok ? value : 0;
}

bool Tbakiyedegistir::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->adet && event->type() == QEvent::KeyPress)
        return adetKeyDown(static_cast<QKeyEvent *>(event)->key());
    return QDialog::eventFilter(watched, event);
}

// Enter in the new balance is taken here: it confirms when the box holds a
// balance above 0 and otherwise does nothing.
bool Tbakiyedegistir::adetKeyDown(int key)
{
    // Any other key returns false and reaches the spin box as usual.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (YeniBakiye() > 0)
        Button1Click();
    // Enter is swallowed even when it confirms nothing, so with 0 in the box the key goes no
    // further than here.
    return true;
}

void Tbakiyedegistir::Button1Click()
{
    // Checks run in order: nothing or 0 first, then the limit. With an old balance of 5, typing 7
    // warns and reselects the box, while 5 itself is accepted, since only a larger value is
    // refused.
    const int yeni = YeniBakiye();
    if (yeni <= 0) {
        MessageDialog(QStringLiteral("Lütfen yeni bakiyeyi giriniz !"), ui::Warning, ui::OkOnly, ui::Ok);
        return;
    }
    // A balance can be lowered here, never raised: more is a new order.
    if (yeni > m_eskiBakiye) {
        MessageDialog(QStringLiteral("Yeni bakiye eski bakiyeden (%1) büyük olamaz !").arg(GeneralNumber(m_eskiBakiye)),
                      ui::Warning, ui::OkOnly, ui::Ok);
        ui->adet->selectAll();
        ui->adet->setFocus();
        return;
    }
    accept();
}

void Tbakiyedegistir::Button2Click()
{
    reject();
}
