// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// What the main window shows on start: the scrolling text, the banner and the notification counts.
#include "server/methods/methods.h"

#include "platform/dataset/dataset.h"
#include "remote/baglantiu.h"
#include "server/methods/orders.h"
#include "server/rpc/call.h"
#include "server/rpc/dispatcher.h"
#include "server/store/store.h"

namespace server {

using store::exec;
using store::scalar;

namespace {

void KayanYaziGetir(Call &c)
{
    c.setResult(scalar(c.db(), QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'kayanyazi'")).toString());
}

void BannerResimVer(Call &c)
{
    const QByteArray gif = scalar(c.db(), QStringLiteral("SELECT veri FROM dosya WHERE ad = 'banner'")).toByteArray();
    c.setOut(0, qint64(gif.size()));
    c.setResultStream(gif);
}

void AcilisReklamAdet(Call &c)
{
    c.setResult(scalar(c.db(), QStringLiteral("SELECT COUNT(*) FROM duyuru")).toInt());
}

void BalonGetir(Call &c)
{
    const TSonucBilgisi *b = c.signIn(0);
    const int carino = b ? b->CARINO() : 0;
    QSqlDatabase db = c.db();
    ds::DataSet rows;
    addColumns(rows, c.method());
    const int row = rows.appendRow();
    rows.setValue(row, 0, scalar(db, QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = ?"), {carino}).toInt());
    rows.setValue(row, 1, scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok WHERE yeni = 1")).toInt());
    rows.setValue(row, 2, scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok WHERE kampanyali = 1")).toInt());
    rows.setValue(row, 3, scalar(db, QStringLiteral("SELECT COUNT(*) FROM duyuru")).toInt());
    // Open order lines of the account, counted as the balances page lists them.
    rows.setValue(row, 4, double(openBalanceCount(db, carino)));
    rows.open();
    c.setResultRows(rows);
}

} // namespace

void registerNoticeMethods(Dispatcher &d)
{
    d.add({
        {"KayanYaziGetir", KayanYaziGetir},
        {"BannerResimVer", BannerResimVer},
        {"AcilisReklamAdet", AcilisReklamAdet},
        {"BalonGetir", BalonGetir},
    });
}

} // namespace server
