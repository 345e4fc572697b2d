// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "signin/girisformu.h"
#include "ui_girisformu.h"

#include "core/beklesinu.h"
#include "core/utils.h"
#include "deployment.h"
#include "platform/os/inifile.h"
#include "platform/os/system.h"
#include "platform/rpc/connection.h"
#include "platform/ui/gifanimator.h"
#include "platform/ui/pictures.h"
#include "platform/ui/shadowlabel.h"
#include "platform/ui/uppercase.h"
#include "platform/ui/messagedialog.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "salesrep/seccariu.h"
#include "signin/adresbilgisi.h"
#include "signin/adressorgu.h"
#include "signin/dosyaindiru.h"
#include "signin/formistekyeniu.h"

#include <QFile>
#include <QKeyEvent>
#include <QPointer>

namespace {

// FormCreate reads these keys from the remember-me file and SaveRemember writes them, so both go
// through the same section and names.
const QString RememberSection = QStringLiteral("kullanici");
const QString NameKey = QStringLiteral("isim");
const QString PasswordKey = QStringLiteral("sifre");
const QString RememberKey = QStringLiteral("hatırla");

// Enter on the main keyboard (Return) and on the keypad (Enter) are treated the same.
bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// What the account query leaves for the decision.
struct Tgirisform::QueryResult
{
    std::unique_ptr<rpc::Connection> connection;
    TSonucBilgisi record;
    bool success = false;
};

// AOwner is ignored and the dialog gets no parent. The cancel flag is shared so background work
// can still read it after the dialog is gone.
Tgirisform::Tgirisform(QWidget *AOwner)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::girisform>())
    , m_cancelled(std::make_shared<std::atomic_bool>(false))
{
    Q_UNUSED(AOwner);
    ui::ensureResources();
    ui->setupUi(this);
    // The busy animation and the address label below are placed at absolute coordinates, which
    // assume this fixed size.
    setFixedSize(368, 550);

    auto *busy = new ui::GifAnimator(this);
    busy->setObjectName(QStringLiteral("RxGIFAnimator1"));
    busy->setGeometry(167, 364, 28, 28);
    busy->hide();
    RxGIFAnimator1 = busy;

    auto *address = new ui::ShadowLabel(this);
    address->setObjectName(QStringLiteral("RxLabel1"));
    // Inside the picture's light band, with room on either side, so no line
    // runs past it.
    address->setGeometry(16, 413, 336, 134);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    font.setBold(true);
    address->setFont(font);
    address->setAlignment(Qt::AlignCenter);
    address->setWordWrap(true);
    QPalette palette = address->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    address->setPalette(palette);
    address->setShadowColor(Qt::white);
    address->setShadowPosition(ui::ShadowLabel::ShadowPosition::LowerLeft);
    address->setText(DistributorAddressText());
    RxLabel1 = address;
    // The background picture stays behind every other control.
    ui->Image1->lower();

    // Each validator has its box as parent, and the box deletes it.
    ui->adi->setValidator(new ui::UpperCaseValidator(ui->adi));
    ui->sifre->setValidator(new ui::UpperCaseValidator(ui->sifre));
    // With these filters, key presses in both boxes reach eventFilter, which passes them to
    // adiKeyDown or sifreKeyDown.
    ui->adi->installEventFilter(this);
    ui->sifre->installEventFilter(this);

    connect(ui->Button1, &QPushButton::clicked, this, &Tgirisform::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &Tgirisform::Button2Click);

    // FormCreate must run after setupUi because it writes into the remember-me box and into the
    // name and password boxes.
    FormCreate();
    ui->adi->setFocus();
}

Tgirisform::~Tgirisform()
{
    // A lookup still retrying gives up; its continuation finds no window.
    m_cancelled->store(true);
}

QString Tgirisform::RememberFilePath()
{
    return SettingsFolder() + QStringLiteral("/ayar.ini");
}

