// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "signin/dosyaindiru.h"
#include "ui_dosyaindiru.h"

#include "common/signature.h"
#include "core/utils.h"
#include "deployment.h"
#include "platform/os/system.h"
#include "platform/ui/messagedialog.h"
#include "signin/girisformu.h"

#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include <limits>

#include <zlib.h>

namespace {

// This timeout is set both on the manager and on each request. The network layer fails a transfer
// after this long without progress.
constexpr int TransferTimeoutMs = 60000;
const QString SetupFileName = QStringLiteral("ZelvarOtoSetup.exe");

QString megabytes(qint64 bytes, const QLocale &locale)
{
    // Binary megabytes with two decimals: 5 242 880 bytes becomes 5.00 in a locale that uses a
    // point.
    return locale.toString(double(bytes) / 1024.0 / 1024.0, 'f', 2);
}

// The reason a finished reply is not a setup program we may start, or empty.
QString refusal(QNetworkReply *reply, qint64 received)
{
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.isValid() ? statusValue.toInt() : 0;
    // A non-2xx status is reported before the network error Qt also sets for it, so the message
    // names the status: 404 with "Not Found" gives "Sunucu yanıtı 404 Not Found".
    if (status != 0 && (status < 200 || status > 299)) {
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return QStringLiteral("Sunucu yanıtı %1 %2").arg(status).arg(phrase).trimmed();
    }
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    if (status == 0)
        return QStringLiteral("Sunucudan yanıt alınamadı");
    // A body that stopped short of its announced length is a broken file.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // The announced length counts the bytes on the wire, so it is compared before any
    // decompression.
    if (length.isValid() && received != length.toLongLong())
        return QStringLiteral("Dosya eksik indirildi (%1 / %2 bayt)").arg(received).arg(length.toLongLong());
    return {};
}

// Inflates the whole of \a in (windowBits as zlib takes them); false for a
// stream that is broken or cut off.
bool inflateAll(const QByteArray &in, int windowBits, QByteArray &out)
{
    // avail_in is a zlib uInt, so an input larger than it can hold is refused rather than fed in
    // part.
    if (quint64(in.size()) > std::numeric_limits<uInt>::max())
        return false;
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    out.clear();
    char chunk[64 * 1024];
    int rc = Z_OK;
    // Each round fills at most 64 KiB of output; Z_OK means more is coming and Z_STREAM_END means
    // the end. Input that runs out before the end gives Z_BUF_ERROR, which stops the loop and
    // returns false. Bytes after the end are ignored.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_OK || rc == Z_STREAM_END)
            out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// The setup program as it was before the server compressed it for the
// transfer. The request names its own Accept-Encoding, so the network layer
// leaves the decoding to us. Empty text when \a body is ready to be saved.
QString decodeBody(QNetworkReply *reply, QByteArray &body)
{
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // No encoding, or identity, leaves the body as it arrived.
    if (encoding.isEmpty() || encoding == "identity")
        return {};
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
        return QStringLiteral("Desteklenmeyen sıkıştırma (%1)").arg(QString::fromLatin1(encoding));
    QByteArray decoded;
    // 15 + 32 reads a zlib or a gzip stream, whichever it is; some servers
    // send "deflate" without the zlib wrapping, as a raw stream.
    if (!inflateAll(body, 15 + 32, decoded) && !(encoding == "deflate" && inflateAll(body, -15, decoded)))
        return QStringLiteral("Sıkıştırılmış dosya açılamadı");
    body = decoded;
    return {};
}

} // namespace

Tdosyaindir::Tdosyaindir(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool)
    , ui(std::make_unique<Ui::dosyaindir>())
{
    ui->setupUi(this);
    setFixedSize(543, 309);
}

// Creates a window for the caller to show. Its text names the version given as _y and the client's
// own version, joined by a hyphen. The transfer starts only when the window is shown or activated.
Tdosyaindir *Tdosyaindir::Yeni(QWidget *AOwner, int _y)
{
    auto *window = new Tdosyaindir(AOwner);
    window->ui->sLabel1->setText(QStringLiteral("Zelvar Otomotiv B2B Programının\r\nYeni versiyonu indirilecektir\r\n"
                                                "Lütfen Bekleyiniz...!\r\nVersion: ")
                                 + QString::number(_y) + QStringLiteral("-") + QString::number(Tgirisform::ClientVersion));
    window->m_url = DownloadAddress();
    window->basladi = false;
    return window;
}

Tdosyaindir::~Tdosyaindir()
{
    AbortTransfer();
}

QUrl Tdosyaindir::DownloadAddress()
{
    // Plain HTTP on the deployment's update host and web port, with the path /exe/ followed by the
    // setup file name.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(deployment().updateHost);
    url.setPort(deployment().webPort);
    url.setPath(QStringLiteral("/exe/") + SetupFileName);
    return url;
}

QUrl Tdosyaindir::SignatureAddress(const QUrl &download)
{
    QUrl url = download;
    // The signature sits beside the file: the path /exe/name.exe gives /exe/name.exe.sig, with
    // host and port unchanged.
    url.setPath(download.path() + QStringLiteral(".sig"));
    return url;
}

bool Tdosyaindir::SignedByDistributor(const QByteArray &setup, const QByteArray &signatureText)
{
    // Decoding is strict, so any character outside base64 fails the check; trimming lets a
    // trailing line break through.
    const auto decoded = QByteArray::fromBase64Encoding(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray &sig = decoded.decoded;
    std::vector<std::string> keys;
    // The deployment lists the accepted public keys as base64 texts separated by spaces. Each one
    // goes to signature::verifyAny together with the setup bytes and the signature.
    for (const QString &key : deployment().updateSigningKeys.split(u' ', Qt::SkipEmptyParts))
        keys.push_back(QByteArray::fromBase64(key.toLatin1()).toStdString());
    return signature::verifyAny(std::string_view(setup.constData(), size_t(setup.size())),
                                std::string_view(sig.constData(), size_t(sig.size())), keys);
}

QString Tdosyaindir::ProgressText(qint64 AContentLength, qint64 AReadCount, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Only called with a positive length. 1 048 576 of 4 194 304 bytes gives 25.00 and "1.00/4.00
    // Mb"; group separators are left out so the numbers stay short.
    const double percent = double(AReadCount) / double(AContentLength) * 100.0;
    return QStringLiteral("Bilgi: %") + plain.toString(percent, 'f', 2) + QStringLiteral("  İndirilen: ")
        + megabytes(AReadCount, plain) + QStringLiteral("/") + megabytes(AContentLength, plain) + QStringLiteral(" Mb");
}

bool Tdosyaindir::event(QEvent *e)
{
    // Both events lead to FormActivate. Its basladi flag makes the second call, and any later
    // activation, do nothing.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    else if (e->type() == QEvent::Show)
        // Some window systems never activate a window they did not map
        // themselves; being shown is enough to start.
        QTimer::singleShot(0, this, &Tdosyaindir::FormActivate);
    return QDialog::event(e);
}

void Tdosyaindir::FormActivate()
{
    if (basladi)
        return;
    basladi = true;
    belgeyolu = LocalAppDataFolder() + QStringLiteral("/") + SetupFileName;
    // The old setup file is removed before downloading, so after a failed download no older copy
    // stays at that path.
    if (QFile::exists(belgeyolu))
        QFile::remove(belgeyolu);

    NetHTTPClient1 = new QNetworkAccessManager(this);
    // Redirects from HTTPS to HTTP are refused; other redirects are followed.
    NetHTTPClient1->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    NetHTTPClient1->setTransferTimeout(TransferTimeoutMs);
    m_reply = Get(m_url);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        bool abort = false;
        NetHTTPClient1ReceiveData(this, total, received, abort);
        if (abort)
            AbortTransfer();
    });
    connect(m_reply, &QNetworkReply::finished, this, &Tdosyaindir::ReplyFinished);
}

