// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "core/utils.h"

#include "platform/rpc/connection.h"
#include "platform/rpc/error.h"
#include "platform/rpc/stream.h"
#include "platform/ui/pictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Guarded by waitMutex, since SetOpenRetryWait may replace the hook while another thread is
// retrying.
QMutex waitMutex;
std::function<void(int)> retryWait;

void waitAfterFailure(int failedAttempts)
{
    // Copied under the lock and called outside it, so a long wait does not hold the mutex.
    std::function<void(int)> wait;
    {
        QMutexLocker lock(&waitMutex);
        wait = retryWait;
    }
    // Without a hook each failure sleeps OpenRetryWaitMs.
    if (wait)
        wait(failedAttempts);
    else
        QThread::msleep(OpenRetryWaitMs);
}

void closeQuietly(const std::function<void()> &close)
{
    try {
        // Any exception from close is swallowed, so it can run before the first attempt and after
        // each failed one.
        close();
    } catch (...) {
        // A connection that cannot even close is retried all the same.
    }
}

} // namespace

QString GeneralNumber(double value)
{
    QLocale locale;
    // No group separator, the shortest digits that read back to the same double, and the current
    // locale's decimal mark: 1234.5 in a comma locale gives "1234,5".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

QString ConnectionFailedText()
{
    return QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");
}

void SetOpenRetryWait(std::function<void(int failedAttempts)> wait)
{
    QMutexLocker lock(&waitMutex);
    retryWait = std::move(wait);
}

bool OpenWithRetry(const std::function<void()> &open, const std::function<void()> &close, int showMessage)
{
    // Closed first, so even an open connection is opened afresh.
    closeQuietly(close);
    // Counts failures only; a success returns at once. The wait follows every failure, the last
    // one included, before giving up.
    for (int failed = 0; failed < OpenRetryAttempts;) {
        try {
            open();
            return true;
        } catch (...) {
            // Every kind of failure counts as one failed attempt.
        }
        closeQuietly(close);
        ++failed;
        waitAfterFailure(failed);
    }
    // Only showMessage equal to 1 shows the dialog; any other value fails silently.
    if (showMessage == 1)
        ui::messageDialog(ConnectionFailedText(), ui::Error, ui::OkOnly, ui::Ok);
    return false;
}

bool OpenWithRetry(rpc::Connection &connection, int showMessage)
{
    return OpenWithRetry([&connection] { connection.open(); }, [&connection] { connection.close(); }, showMessage);
}

namespace {

// The one copy loop: 1024-byte reads until a short one. Returns the bytes
// copied, or -1 when the sink could not take them.
qint64 CopyAnnouncedStream(rpc::Stream *stream, const std::function<bool(const char *, qint64)> &sink)
{
    char chunk[1024];
    qint64 total = 0;
    qint64 got = 0;
    do {
        // A read shorter than 1024 ends the loop, so a stream of exactly 2048 bytes needs a third,
        // empty read; a zero or negative read never reaches the sink.
        got = stream->read(chunk, sizeof chunk);
        if (got > 0) {
            // A refusing sink stops the copy at once and turns the total into -1.
            if (!sink(chunk, got))
                return -1;
            total += got;
        }
    } while (got == qint64(sizeof chunk));
    return total;
}

} // namespace

bool ReadAnnouncedStream(rpc::Stream *stream, qint64 announcedSize, QByteArray &out)
{
    out.clear();
    // No stream or a zero announced size gives false with out empty; on a size mismatch out keeps
    // whatever was read.
    if (announcedSize == 0 || !stream)
        return false;
    const qint64 total = CopyAnnouncedStream(stream, [&out](const char *data, qint64 n) {
        out.append(data, qsizetype(n));
        return true;
    });
    // True only when the bytes read equal the announced size exactly; a negative announced size
    // never matches.
    return total == announcedSize;
}

bool SaveAnnouncedStream(rpc::Stream *stream, qint64 announcedSize, const QString &path,
                         const std::function<bool(qint64 written)> &progress, QString *writeError)
{
    if (announcedSize <= 0 || !stream)
        return false;
    // QSaveFile writes aside and replaces path only on commit, so a failed save leaves any earlier
    // file there as it was.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    const qint64 total = written ? CopyAnnouncedStream(stream, [&](const char *data, qint64 n) {
        // More than announced is already wrong; stop before writing it.
        if (file.pos() + n > announcedSize)
            return false;
        // A short write marks the file as unwritten, so its error text is reported below.
        if (file.write(data, n) != n) {
            written = false;
            return false;
        }
        // progress gets the bytes written so far; returning false stops the copy and the save
        // fails.
        return !progress || progress(file.pos());
    }) : -1;
    // Commits only when every announced byte was written: 900 of 1000 bytes is never committed.
    if (written && total == announcedSize && file.commit())
        return true;
    // The file's error text is given for a failed open or write, or a failed commit of a complete
    // copy; a size mismatch or a stop by progress leaves writeError as it was.
    if (writeError && (!written || total == announcedSize))
        *writeError = file.errorString();
    // Drops the partial write; the target path is not touched.
    file.cancelWriting();
    return false;
}

