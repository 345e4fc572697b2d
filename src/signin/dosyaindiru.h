// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QLocale;
class QNetworkAccessManager;
class QNetworkReply;

namespace rpc {
class Connection;
}

namespace Ui {
class dosyaindir;
}

// The update window: downloads the new setup program, shows the progress,
// saves it in the local application data folder, starts it silently and ends
// the running client so the setup can replace it. Only a complete, successful
// response that carries the distributor's signature (the file's address +
// ".sig") is saved and started; anything else is reported and the client ends
// (the next start retries the update).
class Tdosyaindir : public QDialog
{
    Q_OBJECT

public:
    /// Creates the window for the server's version \a _y.
    static Tdosyaindir *Yeni(QWidget *AOwner, int _y);
    ~Tdosyaindir() override;

    QString belgeyolu;              ///< full path of the setup file
    bool basladi = false;           ///< the download has been started
    rpc::Connection *bag = nullptr; ///< the sign-in's connection; not used here

    /// Address of the setup program on the update server.
    static QUrl DownloadAddress();
    /// Address of its signature: the same with ".sig" added.
    static QUrl SignatureAddress(const QUrl &download);
    /// Whether \a signatureText (base64, as the server publishes it) is a
    /// signature of \a setup by one of the deployment's update keys.
    static bool SignedByDistributor(const QByteArray &setup, const QByteArray &signatureText);
    /// "Bilgi: %50,00  İndirilen: 10,00/20,00 Mb" for the user's locale.
    static QString ProgressText(qint64 AContentLength, qint64 AReadCount, const QLocale &locale);

    void FormActivate();
    void NetHTTPClient1ReceiveData(QObject *Sender, qint64 AContentLength, qint64 AReadCount, bool &Abort);
    void NetHTTPClient1RequestCompleted(QObject *Sender, QNetworkReply *AResponse);
    void NetHTTPClient1RequestError(QObject *Sender, const QString &AError);

    /// The address the download uses (tests point it elsewhere).
    void setDownloadAddress(const QUrl &url) { m_url = url; }
    QUrl downloadAddress() const { return m_url; }

    void done(int r) override;

protected:
    bool event(QEvent *e) override;

private:
    explicit Tdosyaindir(QWidget *AOwner);
    QNetworkReply *Get(const QUrl &url);
    void ReplyFinished();
    void SignatureFinished();
    void AbortTransfer();

    std::unique_ptr<Ui::dosyaindir> ui;
    QNetworkAccessManager *NetHTTPClient1 = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QUrl m_url;
};
