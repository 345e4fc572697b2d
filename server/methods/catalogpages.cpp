// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The lists the distributor prepares for every dealer: new and campaign
// items, the announcements and the documents to download.
#include "server/methods/catalogpages.h"

#include "platform/dataset/dataset.h"
#include "remote/baglantiu.h"
#include "remote/mobilstokunit.h"
#include "server/methods/methods.h"
#include "server/rpc/dispatcher.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <memory>

namespace server {

using store::exec;
using store::scalar;

namespace {

void requireAccount(QSqlDatabase db, int carino)
{
    if (!scalar(db, QStringLiteral("SELECT carino FROM musteri WHERE carino = ?"), {carino}).isValid())
        throw ServerError(QStringLiteral("%1 numaralı cari hesap bulunamadı.").arg(carino), QStringLiteral("EBadRequest"));
}

// --- new and campaign items, priced for the account the call names

void newItems(Call &c)
{
    const int carino = c.intArg(0);
    requireAccount(c.db(), carino);
    c.setResultPacket(stockRows(c.db(), c.method(), QStringLiteral("yeni = 1 ORDER BY kod_ara"), {}, carino).packet);
}

// The second argument is the caller's customer type; the list is the same
// for every type, so it is not needed.
void campaignItems(Call &c)
{
    const int carino = c.intArg(0);
    requireAccount(c.db(), carino);
    c.setResultPacket(stockRows(c.db(), c.method(), QStringLiteral("kampanyali = 1 ORDER BY kod_ara"), {}, carino).packet);
}

// --- announcements: the picture travels as hexadecimal text

void fillAnnouncement(const QSqlQuery &q, TAcilisEkran &a)
{
    a.setSiraNo(q.value(0).toInt());
    a.setBaslik(q.value(1).toString());
    a.setArama(q.value(2).toString());
    a.setResim(QString::fromLatin1(q.value(3).toByteArray().toHex().toUpper()));
}

const QString AnnouncementQuery =
    QStringLiteral("SELECT sirano, baslik, arama, resim FROM duyuru ORDER BY sirano");

// Position 0 is the first announcement; past the last there is none (null).
void AcilisREklamVer(Call &c)
{
    const int sira = c.intArg(0);
    if (sira < 0) {
        c.setResultRecord(nullptr);
        return;
    }
    QSqlQuery q = exec(c.db(), AnnouncementQuery + QStringLiteral(" LIMIT 1 OFFSET ?"), {sira});
    if (!q.next()) {
        c.setResultRecord(nullptr);
        return;
    }
    TAcilisEkran a;
    fillAnnouncement(q, a);
    c.setResultRecord(&a);
}

void AcilisEkranlarVer(Call &c)
{
    QSqlQuery q = exec(c.db(), AnnouncementQuery);
    TAcilisEkranlar list;
    while (q.next()) {
        auto *a = new TAcilisEkran;
        fillAnnouncement(q, *a);
        list.Add(a);
    }
    c.setResultRecord(&list);
}

// --- documents

// TUR and ILERI are the client's to fill: present, writable, zero.
void documentList(Call &c)
{
    QSqlQuery q = exec(c.db(), QStringLiteral("SELECT sirano, aciklama, dosyayol FROM belge ORDER BY sirano"));
    ds::DataSet rows;
    addColumns(rows, c.method());
    while (q.next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, q.value(0).toInt());
        rows.setText(row, 1, q.value(1).toString());
        rows.setText(row, 2, q.value(2).toString());
        rows.setInteger(row, 3, 0);
        rows.setInteger(row, 4, 0);
    }
    rows.open();
    c.setResultRows(rows);
}

// A number that names no document gets size 0, no name and no bytes.
// The document is read while it goes out, never held whole: a catalogue of
// hundreds of megabytes, downloaded by many dealers at once, would otherwise
// take that much of the server's memory per download.
void sendDocument(Call &c)
{
    const int sirano = c.intArg(0);
    QSqlQuery q = exec(c.db(), QStringLiteral("SELECT adi FROM belge WHERE sirano = ?"), {sirano});
    const QString name = q.next() ? q.value(0).toString() : QString();
    q.finish();
    auto reader = std::make_shared<BlobReader>(c.db(), "belge", "veri", "sirano", sirano);
    const qint64 size = name.isNull() ? 0 : reader->size();
    c.setOut(1, size);
    c.setOut(2, name);
    if (size > 0)
        c.setResultStream(size, [reader](qint64 offset, qint64 n) { return reader->read(offset, n); });
}

} // namespace

void registerCatalogueMethods(Dispatcher &d)
{
    d.add(QStringLiteral("YenilerVer"), newItems);
    d.add(QStringLiteral("YenilerVer2"), newItems);
    d.add(QStringLiteral("KampanyaliVer"), campaignItems);
    d.add(QStringLiteral("KampanyaliVer2"), campaignItems);
    d.add(QStringLiteral("AcilisREklamVer"), AcilisREklamVer);
    d.add(QStringLiteral("AcilisEkranlarVer"), AcilisEkranlarVer);
    d.add(QStringLiteral("DosyaListesi"), documentList);
    d.add(QStringLiteral("DosyaListesi2"), documentList);
    d.add(QStringLiteral("BelgeIndir"), sendDocument);
}

} // namespace server