QByteArray HexToBytes(const QString &text)
{
    const auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    };
    QByteArray out;
    // An odd length leaves a final single digit read as its own byte: "ABC" gives 0xAB then 0x0C.
    out.reserve((text.size() + 1) / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const QStringView pair = QStringView(text).mid(i, 2);
        int value = 0;
        for (const QChar c : pair) {
            const int d = digit(c);
            // Any non-hex character throws, naming the pair it stood in.
            if (d < 0)
                throw rpc::Error(QStringLiteral("'%1' geçerli bir onaltılık sayı değil.").arg(pair));
            value = value * 16 + d;
        }
        out.append(char(value));
    }
    return out;
}

QByteArray AnnouncementPicture(const QString &hex)
{
    // Empty hex gives empty bytes, not the placeholder.
    if (hex.isEmpty())
        return {};
    QByteArray bytes;
    try {
        // Bad hex is treated as no picture rather than passed on as an error.
        bytes = HexToBytes(hex);
    } catch (const rpc::Error &) {
        bytes.clear();
    }
    // Bytes are returned only when QImage can decode them; otherwise the no-picture image is read,
    // or empty bytes come back when it cannot be opened.
    if (!bytes.isEmpty() && !QImage::fromData(bytes).isNull())
        return bytes;
    QFile placeholder(ui::picturePath(QStringLiteral("no-picture")));
    return placeholder.open(QIODevice::ReadOnly) ? placeholder.readAll() : QByteArray();
}

QString UrlEncode(const QString &url)
{
    // Encoded besides controls, blanks and non-ASCII bytes; "%" is among them, so already-encoded
    // text is encoded again.
    static const QByteArray unsafe = "*<>#%\"{}|\\^[]`";
    // Scheme and authority stay as they are; from the first "/" after them on
    // the path and the query are encoded by the same rule.
    qsizetype start = 0;
    // Without "://" the whole text is encoded from its first character.
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    if (scheme >= 0) {
        const qsizetype slash = url.indexOf(QLatin1Char('/'), scheme + 3);
        start = slash < 0 ? url.size() : slash;
    }
    QString out = url.left(start);
    // Encoded per UTF-8 byte, so "ş" becomes %C5%9F.
    const QByteArray rest = url.mid(start).toUtf8();
    for (const char ch : rest) {
        const auto byte = static_cast<unsigned char>(ch);
        // Each byte becomes two upper-case hex digits: a blank, 0x20, gives %20.
        if (byte <= 0x20 || byte >= 0x7f || unsafe.contains(ch))
            out += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(ch);
    }
    return out;
}

void OpenWrittenFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // When the system cannot open it, only a warning with the native path is shown.
    if (!os::shellOpen(path)) {
        MessageDialog(QStringLiteral("Dosya kaydedildi, ancak açılamadı:\r\n%1\r\nLütfen dosyayı kendiniz açınız.").arg(shown),
                      ui::Warning, ui::OkOnly, ui::Ok);
        return;
    }
    const QString saved = QStringLiteral("Dosya kaydedildi: %1").arg(shown);
    // The status line is preferred; the message box appears only when showStatus reports that it
    // could not show the text.
    if (!ui::showStatus(saved))
        MessageDialog(saved, ui::Information, ui::OkOnly, ui::Ok);
}