void Tgirisform::FormCreate()
{
    // The workstation id is read before the file check, so idsi is set even when no remember-me
    // file exists.
    idsi = WorkstationId();
    const QString path = RememberFilePath();
    if (!QFile::exists(path))
        return;
    // An unreadable file reads as empty: the box stays ticked, the boxes empty.
    const os::IniFile ini(path);
    // Only a ticked box copies the saved name and password in. A file that stores false leaves
    // both boxes empty.
    ui->benihatirla->setChecked(ini.readBool(RememberSection, RememberKey, true));
    if (ui->benihatirla->isChecked()) {
        ui->adi->setText(ini.readString(RememberSection, NameKey));
        ui->sifre->setText(ini.readString(RememberSection, PasswordKey));
    }
}

bool Tgirisform::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are taken over. A true result from a key handler keeps the key from the
    // box. Other events, and keys for other watched objects, go to QDialog's filter.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == ui->adi)
            return adiKeyDown(key);
        if (watched == ui->sifre)
            return sifreKeyDown(key);
    }
    return QDialog::eventFilter(watched, event);
}

bool Tgirisform::adiKeyDown(QKeyEvent *Key)
{
    if (!isEnter(Key))
        return false;
    // A name that is blank after trimming keeps focus here and shows a warning. Otherwise Enter
    // moves to the password box with its text selected.
    if (ui->adi->text().trimmed().isEmpty()) {
        os::beep(os::StopSound);
        ui::standardBox(QStringLiteral("Lütfen kullanıcı adını giriniz !"), ui::Warning);
        ui->adi->selectAll();
        ui->adi->setFocus();
        return true;
    }
    ui->sifre->selectAll();
    ui->sifre->setFocus();
    return true;
}

bool Tgirisform::sifreKeyDown(QKeyEvent *Key)
{
    if (!isEnter(Key))
        return false;
    // The password gets the same blank check. When it is filled, Enter works like the sign-in
    // button.
    if (ui->sifre->text().trimmed().isEmpty()) {
        os::beep(os::StopSound);
        ui::standardBox(QStringLiteral("Lütfen kullanıcı şifresini giriniz !"), ui::Warning);
        ui->sifre->selectAll();
        ui->sifre->setFocus();
        return true;
    }
    Button1Click();
    return true;
}

void Tgirisform::Button2Click()
{
    // Cancel ends the whole process; it does not reject the dialog.
    os::endProcess();
}

void Tgirisform::ShowBusy(bool on)
{
    // The cast holds because RxGIFAnimator1 is only ever the GifAnimator made in the constructor.
    auto *busy = static_cast<ui::GifAnimator *>(RxGIFAnimator1);
    if (on)
        busy->start();
    else
        busy->stop();
}

void Tgirisform::Button1Click()
{
    // Enter in the password box must not start a second sign-in while one runs.
    if (m_signingIn)
        return;
    // The flag stays set until OfferSignInAgain clears it or the sign-in is accepted.
    m_signingIn = true;
    ui->Button1->setText(QStringLiteral("Bağlanıyor..."));
    ui->Button1->setEnabled(false);
    ShowBusy(true);

    // The background lambda writes the address and the continuation reads it after this method has
    // returned, so it lives in a shared_ptr that both lambdas copy.
    auto adres = std::make_shared<QString>();
    // The flag is held by value so the lookup can still read it after the dialog is destroyed; the
    // destructor sets it to true.
    const std::shared_ptr<std::atomic_bool> cancelled = m_cancelled;
    QPointer<Tgirisform> self(this);
    // The continuation checks self first, since the dialog may be gone when the lookup ends. The
    // button stays disabled: Devamet either starts the account query or calls OfferSignInAgain.
    RunInBackground([adres, cancelled] { *adres = PublicAddressLookup(*cancelled); })->Await([self, adres] {
        if (!self)
            return;
        self->ui->Button1->setText(QStringLiteral("Giriş!"));
        self->ShowBusy(false);
        self->Devamet(*adres);
    });
}

