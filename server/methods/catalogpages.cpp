// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
// The lists the distributor prepares for every dealer: new and campaign
// items, the announcements and the documents to download, and the files
// published for all (the setup program).
#include "server/methods/catalogpages.h"

#include "platform/dataset/dataset.h"
#include "remote/baglantiu.h"
#include "remote/mobilstokunit.h"
#include "server/methods/methods.h"
#include "server/rpc/dispatcher.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QFile>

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

// AcilisEkranlarVer2(): the same list in the record that refers to its
// announcements (it owns none: they are kept here until it has gone out).
void AcilisEkranlarVer2(Call &c)
{
    QSqlQuery q = exec(c.db(), AnnouncementQuery);
    std::vector<std::unique_ptr<TAcilisEkran>> kept;
    TAcilisEkranlariki list;
    while (q.next()) {
        kept.push_back(std::make_unique<TAcilisEkran>());
        fillAnnouncement(q, *kept.back());
        list.appendItem(kept.back().get());
    }
    c.setResultRecord(&list);
}

// AcilisEkranlariVerData(): the same list as rows, one column per field of
// the record (the picture as its hexadecimal text).
void AcilisEkranlariVerData(Call &c)
{
    QSqlQuery q = exec(c.db(), AnnouncementQuery);
    ds::DataSet rows;
    addColumns(rows, c.method());
    TAcilisEkran a;
    while (q.next()) {
        fillAnnouncement(q, a);
        const int row = rows.appendRow();
        for (int f = 0; f < int(a.meta().fields.size()); ++f)
            rows.setValue(row, f, a.value(f));
    }
    rows.open();
    c.setResultRows(rows);
}

// DuyuruVer(), DuyuruVer2(): the announcements as the "Duyurular" page lists
// them, in order: number, title, marker and the picture's own bytes.
void announcementRows(Call &c)
{
    QSqlQuery q = exec(c.db(), AnnouncementQuery);
    ds::DataSet rows;
    addColumns(rows, c.method());
    while (q.next()) {
        const int row = rows.appendRow();
        rows.setInteger(row, 0, q.value(0).toInt());
        rows.setText(row, 1, q.value(1).toString());
        rows.setText(row, 2, q.value(2).toString());
        rows.setValue(row, 3, q.value(3).toByteArray());
    }
    rows.open();
    c.setResultRows(rows);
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

// A file sent as it is read, never held whole; size 0 and no stream when it
// cannot be read.
void sendFile(Call &c, const QString &path, int sizeOrdinal)
{
    auto file = std::make_shared<QFile>(path);
    const qint64 size = !path.isEmpty() && file->open(QIODevice::ReadOnly) ? file->size() : 0;
    c.setOut(sizeOrdinal, size);
    if (size <= 0)
        return;
    auto buffer = std::make_shared<QByteArray>();
    c.setResultStream(size, [file, buffer](qint64 offset, qint64 n) {
        *buffer = file->seek(offset) ? file->read(n) : QByteArray();
        return buffer->size() == n ? QByteArrayView(*buffer) : QByteArrayView();
    });
}

// DosyaIndir(out size): the client's setup program, the file the update
// window downloads from the web side ("/exe/ZelvarOtoSetup.exe"), through
// the remote call.
void DosyaIndir(Call &c)
{
    const QString folder = filesFolder();
    sendFile(c, folder.isEmpty() ? QString() : folder + QStringLiteral("/exe/ZelvarOtoSetup.exe"), 0);
}

// KelvomaVer(): the file the distributor publishes under the name "kelvoma"
// among the named files (as the banner is "banner"); an empty stream while
// there is none.
void KelvomaVer(Call &c)
{
    c.setResultStream(scalar(c.db(), QStringLiteral("SELECT veri FROM dosya WHERE ad = 'kelvoma'")).toByteArray());
}

QString g_filesFolder;

} // namespace

void setFilesFolder(const QString &folder)
{
    g_filesFolder = folder;
}

QString filesFolder()
{
    return g_filesFolder;
}

void registerCatalogueMethods(Dispatcher &d)
{
    // The older and the mobile forms of a list answer as the list does.
    for (const char *name : {"YenilerVer", "YenilerVer2", "PevarYenilerVer", "YenilerVerMobile"})
        d.add(QLatin1StringView(name), newItems);
    for (const char *name : {"KampanyaliVer", "KampanyaliVer2", "PevarKampanyaliVer", "KampanyaliVermMobil"})
        d.add(QLatin1StringView(name), campaignItems);
    d.add(QStringLiteral("AcilisREklamVer"), AcilisREklamVer);
    d.add(QStringLiteral("AcilisEkranlarVer"), AcilisEkranlarVer);
    d.add(QStringLiteral("AcilisEkranlarVer2"), AcilisEkranlarVer2);
    d.add(QStringLiteral("AcilisEkranlariVerData"), AcilisEkranlariVerData);
    d.add(QStringLiteral("DuyuruVer"), announcementRows);
    d.add(QStringLiteral("DuyuruVer2"), announcementRows);
    d.add(QStringLiteral("DosyaListesi"), documentList);
    d.add(QStringLiteral("DosyaListesi2"), documentList);
    d.add(QStringLiteral("BelgeIndir"), sendDocument);
    // BelgeIndir2 is BelgeIndir with the sign-in record after it: the
    // documents are the same for everyone.
    d.add(QStringLiteral("BelgeIndir2"), sendDocument);
    d.add(QStringLiteral("DosyaIndir"), DosyaIndir);
    d.add(QStringLiteral("KelvomaVer"), KelvomaVer);
}

} // namespace server
