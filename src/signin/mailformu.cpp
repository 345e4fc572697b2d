// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "signin/mailformu.h"
#include "ui_mailformu.h"

#include "core/beklesinu.h"
#include "core/utils.h"
#include "platform/rpc/connection.h"
#include "platform/ui/messagedialog.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "signin/virgullumetin.h"

#include <QCloseEvent>
#include <QPointer>

Tmailform::Tmailform(QWidget *AOwner)
    : QDialog(AOwner)
    , ui(std::make_unique<Ui::mailform>())
{
    ui->setupUi(this);
    resize(671, 451);
    connect(ui->Button1, &QPushButton::clicked, this, &Tmailform::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tmailform::Button2Click);
    ui->baslik->setFocus();
}

Tmailform::~Tmailform() = default;

Tmailform *Tmailform::Ac(QWidget *AOwner, const rpc::Connection &bag, const TSonucBilgisi &bilgi)
{
    auto *window = new Tmailform(AOwner);
    // The clone is held in a shared_ptr so the background send keeps the connection alive even if
    // the window is freed.
    window->con = std::shared_ptr<rpc::Connection>(bag.clone());
    window->Bilgim = std::make_unique<TSonucBilgisi>();
    window->Bilgim->Kopyala(bilgi);
    window->idsi = WorkstationId();
    return window;
}

void Tmailform::Button2Click()
{
    // A click during a running send is ignored. m_sending also blocks closing through reject and
    // closeEvent.
    if (m_sending)
        return;
    if (ui->baslik->text().trimmed().isEmpty()) {
        ui->baslik->selectAll();
        ui->baslik->setFocus();
        MessageDialog(QStringLiteral("Lütfen Başlık Giriniz !"), ui::Warning, ui::OkOnly, ui::Ok);
        return;
    }
    // Both title and body must be non-blank, and the title is checked first.
    if (ui->konu->toPlainText().trimmed().isEmpty()) {
        ui->konu->selectAll();
        ui->konu->setFocus();
        MessageDialog(QStringLiteral("Lütfen Konu Giriniz !"), ui::Warning, ui::OkOnly, ui::Ok);
        return;
    }

    // Send carries copies of everything the worker needs, so the worker never touches the window.
    // failed starts true, so a failed open or a missing card is reported as an error.
    struct Send
    {
        std::shared_ptr<rpc::Connection> con;
        QString idsi;
        QString baslik;
        QString konu;
        bool failed = true;
    };
    auto send = std::make_shared<Send>();
    send->con = con;
    send->idsi = idsi;
    send->baslik = ui->baslik->text();
    // The body is split into lines and joined as comma text. For example, the lines "a b" and "c"
    // become "a b",c with the first line quoted.
    send->konu = CommaText(MemoLines(ui->konu->toPlainText()));
    m_sending = true;
    ui->Button2->setEnabled(false);

    QPointer<Tmailform> self(this);
    RunInBackground([send] {
        rpc::Connection &c = *send->con;
        if (!OpenWithRetry(c, 0))
            return;
        try {
            TServerMethods1Client proxy(&c);
            // The card is looked up by workstation id, and its fields, not Bilgim's, fill in the
            // sender's details.
            const TMobilCariBilgisi *card = proxy.MobilCariBilgisiGetir(0, send->idsi);
            // Without the sender's card there is nobody to send for.
            if (card) {
                proxy.MailGonserCariNormal(send->idsi, send->baslik, card->CARIADI(), card->ADRES1(), card->ADRES2(),
                                           card->ILCE(), card->SEHIR(), card->TEL1(), card->FAX1(),
                                           card->VERGIDAIRESI(), card->VERGINO(), card->YETKILI(),
                                           card->KULLANICIADI(), card->SIFRE(), card->MAIL(), QString(), send->konu);
                send->failed = false;
            }
        } catch (...) {
            send->failed = true;
        }
        // The connection is closed after every opened attempt, including one that threw.
        c.close();
    })->Await([self, send] {
        if (!self)
            return;
        if (send->failed)
            MessageDialog(QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"), ui::Error, ui::OkOnly,
                          ui::Ok);
        else
            MessageDialog(QStringLiteral("Mail Gönderildi !"), ui::Information, ui::OkOnly, ui::Ok);
        // self is checked again after the message box, since the window may have been freed while
        // it was shown.
        if (!self)
            return;
        self->m_sending = false;
        self->ui->Button2->setEnabled(true);
    });
}

void Tmailform::Button1Click()
{
    // The button closes the window only when the send button is enabled, which is false while a
    // send runs.
    if (ui->Button2->isEnabled())
        close();
}

void Tmailform::reject()
{
    // Escape and the title bar's close button wait for a running send too.
    if (!m_sending)
        QDialog::reject();
}

void Tmailform::closeEvent(QCloseEvent *event)
{
    if (m_sending)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
