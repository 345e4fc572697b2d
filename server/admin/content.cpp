// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/admin/content.h"

#include "server/admin/sinks.h"
#include "server/store/error.h"
#include "server/store/sqlrows.h"
#include "server/store/store.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSqlQuery>

namespace server::admin {

using store::exec;
using store::scalar;

namespace {

constexpr qint64 MaxPicture = 20 * 1024 * 1024;
constexpr qint64 MaxDocument = 200 * 1024 * 1024;

// Reads a whole file, refusing it as EBadRequest if it cannot be opened or exceeds limit; sizes in
// the message are whole megabytes rounded down, so a 20.5 MB picture reads "20 MB; en çok 20 MB",
// and what names the kind of file.
QByteArray readFile(const QString &path, qint64 limit, const QString &what)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ServerError(QStringLiteral("%1 açılamadı: %2").arg(path, f.errorString()), QStringLiteral("EBadRequest"));
    if (f.size() > limit)
        throw ServerError(QStringLiteral("%1 çok büyük (%2 MB; en çok %3 MB %4).")
                              .arg(path)
                              .arg(f.size() / (1024 * 1024))
                              .arg(limit / (1024 * 1024))
                              .arg(what),
                          QStringLiteral("EBadRequest"));
    return f.readAll();
}

} // namespace

// Size caps in bytes, checked against the file's size before anything is read: 20 MB for pictures
// and the banner, 200 MB for documents.
QByteArray pictureBytes(const QString &path)
{
    QByteArray bytes;
    try {
        bytes = readFile(path, MaxPicture, QStringLiteral("resim"));
    } catch (const ServerError &e) {
        throw RowError{QStringLiteral("RESIM"), e.message()};
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the format is judged from the bytes alone and a PNG saved as
    // .jpg is still treated as PNG.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "png")
        throw RowError{QStringLiteral("RESIM"), QStringLiteral("JPEG ya da PNG resmi değil")};
    // The size comes from the header before decoding, so an oversized picture is refused without
    // being decoded; when the header gives no valid size the decode still goes ahead.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > 8000 || size.height() > 8000))
        throw RowError{QStringLiteral("RESIM"), QStringLiteral("resim çok büyük (%1 x %2)").arg(size.width()).arg(size.height())};
    const QImage image = reader.read();
    if (image.isNull())
        throw RowError{QStringLiteral("RESIM"), QStringLiteral("resim okunamadı (%1)").arg(reader.errorString())};
    // JPEG is kept byte for byte, so importing the same file again compares equal in
    // importPictures and counts as unchanged.
    if (format == "jpeg")
        return bytes;
    // The dealers' windows get JPEG.
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(85);
    // Transparent parts on white, as the windows' background shows them.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    if (!writer.write(flat))
        throw RowError{QStringLiteral("RESIM"), QStringLiteral("JPEG'e çevrilemedi (%1)").arg(writer.errorString())};
    return jpeg;
}

// Imports every JPEG or PNG file in a folder, matching each file's name without its extension to a
// stock code and storing the picture for that stock; bad files are listed in report.rejected with
// their reason, while the other files are still stored.
void importPictures(QSqlDatabase db, const QString &folder, ImportReport &report)
{
    report.kind = QStringLiteral("resim");
    report.file = folder;
    report.header = {QStringLiteral("DOSYA")};
    const QDir dir(folder);
    if (!dir.exists())
        throw ServerError(QStringLiteral("%1 klasörü yok.").arg(folder), QStringLiteral("EBadRequest"));
    // Both letter cases are listed and the list is sorted by name, so when two files map to one
    // stock, the first by name is kept and the later one is rejected.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                                   QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG")},
                                                  QDir::Files, QDir::Name);
    if (files.isEmpty())
        throw ServerError(QStringLiteral("%1 klasöründe .jpg, .jpeg ya da .png dosyası yok.").arg(folder), QStringLiteral("EBadRequest"));
    // Maps a stock number to the file name that already supplied its picture.
    QHash<qint64, QString> seen;
    for (const QFileInfo &f : files) {
        // Counted before any check, so rejected files are included in rows.
        ++report.rows;
        try {
            const QString code = f.completeBaseName();
            const qint64 stokno = stockNumberOf(db, code);
            if (!stokno)
                throw RowError{QStringLiteral("DOSYA"), QStringLiteral("%1 kodlu stok yok").arg(code)};
            if (seen.contains(stokno))
                throw RowError{QStringLiteral("DOSYA"), QStringLiteral("aynı stokun resmi %1 dosyasında da var").arg(seen.value(stokno))};
            const QByteArray jpeg = pictureBytes(f.absoluteFilePath());
            // Recorded only after pictureBytes succeeds, so an unreadable file does not block a
            // later good file for the same stock.
            seen.insert(stokno, f.fileName());
            const QVariant before = scalar(db, QStringLiteral("SELECT resim FROM stok_resim WHERE stokno = ?"), {stokno});
            // before is invalid when the stock has no picture row; identical bytes skip the write
            // entirely.
            if (before.isValid() && before.toByteArray() == jpeg) {
                ++report.unchanged;
                continue;
            }
            // Delete then insert replaces the picture whether or not one existed; the flag update
            // touches only rows not already set.
            exec(db, QStringLiteral("DELETE FROM stok_resim WHERE stokno = ?"), {stokno});
            exec(db, QStringLiteral("INSERT INTO stok_resim (stokno, resim) VALUES (?, ?)"), {stokno, jpeg});
            exec(db, QStringLiteral("UPDATE stok SET resimvar = 1 WHERE stokno = ? AND resimvar <> 1"), {stokno});
            // Bumps updated when a picture existed before, otherwise inserted.
            ++(before.isValid() ? report.updated : report.inserted);
        } catch (const RowError &e) {
            // The file name is given both as the row's source and as its single field value,
            // matching the one DOSYA column in the header.
            report.rejected.push_back({f.fileName(), 0, e.column, e.reason, {f.fileName()}});
        }
    }
    // For the bad-rows file beside the folder.
    report.file = QDir::cleanPath(dir.absolutePath());
}

