// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The sign-in dialog, the update window and the three request windows for the
// screenshot tool, filled as the demo dealer's workstation sees them.
#include "deployment.h"
#include "platform/os/workstation.h"
#include "platform/rpc/connection.h"
#include "remote/baglantiu.h"
#include "remote/proxim.h"
#include "remote/signinidentity.h"
#include "screenshot/screenshots.h"
#include "signin/dosyaindiru.h"
#include "signin/formistekyeniu.h"
#include "signin/girisformu.h"
#include "signin/kullanicikayitu.h"
#include "signin/mailformu.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// This one ident serves as the presented workstation, the faked disk serial and the key for the
// record lookup.
const QString DemoWorkstation = QStringLiteral("DEMO-1005");

// Presents only the workstation. Credentials or a sign-in are added by the caller where needed.
void pointAt(rpc::Connection &con, const ui::ScreenshotContext &context)
{
    con.setParam(QStringLiteral("HostName"), context.host);
    con.setParam(QStringLiteral("Port"), QString::number(context.port));
    PresentWorkstation(con, DemoWorkstation);
}

// The demo dealer's sign-in record, as the sign-in leaves it.
TSonucBilgisi demoRecord(const ui::ScreenshotContext &context)
{
    // With no demo server, a default record comes back and no connection is attempted.
    TSonucBilgisi record;
    if (context.host.isEmpty())
        return record;
    rpc::Connection con;
    pointAt(con, context);
    // Signed in as the dialog does it, with the demo dealer's published password.
    PresentCredentials(con, DemoWorkstation, QStringLiteral("DEMO"), QStringLiteral("DEMO123"));
    // Errors are swallowed, so an unreachable server or an unknown ident also leaves the record
    // default.
    try {
        con.open();
        TServerMethods1Client proxy(&con);
        if (const TSonucBilgisi *found = proxy.BuyukGetir(DemoWorkstation))
            record.Kopyala(*found);
    } catch (...) {
    }
    return record;
}

// Runs \a make as if on the demo dealer's workstation.
template <class F>
auto asDemoWorkstation(F make)
{
    // The fake facts are in force only while make runs and are reset afterwards. Whatever the
    // window reads during construction therefore sees the demo disk serial, while later windows
    // see the real facts.
    os::FakeFacts facts;
    facts.diskSerial = DemoWorkstation;
    os::setFakeFacts(facts);
    auto made = make();
    os::setFakeFacts(std::nullopt);
    return made;
}

QWidget *makeSignin(const ui::ScreenshotContext &)
{
    // Only construction is wrapped. The text fields are filled afterwards, in the same way the
    // user would type them.
    auto *form = asDemoWorkstation([] { return new Tgirisform; });
    form->findChild<QLineEdit *>(QStringLiteral("adi"))->setText(QStringLiteral("DEMO"));
    form->findChild<QLineEdit *>(QStringLiteral("sifre"))->setText(QStringLiteral("DEMO123"));
    return form;
}

QWidget *makeUpdate(const ui::ScreenshotContext &)
{
    Tdosyaindir *window = Tdosyaindir::Yeni(nullptr, 15);
    // Shown half way through; the picture must not start a real download.
    window->basladi = true;
    bool abort = false;
    // Passes a content length of 20 MiB with 10 MiB read, so the window shows half. The abort flag
    // it may set is ignored.
    window->NetHTTPClient1ReceiveData(window, 20 * 1024 * 1024, 10 * 1024 * 1024, abort);
    return window;
}

QWidget *makePasswordRequest(const ui::ScreenshotContext &context)
{
    rpc::Connection con;
    pointAt(con, context);
    // demoRecord opens its own connection. This one is only pointed at the server and given the
    // record's sign-in before it is handed to the window.
    const TSonucBilgisi record = demoRecord(context);
    PresentSignIn(con, record);
    // The lambda captures con and record by reference, which holds only while this function runs,
    // and asDemoWorkstation calls it at once.
    auto *window = asDemoWorkstation([&] { return Tkullanicikayit::Ac(nullptr, con, record); });
    window->findChild<QLineEdit *>(QStringLiteral("yetkili"))->setText(QStringLiteral("Kemal Toprakçı"));
    window->findChild<QLineEdit *>(QStringLiteral("mail"))->setText(QStringLiteral("kemal@demootoparca.example"));
    return window;
}

QWidget *makeMail(const ui::ScreenshotContext &context)
{
    rpc::Connection con;
    pointAt(con, context);
    const TSonucBilgisi record = demoRecord(context);
    PresentSignIn(con, record);
    // Same setup as the password request, with the mail window instead.
    auto *window = asDemoWorkstation([&] { return Tmailform::Ac(nullptr, con, record); });
    window->findChild<QLineEdit *>(QStringLiteral("baslik"))->setText(QStringLiteral("Sipariş teslim tarihi"));
    window->findChild<QPlainTextEdit *>(QStringLiteral("konu"))
        ->setPlainText(QStringLiteral("Merhaba,\n\nDün verdiğimiz siparişin sevk tarihini öğrenebilir miyiz?\n"
                                      "Teşekkürler."));
    return window;
}

// Needs no demo server. The page address comes from the deployment's public host and a fixed disk
// serial.
QWidget *makeRequestForm(const ui::ScreenshotContext &)
{
    auto *form = new Tformistekyeni;
    form->setWindowTitle(QStringLiteral("Zelvar Otomotiv B2B İstek Formu"));
    form->Navigate(Tgirisform::RequestFormAddress(deployment().publicHost, QStringLiteral("WD-WCC4N1234567")));
    return form;
}

} // namespace

DALMIRO_SCREENSHOT(giris, {QStringLiteral("giris"), QStringLiteral("Giriş"), makeSignin, {368, 550}, {}});
DALMIRO_SCREENSHOT(dosyaindir, {QStringLiteral("dosyaindir"), QStringLiteral("Dosya İndir, yarıda"), makeUpdate,
                                {543, 309}, {}});
DALMIRO_SCREENSHOT(kullanicikayit, {QStringLiteral("kullanicikayit"), QStringLiteral("Şifre Değiştirme İsteği"),
                                    makePasswordRequest, {705, 514}, {}});
DALMIRO_SCREENSHOT(mailform, {QStringLiteral("mailform"), QStringLiteral("Mail Gönder"), makeMail, {671, 451}, {}});
// Unlike the others, this picture waits until the web page reports it has loaded.
DALMIRO_SCREENSHOT(formistekyeni, {QStringLiteral("formistekyeni"), QStringLiteral("İstek formu (web sayfası)"),
                                   makeRequestForm, {780, 555},
                                   [](QWidget *w) { return static_cast<Tformistekyeni *>(w)->PageLoaded(); }});
