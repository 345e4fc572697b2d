// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "signin/dosyaindiru.h"
#include "ui_dosyaindiru.h"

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

namespace {

constexpr int TransferTimeoutMs = 60000;
const QString SetupFileName = QStringLiteral("ZelvarOtoSetup.exe");

QString megabytes(qint64 bytes, const QLocale &locale)
{
    return locale.toString(double(bytes) / 1024.0 / 1024.0, 'f', 2);
}

// The reason a finished reply is not a setup program we may start, or empty.
QString refusal(QNetworkReply *reply, qint64 received)
{
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.isValid() ? statusValue.toInt() : 0;
    if (status != 0 && (status < 200 || status > 299)) {
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return QStringLiteral("Sunucu yanıtı %1 %2").arg(status).arg(phrase).trimmed();
    }
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    if (status == 0)
        return QStringLiteral("Sunucudan yanıt alınamadı");
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        return QStringLiteral("Sıkıştırılmış yanıt (%1) kaydedilemez").arg(QString::fromLatin1(encoding));
    // A body that stopped short of its announced length is a broken file.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && received != length.toLongLong())
        return QStringLiteral("Dosya eksik indirildi (%1 / %2 bayt)").arg(received).arg(length.toLongLong());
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
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(deployment().updateHost);
    url.setPort(deployment().webPort);
    url.setPath(QStringLiteral("/exe/") + SetupFileName);
    return url;
}

QString Tdosyaindir::ProgressText(qint64 AContentLength, qint64 AReadCount, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const double percent = double(AReadCount) / double(AContentLength) * 100.0;
    return QStringLiteral("Bilgi: %") + plain.toString(percent, 'f', 2) + QStringLiteral("  İndirilen: ")
        + megabytes(AReadCount, plain) + QStringLiteral("/") + megabytes(AContentLength, plain) + QStringLiteral(" Mb");
}

bool Tdosyaindir::event(QEvent *e)
{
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
    if (QFile::exists(belgeyolu))
        QFile::remove(belgeyolu);

    NetHTTPClient1 = new QNetworkAccessManager(this);
    NetHTTPClient1->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    NetHTTPClient1->setTransferTimeout(TransferTimeoutMs);

    QNetworkRequest request(m_url);
    request.setTransferTimeout(TransferTimeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept",
                         "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8");
    // Named here, the encodings are no longer decoded by the network layer;
    // a compressed answer is refused on completion rather than saved as is.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    request.setRawHeader("Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
    request.setRawHeader("User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                       "Gecko) Chrome/60.0.3112.32 Safari/537.36");

    m_reply = NetHTTPClient1->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        bool abort = false;
        NetHTTPClient1ReceiveData(this, total, received, abort);
        if (abort)
            AbortTransfer();
    });
    connect(m_reply, &QNetworkReply::finished, this, &Tdosyaindir::ReplyFinished);
}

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
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    const QByteArray body = reply->readAll();
    const QString reason = refusal(reply, body.size());
    if (!reason.isEmpty()) {
        NetHTTPClient1RequestError(this, reason);
        return;
    }
    m_body = body;
    NetHTTPClient1RequestCompleted(this, reply);
}

void Tdosyaindir::NetHTTPClient1RequestCompleted(QObject *Sender, QNetworkReply *AResponse)
{
    Q_UNUSED(Sender);
    Q_UNUSED(AResponse);
    QSaveFile file(belgeyolu);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_body) != m_body.size() || !file.commit()) {
        NetHTTPClient1RequestError(this, QStringLiteral("Dosya kaydedilemedi: ") + file.errorString());
        return;
    }
    m_body.clear();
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
    AbortTransfer();
    QDialog::done(r);
}