// Announcements in display order; LENGTH gives the picture's size in bytes without loading the
// picture itself.
std::vector<Announcement> listAnnouncements(QSqlDatabase db)
{
    std::vector<Announcement> out;
    QSqlQuery q = exec(db, QStringLiteral("SELECT sirano, baslik, arama, LENGTH(resim) FROM duyuru ORDER BY sirano"));
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toLongLong()});
    return out;
}

// Adds an announcement with a required picture and returns the number it received; picture errors
// are turned into EBadRequest naming the file.
int addAnnouncement(QSqlDatabase db, const QString &title, const QString &marker, const QString &picture, int position)
{
    if (title.trimmed().isEmpty())
        throw ServerError(QStringLiteral("Duyurunun başlığı boş olamaz (--baslik)."), QStringLiteral("EBadRequest"));
    QByteArray jpeg;
    try {
        jpeg = pictureBytes(picture);
    } catch (const RowError &e) {
        throw ServerError(QStringLiteral("%1: %2").arg(picture, e.reason), QStringLiteral("EBadRequest"));
    }
    // They are shown in order of their numbers: a place given moves the later ones on.
    const int last = scalar(db, QStringLiteral("SELECT COALESCE(MAX(sirano), 0) FROM duyuru")).toInt();
    int sirano = last + 1;
    // With last 5 and position 3, rows 5, 4 and 3 become 6, 5 and 4, top down, so each row moves
    // onto a number already vacated, and the new one takes 3; a position of 0, below 0 or above
    // last appends it at last + 1.
    if (position > 0 && position <= last) {
        sirano = position;
        for (int n = last; n >= position; --n)
            exec(db, QStringLiteral("UPDATE duyuru SET sirano = ? WHERE sirano = ?"), {n + 1, n});
    }
    exec(db, QStringLiteral("INSERT INTO duyuru (sirano, baslik, arama, resim) VALUES (?, ?, ?, ?)"),
         {sirano, title.trimmed(), marker.trimmed(), jpeg});
    return sirano;
}

// Returns false when no row had that number; otherwise the later rows close the gap, so removing 2
// from 1..4 turns 3 and 4 into 2 and 3.
bool removeAnnouncement(QSqlDatabase db, int sirano)
{
    if (exec(db, QStringLiteral("DELETE FROM duyuru WHERE sirano = ?"), {sirano}).numRowsAffected() != 1)
        return false;
    // No gap: the client asks for them by position.
    exec(db, QStringLiteral("UPDATE duyuru SET sirano = sirano - 1 WHERE sirano > ?"), {sirano});
    return true;
}

// Documents in number order, with the stored file's size from LENGTH instead of its bytes.
std::vector<Document> listDocuments(QSqlDatabase db)
{
    std::vector<Document> out;
    QSqlQuery q = exec(db, QStringLiteral("SELECT sirano, aciklama, dosyayol, adi, LENGTH(veri) FROM belge ORDER BY sirano"));
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toLongLong()});
    return out;
}

// Stores a whole file in the database and returns its number; the type is judged later from the
// extension kept in adi.
int addDocument(QSqlDatabase db, const QString &file, const QString &description, const QString &sourcePath)
{
    const QByteArray bytes = readFile(file, MaxDocument, QStringLiteral("belge"));
    const QString name = QFileInfo(file).fileName();
    // The suffix is taken from the bare file name, so a dot in a folder name does not count as an
    // extension.
    if (QFileInfo(name).suffix().isEmpty())
        throw ServerError(QStringLiteral("%1: uzantısı yok; belgenin türü uzantısından anlaşılır (.pdf, .xlsx, ...).").arg(file),
                          QStringLiteral("EBadRequest"));
    // An empty description falls back to the name minus its last extension: "fiyat.listesi.pdf"
    // gives "fiyat.listesi".
    const QString text = description.trimmed().isEmpty() ? QFileInfo(file).completeBaseName() : description.trimmed();
    // Always one past the highest number; unlike removeAnnouncement, removeDocument leaves gaps,
    // and no position can be chosen.
    const int sirano = scalar(db, QStringLiteral("SELECT COALESCE(MAX(sirano), 0) + 1 FROM belge")).toInt();
    exec(db, QStringLiteral("INSERT INTO belge (sirano, aciklama, dosyayol, adi, veri) VALUES (?, ?, ?, ?, ?)"),
         {sirano, text, sourcePath.isEmpty() ? name : sourcePath, name, bytes});
    return sirano;
}

