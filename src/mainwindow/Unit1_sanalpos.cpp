// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The "Sanal Pos" page: it has no content of its own; showing it opens the
// distributor's payment page in the browser with the account, the firm and
// its balance in the address.
#include "mainwindow/Unit1.h"

#include "core/utils.h"
#include "deployment.h"
#include "platform/rpc/connection.h"
#include "remote/proxim.h"

#include <QTabWidget>

void TForm1::sanaltabShow()
{
    const QString bakiye = CariDurumAl();
    if (bakiye.isEmpty()) {
        MessageDialog(QStringLiteral("Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"), ui::Error, ui::OkOnly,
                      ui::Ok);
        sPageControl1->setCurrentWidget(sstoklistesi);
        return;
    }
    const QString adres = SanalPosAdresi(sbilgi->CARINO(), sbilgi->CariAdi(), bakiye);
    // Chrome, then Chromium, then the desktop's default browser: a browser
    // that will not start (Chromium refuses to run as root) must not leave
    // the dealer waiting for a page that never comes.
    const QPointer<TForm1> self(this);
    os::startBrowser(UrlEncode(adres), [self](bool started) {
        if (!started)
            MessageDialog(QStringLiteral("Sisteminiz Güvenli Değil\r\nÖdeme Alamıyoruz !\r\nLütfen Windows'u güncelleyiniz"),
                          ui::Warning, ui::OkOnly, ui::Ok);
        if (self)
            emit self->paymentPageOpened(started);
    });
}

QString TForm1::CariDurumAl()
{
    std::unique_ptr<rpc::Connection> baglanti = bagc->clone();
    if (!OpenWithRetry(*baglanti, 0))
        return {};
    QString bakiye;
    try {
        TServerMethods1Client proxy(baglanti.get());
        bakiye = proxy.CariDurumVer(sbilgi->CARINO());
    } catch (...) {
        bakiye.clear();
    }
    baglanti->close();
    return bakiye;
}

QString TForm1::SanalPosAdresi(int carino, const QString &cariAdi, const QString &bakiye)
{
    // The values go in as they are: the whole address is encoded once.
    return deployment().paymentBase() + QStringLiteral("/pomika.html?carino=") + QString::number(carino)
        + QStringLiteral("&sube=MERKEZ&firmasi=") + cariAdi + QStringLiteral("&bakiye=") + bakiye;
}
