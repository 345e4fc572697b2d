// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "server/web/monitoring.h"

#include "server/metrics/metrics.h"
#include "server/store/error.h"
#include "server/store/store.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QMutex>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace server {

namespace {

// Guards g_allowed, which allowed() reads on every request while setMonitoringAllowed may replace
// it from another thread at a reload.
QMutex g_mutex;
AllowList g_allowed = {{QHostAddress(QHostAddress::LocalHost), 8}, {QHostAddress(QHostAddress::LocalHostIPv6), 128}};

bool allowed(QHostAddress peer)
{
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped);
    if (mapped)
        peer = QHostAddress(v4);
    const QMutexLocker lock(&g_mutex);
    // The first entry whose network holds the peer admits it; an empty list admits nobody.
    for (const auto &[network, prefix] : std::as_const(g_allowed)) {
        if (peer.isInSubnet(network, prefix))
            return true;
    }
    return false;
}

QHttpServerResponse forbidden()
{
    return QHttpServerResponse(QByteArray("text/plain; charset=utf-8"), QByteArray("Bu adresten izin yok.\n"),
                               QHttpServerResponder::StatusCode::Forbidden);
}

} // namespace

bool parseAllowList(const QString &text, AllowList *list, QString *bad)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    AllowList out;
    for (const QString &entry : text.split(separators, Qt::SkipEmptyParts)) {
        QPair<QHostAddress, int> network = entry.contains(u'/') ? QHostAddress::parseSubnet(entry) : QPair<QHostAddress, int>{};
        if (!entry.contains(u'/')) {
            const QHostAddress address(entry);
            network = {address, address.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
        }
        // The first bad entry stops the parse and leaves *list untouched; empty or blank text
        // yields an empty list and true.
        if (network.first.isNull()) {
            *bad = entry;
            return false;
        }
        out << network;
    }
    *list = out;
    return true;
}

void setMonitoringAllowed(const AllowList &list)
{
    const QMutexLocker lock(&g_mutex);
    g_allowed = list;
}

void registerMonitoring(QHttpServer &http, QThreadPool *workers)
{
    http.route(QStringLiteral("/health"), [workers](const QHttpServerRequest &request) {
        // Read here on the web side's thread; only the resulting bool is carried into the worker
        // job, which sends the 403 itself.
        const bool mayRead = allowed(request.remoteAddress());
        return QtConcurrent::run(workers, [mayRead] {
            if (!mayRead)
                return forbidden();
            try {
                // A table read: the file (or the server) must answer, not just the connection.
                QSqlDatabase db = store::database();
                // A database without the version row counts as not answering and gets the same 503
                // as one that cannot be opened.
                if (!store::scalar(db, QStringLiteral("SELECT deger FROM ayar WHERE anahtar = 'version'")).isValid())
                    throw ServerError(QStringLiteral("veritabanı kurulmamış"));
            } catch (const ServerError &e) {
                // Opened afresh at the next look: a database that comes back is seen.
                store::closeThreadDatabase();
                return QHttpServerResponse(QByteArray("text/plain; charset=utf-8"),
                                           QStringLiteral("veritabanı yanıt vermiyor: %1\n").arg(e.message()).toUtf8(),
                                           QHttpServerResponder::StatusCode::ServiceUnavailable);
            }
            return QHttpServerResponse(QByteArray("text/plain; charset=utf-8"), QByteArray("ok\n"));
        });
    });
    http.route(QStringLiteral("/metrics"), [workers](const QHttpServerRequest &request) {
        const bool mayRead = allowed(request.remoteAddress());
        return QtConcurrent::run(workers, [mayRead] {
            if (!mayRead)
                return forbidden();
            return QHttpServerResponse(QByteArray("text/plain; version=0.0.4; charset=utf-8"), metrics::prometheusText());
        });
    });
}

} // namespace server