bool removeDocument(QSqlDatabase db, int sirano)
{
    return exec(db, QStringLiteral("DELETE FROM belge WHERE sirano = ?"), {sirano}).numRowsAffected() == 1;
}

// An empty path removes the banner; otherwise the file must start with a GIF87a or GIF89a
// signature.
void setBanner(QSqlDatabase db, const QString &gifFile)
{
    if (gifFile.isEmpty()) {
        exec(db, QStringLiteral("DELETE FROM dosya WHERE ad = 'banner'"));
        return;
    }
    const QByteArray gif = readFile(gifFile, MaxPicture, QStringLiteral("afiş"));
    if (!gif.startsWith("GIF87a") && !gif.startsWith("GIF89a"))
        throw ServerError(QStringLiteral("%1 bir GIF dosyası değil.").arg(gifFile), QStringLiteral("EBadRequest"));
    // Removing first means this function leaves at most one banner row.
    exec(db, QStringLiteral("DELETE FROM dosya WHERE ad = 'banner'"));
    exec(db, QStringLiteral("INSERT INTO dosya (ad, veri) VALUES ('banner', ?)"), {gif});
}

namespace {

// Delete then insert acts as an upsert keyed on anahtar.
void setSetting(QSqlDatabase db, const QString &key, const QString &value)
{
    exec(db, QStringLiteral("DELETE FROM ayar WHERE anahtar = ?"), {key});
    exec(db, QStringLiteral("INSERT INTO ayar (anahtar, deger) VALUES (?, ?)"), {key, value});
}

} // namespace

void setScrollingText(QSqlDatabase db, const QString &html)
{
    // QString::size counts UTF-16 code units, so characters outside the BMP count as two.
    if (html.size() > 4000)
        throw ServerError(QStringLiteral("Kayan yazı en çok 4000 karakter olabilir."), QStringLiteral("EBadRequest"));
    setSetting(db, QStringLiteral("kayanyazi"), html);
}

// An absent row gives an invalid QVariant, which converts to an empty string.
QString scrollingText(QSqlDatabase db)
{
    return scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'kayanyazi'")).toString();
}

void setExpectedVersion(QSqlDatabase db, int version)
{
    if (version <= 0)
        throw ServerError(QStringLiteral("Sürüm 0'dan büyük bir tam sayı olmalı."), QStringLiteral("EBadRequest"));
    setSetting(db, QStringLiteral("version"), QString::number(version));
}

// Returns 0 when the setting is unset or not a number.
int expectedVersion(QSqlDatabase db)
{
    return scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'version'")).toInt();
}

// Copies a Windows installer into filesDir/exe under a fixed name.
void placeSetupProgram(const QString &setupFile, const QString &filesDir)
{
    QFile in(setupFile);
    if (!in.open(QIODevice::ReadOnly))
        throw ServerError(QStringLiteral("%1 açılamadı: %2").arg(setupFile, in.errorString()), QStringLiteral("EBadRequest"));
    // peek does not consume the bytes, so the copy below still starts at the beginning.
    if (in.peek(2) != "MZ")
        throw ServerError(QStringLiteral("%1 bir Windows kurulum programı değil (MZ ile başlamıyor).").arg(setupFile),
                          QStringLiteral("EBadRequest"));
    if (!QDir().mkpath(filesDir + QStringLiteral("/exe")))
        throw ServerError(QStringLiteral("%1/exe klasörü oluşturulamadı.").arg(filesDir));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // copy leaves any earlier installer in place.
    QSaveFile out(filesDir + QStringLiteral("/exe/ZelvarOtoSetup.exe"));
    if (!out.open(QIODevice::WriteOnly))
        throw ServerError(QStringLiteral("%1 yazılamıyor: %2").arg(out.fileName(), out.errorString()));
    while (!in.atEnd()) {
        // Copied in 1 MiB chunks; an empty read before the end counts as a failure.
        const QByteArray part = in.read(1 << 20);
        if (part.isEmpty() || out.write(part) != part.size())
            throw ServerError(QStringLiteral("%1 kopyalanamadı.").arg(setupFile));
    }
    if (!out.commit())
        throw ServerError(QStringLiteral("%1 kaydedilemedi: %2").arg(out.fileName(), out.errorString()));
}

} // namespace server::admin
