// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "signin/kullanicikayitu.h"
#include "ui_kullanicikayitu.h"

#include "core/beklesinu.h"
#include "core/utils.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"

Tkullanicikayit::Tkullanicikayit(QWidget *AOwner)
    : QDialog(AOwner)
    , ui(std::make_unique<Ui::kullanicikayit>())
{
    ui->setupUi(this);
    resize(705, 514);
    connect(ui->Button1, &QPushButton::clicked, this, &Tkullanicikayit::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tkullanicikayit::Button2Click);
}

Tkullanicikayit::~Tkullanicikayit() = default;

Tkullanicikayit *Tkullanicikayit::Ac(QWidget *AOwner, const rpc::Connection &bag, const TSonucBilgisi &bilgi)
{
    // The window is made with new and returned unshown, already filled, so the caller only shows
    // it and frees it.
    auto *window = new Tkullanicikayit(AOwner);
    // The window works on its own clone and its own copy of the record, so it never changes the
    // caller's connection or record.
    window->con = bag.clone();
    window->Bilgim = std::make_unique<TSonucBilgisi>();
    window->Bilgim->Kopyala(bilgi);
    window->idsi = WorkstationId();
    window->ui->lblid->setText(QStringLiteral("Bilgisayar ID: ") + window->idsi);
    window->ui->kullaniciadi->setText(window->Bilgim->ADI());
    window->ui->firmaadi->setText(window->Bilgim->CariAdi());
    // LoadCard runs before the window is shown, so any error it reports appears before the form
    // does.
    window->LoadCard();
    window->setWindowTitle(QStringLiteral("Şifre Değiştirme İsteği"));
    return window;
}

void Tkullanicikayit::LoadCard()
{
    // Each server call here closes, opens, calls and closes again, so every request starts on a
    // freshly opened connection.
    con->close();
    // If the connection cannot be opened, the card boxes keep whatever they held.
    if (!OpenWithRetry(*con, 1))
        return;
    try {
        TServerMethods1Client proxy(con.get());
        // A null card leaves the boxes untouched. The company and user name boxes were already
        // filled from the record by Ac.
        if (const TMobilCariBilgisi *card = proxy.MobilCariBilgisiGetir(0, idsi)) {
            ui->adres1->setText(card->ADRES1());
            ui->adres2->setText(card->ADRES2());
            ui->ilce->setText(card->ILCE());
            ui->sehir->setText(card->SEHIR());
            ui->telefon->setText(card->TEL1());
            ui->fax->setText(card->FAX1());
            ui->vd->setText(card->VERGIDAIRESI());
            ui->vn->setText(card->VERGINO());
        }
    } catch (...) {
        const QString text = CurrentErrorText();
        con->close();
        ui::reportError(text);
        return;
    }
    con->close();
}

bool Tkullanicikayit::CheckRequired()
{
    // Boxes are checked in table order and the first blank one wins. For example, with both
    // address and phone blank, only the address message shows and the address box gets focus.
    const struct
    {
        QLineEdit *box;
        const char16_t *message;
    } required[] = {
        {ui->firmaadi, u"Firma Adı boş olamaz !"},
        {ui->adres1, u"Adres boş olamaz !"},
        {ui->ilce, u"İlçe Adı boş olamaz !"},
        {ui->sehir, u"Şehir Adı boş olamaz !"},
        {ui->telefon, u"Telefon  boş olamaz !"},
        {ui->yetkili, u"Yetkili  boş olamaz !"},
        {ui->kullaniciadi, u"Kullanıcı  boş olamaz !"},
        {ui->sifre, u"Şifre  boş olamaz !"},
        {ui->mail, u"Mail  boş olamaz !"},
    };
    for (const auto &r : required) {
        if (r.box->text().trimmed().isEmpty()) {
            r.box->selectAll();
            r.box->setFocus();
            // fromUtf16 reads the char16_t literal up to its closing zero.
            MessageDialog(QString::fromUtf16(r.message), ui::Warning, ui::OkOnly, ui::Ok);
            return false;
        }
    }
    return true;
}

void Tkullanicikayit::Button2Click()
{
    if (!CheckRequired())
        return;
    // The form is checked first, so no connection is opened for an incomplete form.
    con->close();
    if (!OpenWithRetry(*con, 1))
        return;
    try {
        TServerMethods1Client proxy(con.get());
        proxy.MailGonserCari(idsi, QStringLiteral("Şifre Değiştirme İsteği"), ui->firmaadi->text(), ui->adres1->text(),
                             ui->adres2->text(), ui->ilce->text(), ui->sehir->text(), ui->telefon->text(),
                             ui->fax->text(), ui->vd->text(), ui->vn->text(), ui->yetkili->text(),
                             ui->kullaniciadi->text(), ui->sifre->text(), ui->mail->text(), ui->kargoambar->text());
    } catch (...) {
        const QString text = CurrentErrorText();
        con->close();
        ui::reportError(text);
        return;
    }
    con->close();
    // The confirmation shows only after the call returns without an exception. The window stays
    // open.
    MessageDialog(QStringLiteral("İsteğiniz Gönderildi!"), ui::Information, ui::OkOnly, ui::Ok);
}

void Tkullanicikayit::Button1Click()
{
    close();
}