QString Tgirisform::ChooseHost(const QString &adres)
{
    const Deployment &d = deployment();
    // With adres equal to publicHost the host is lanAddress; with any other address it is
    // publicHost. Then an adres equal to serverPublicIp overrides either choice with lanAddress.
    QString host = adres == d.publicHost ? d.lanAddress : d.publicHost;
    // Inside the distributor's network the server is reached on the LAN.
    if (adres == d.serverPublicIp)
        host = d.lanAddress;
    return host;
}

void Tgirisform::Devamet(const QString &adres)
{
    // An address that is blank after trimming ends this attempt with an error and enables the
    // button again. Nothing is stored on the record or the connection.
    if (adres.trimmed().isEmpty()) {
        MessageDialog(QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"), ui::Error, ui::OkOnly, ui::Ok);
        OfferSignInAgain();
        return;
    }
    Bilgim->setDisip(adres);
    // HostName goes on the template before StartAccountQuery clones it.
    bagim->setParam(QStringLiteral("HostName"), ChooseHost(adres));
    StartAccountQuery();
}

void Tgirisform::StartAccountQuery()
{
    // The worker and the continuation share this result. success stays false on every early
    // return, and SignInDecision reports that as a failed connection.
    auto result = std::make_shared<QueryResult>();
    PresentWorkstation(*bagim, idsi);
    // The worker gets a connection of its own; the template stays on this thread.
    result->connection = bagim->clone();
    // The typed user name and password go in this query's hello only: the
    // server hands the account's details, and the password to compare, only
    // to a connection that proves them. The template presents them once
    // they have matched.
    PresentCredentials(*result->connection, idsi, ui->adi->text(), ui->sifre->text());
    // The worker gets copies of id and of the flag, so it never reads the dialog's members.
    const QString id = idsi;
    const std::shared_ptr<std::atomic_bool> cancelled = m_cancelled;
    QPointer<Tgirisform> self(this);

    RunInBackground([result, id, cancelled] {
        rpc::Connection &con = *result->connection;
        // When the connection cannot be opened, the worker returns and success stays false.
        if (!OpenWithRetry(con, 0))
            return;
        try {
            TServerMethods1Client proxy(&con);
            TSonucBilgisi *found = proxy.BuyukGetir(id);
            // A null record closes the connection and leaves success false.
            if (!found) {
                con.close();
                return;
            }
            // The record is copied into the shared result, so it stays valid after the proxy is
            // gone.
            result->record.Kopyala(*found);
        } catch (...) {
            // The error text is read inside the catch, then the connection is closed and the text
            // shown. success stays false, so the failure message follows as well.
            const QString text = CurrentErrorText();
            con.close();
            ui::plainMessage(text);
            return;
        }
        con.close();
        // The client's own machine facts are written over the server's record before the decision.
        TSonucBilgisi &r = result->record;
        r.setBilgiSayarAdi(ComputerName());
        r.setBilgisayarKullanici(UserName());
        r.setIcip(LocalAddress());
        r.setBILGISAYARID(WorkstationId());
        // The second lookup uses the same cancel flag, so it also gives up once the dialog is
        // destroyed.
        r.setDisip(PublicAddressLookup(*cancelled));
        result->success = true;
    })->Await([self, result] {
        if (self)
            self->SignInDecision(*result);
    });
}

void Tgirisform::SignInDecision(QueryResult &result)
{
    ShowBusy(false);
    if (!result.success) {
        MessageDialog(QStringLiteral("Bağlantı Kurulamadı !"), ui::Error, ui::OkOnly, ui::Ok);
        OfferSignInAgain();
        return;
    }
    // Every check below reads Bilgim, which now holds the query's record.
    Bilgim->Kopyala(result.record);

    QPointer<Tgirisform> self(this);
    // Any version other than ClientVersion, higher or lower, opens the update window modally. If
    // the dialog was destroyed while it ran, nothing else is done.
    if (Bilgim->Version() != ClientVersion) {
        OpenUpdate(Bilgim->Version());
        if (!self)
            return;
    }
    // A workstation with no registered account goes to the request form, and the process then ends
    // without any credential check.
    if (!Bilgim->Varmi()) {
        OpenRequestForm();
        os::endProcess();
        return;
    }
    // Both texts must match exactly, case included. The remember-me file is written on any match,
    // even when the account is not active (AKTIF not 1); that case still ends in the failure
    // message below.
    if (ui->adi->text() == Bilgim->ADI() && ui->sifre->text() == Bilgim->SIFRE()) {
        SaveRemember();
        if (Bilgim->AKTIF() == 1) {
            // From here on every connection made from bagim is signed in.
            PresentSignIn(*bagim, *Bilgim);
            if (Bilgim->MusteriTipi() == 1 || Bilgim->MusteriTipi() == 2) {
                // A representative works for a customer: without one chosen
                // the program cannot go on.
                int chosen = QDialog::Rejected;
                // An exception from the customer selection is reported, and sign-in is offered
                // again if the dialog still exists. Any result other than Accepted ends the
                // process.
                try {
                    chosen = Tseccari::Ac(this, *bagim, *Bilgim);
                } catch (...) {
                    ui::reportError(CurrentErrorText());
                    if (self)
                        OfferSignInAgain();
                    return;
                }
                if (!self)
                    return;
                if (chosen != QDialog::Accepted) {
                    os::endProcess();
                    return;
                }
            }
            // The flag is cleared before accept, so isSigningIn reads false once the dialog has
            // closed with OK.
            m_signingIn = false;
            accept();
            return;
        }
    }
    // This is reached both for a wrong name or password and for a matching account that is not
    // active.
    MessageDialog(QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"), ui::Warning, ui::OkOnly,
                  ui::Ok);
    OfferSignInAgain();
}

void Tgirisform::OfferSignInAgain()
{
    // Clearing the flag lets the button or Enter start a new sign-in.
    m_signingIn = false;
    // The caption the query showed ("Giriş!") goes back with the button.
    ui->Button1->setText(QStringLiteral("Giriş"));
    ui->Button1->setEnabled(true);
    ui->adi->selectAll();
    ui->adi->setFocus();
}

void Tgirisform::SaveRemember()
{
    // Written whatever the box says: a cleared box only stops the next start
    // from filling the boxes in.
    os::IniFile ini(RememberFilePath());
    ini.writeString(RememberSection, NameKey, ui->adi->text());
    ini.writeString(RememberSection, PasswordKey, ui->sifre->text());
    ini.writeBool(RememberSection, RememberKey, ui->benihatirla->isChecked());
}

void Tgirisform::OpenUpdate(int version)
{
    // The unique_ptr frees the update window when OpenUpdate returns. The window gets the template
    // connection only through its bag field.
    std::unique_ptr<Tdosyaindir> update(Tdosyaindir::Yeni(this, version));
    update->bag = bagim;
    ui::execModal(update.get());
}

QString Tgirisform::RequestFormAddress(const QString &disip, const QString &id)
{
    const Deployment &d = deployment();
    // The host follows the first step of ChooseHost: lanAddress when the stored public address
    // equals publicHost, otherwise publicHost. The serverPublicIp override is not applied here.
    const QString base = d.webBase(disip == d.publicHost ? d.lanAddress : d.publicHost);
    return base + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=") + id;
}

void Tgirisform::OpenRequestForm()
{
    // The form lives on the stack with the dialog as parent, and it is freed when this method
    // returns.
    Tformistekyeni form(this);
    form.setWindowTitle(QStringLiteral("Zelvar Otomotiv B2B İstek Formu"));
    form.Navigate(RequestFormAddress(Bilgim->Disip(), idsi));
    ui::execModal(&form);
}
