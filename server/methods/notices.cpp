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

// The counts the main window writes into its tab captions, for one account.
struct NoticeCounts
{
    int sepet = 0;
    int yenistok = 0;
    int kampanyali = 0;
    int duyuru = 0;
    int bakiye = 0; ///< open order lines, counted as the balances page lists them
};

NoticeCounts noticeCounts(QSqlDatabase db, int carino)
{
    NoticeCounts n;
    n.sepet = scalar(db, QStringLiteral("SELECT COUNT(*) FROM sepet WHERE carino = ?"), {carino}).toInt();
    n.yenistok = scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok WHERE yeni = 1")).toInt();
    n.kampanyali = scalar(db, QStringLiteral("SELECT COUNT(*) FROM stok WHERE kampanyali = 1")).toInt();
    n.duyuru = scalar(db, QStringLiteral("SELECT COUNT(*) FROM duyuru")).toInt();
    n.bakiye = openBalanceCount(db, carino);
    return n;
}

void BalonGetir(Call &c)
{
    const TSonucBilgisi *b = c.signIn(0);
    const NoticeCounts n = noticeCounts(c.db(), b ? b->CARINO() : 0);
    ds::DataSet rows;
    addColumns(rows, c.method());
    const int row = rows.appendRow();
    rows.setValue(row, 0, n.sepet);
    rows.setValue(row, 1, n.yenistok);
    rows.setValue(row, 2, n.kampanyali);
    rows.setValue(row, 3, n.duyuru);
    rows.setValue(row, 4, double(n.bakiye));
    rows.open();
    c.setResultRows(rows);
}

// BalonGetir2(carino, out sepet, yenistok, kampnayali, duyuru, Bakiye,
// dosya): BalonGetir's counts as out values, with the number of documents
// (the rows of DosyaListesi2); the result is 1, the one row BalonGetir gives.
void BalonGetir2(Call &c)
{
    const NoticeCounts n = noticeCounts(c.db(), c.intArg(0));
    c.setOut(1, n.sepet);
    c.setOut(2, n.yenistok);
    c.setOut(3, n.kampanyali);
    c.setOut(4, n.duyuru);
    c.setOut(5, n.bakiye);
    c.setOut(6, scalar(c.db(), QStringLiteral("SELECT COUNT(*) FROM belge")).toInt());
    c.setResult(1);
}

} // namespace

void registerNoticeMethods(Dispatcher &d)
{
    d.add({
        {"KayanYaziGetir", KayanYaziGetir},
        {"BannerResimVer", BannerResimVer},
        {"AcilisReklamAdet", AcilisReklamAdet},
        {"BalonGetir", BalonGetir},
        {"BalonGetir2", BalonGetir2},
    });
}

} // namespace server