QNetworkReply *Tdosyaindir::Get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    // For these requests, cookies are neither sent from nor stored into the manager's cookie jar.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept",
                         "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8");
    // Named here, the network layer neither offers its own list of encodings
    // nor decodes the answer: ReplyFinished does.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    request.setRawHeader("Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
    request.setRawHeader("User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                       "Gecko) Chrome/60.0.3112.32 Safari/537.36");

    return NetHTTPClient1->get(request);
}

// Only the progress line and bar change here. A transfer without a known length (total 0 or -1)
// leaves the display as it was.
void Tdosyaindir::NetHTTPClient1ReceiveData(QObject *Sender, qint64 AContentLength, qint64 AReadCount, bool &Abort)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Abort);
    if (AContentLength <= 0)
        return;
    ui->bilgi->setText(ProgressText(AContentLength, AReadCount, QLocale()));
    // The bar counts in kilobytes when bytes would not fit its range.
    const qint64 unit = AContentLength > std::numeric_limits<int>::max() ? 1024 : 1;
    ui->ProgressBar1->setMaximum(int(AContentLength / unit));
    ui->ProgressBar1->setValue(int(AReadCount / unit));
}

void Tdosyaindir::ReplyFinished()
{
    // m_reply is cleared first so AbortTransfer no longer touches this reply. deleteLater still
    // lets it be read until control returns to the event loop.
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    QByteArray body = reply->readAll();
    QString reason = refusal(reply, body.size());
    if (reason.isEmpty())
        reason = decodeBody(reply, body);
    if (!reason.isEmpty()) {
        NetHTTPClient1RequestError(this, reason);
        return;
    }
    // The unverified file stays only in memory until the signature request ends. That request
    // reuses m_reply, so aborting and destruction cover it too.
    m_body = body;
    // Nothing is saved or started before the distributor's signature on it
    // has been checked: the file comes over plain HTTP.
    m_reply = Get(SignatureAddress(m_url));
    connect(m_reply, &QNetworkReply::finished, this, &Tdosyaindir::SignatureFinished);
}

void Tdosyaindir::SignatureFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    // At most 4096 bytes of the signature are read. When a longer length was announced, refusal
    // sees fewer received bytes and reports the file as incomplete.
    QByteArray text = reply->read(4096);
    QString reason = refusal(reply, text.size());
    if (reason.isEmpty())
        reason = decodeBody(reply, text);
    if (!reason.isEmpty()) {
        m_body.clear();
        NetHTTPClient1RequestError(this, QStringLiteral("Kurulum dosyasının imzası alınamadı (%1)").arg(reason));
        return;
    }
    // On any failure the held setup bytes are dropped, so no later step can save them.
    if (!SignedByDistributor(m_body, text)) {
        m_body.clear();
        NetHTTPClient1RequestError(this, QStringLiteral("Kurulum dosyasının imzası doğrulanamadı; dosya çalıştırılmadı."));
        return;
    }
    NetHTTPClient1RequestCompleted(this, reply);
}

void Tdosyaindir::NetHTTPClient1RequestCompleted(QObject *Sender, QNetworkReply *AResponse)
{
    Q_UNUSED(Sender);
    Q_UNUSED(AResponse);
    // QSaveFile writes to a temporary file and moves it into place on commit, so the path never
    // holds a partly written setup. A short write also counts as a failure.
    QSaveFile file(belgeyolu);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_body) != m_body.size() || !file.commit()) {
        NetHTTPClient1RequestError(this, QStringLiteral("Dosya kaydedilemedi: ") + file.errorString());
        return;
    }
    m_body.clear();
    // Execute bits matter only where the file system keeps them. The program is then started with
    // /silent.
    QFile::setPermissions(belgeyolu, QFile::permissions(belgeyolu) | QFile::ExeOwner | QFile::ExeGroup
                                         | QFile::ExeOther);
    if (!os::shellOpen(belgeyolu, {QStringLiteral("/silent")})) {
        NetHTTPClient1RequestError(this, QStringLiteral("Kurulum programı başlatılamadı: ") + belgeyolu);
        return;
    }
    os::endProcess();
    done(QDialog::Accepted);
}

void Tdosyaindir::NetHTTPClient1RequestError(QObject *Sender, const QString &AError)
{
    Q_UNUSED(Sender);
    // Every failure of the download, the signature or the save ends here. The reason is shown,
    // then os::endProcess runs and the window closes with Rejected, as on success but with the
    // other result.
    ui::standardBox(QStringLiteral("Hata Oluştu !\r\nHata: ") + AError, ui::Error);
    os::endProcess();
    done(QDialog::Rejected);
}

void Tdosyaindir::AbortTransfer()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // No event of the transfer may reach this window any more.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void Tdosyaindir::done(int r)
{
    // Every way of closing passes here, whether OK, Rejected or the close button, so no transfer
    // outlives the window's result.
    AbortTransfer();
    QDialog::done(r);
}
