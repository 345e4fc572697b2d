// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

class QHttpServer;
class QThreadPool;

namespace server {

/// Addresses and networks allowed to read /health and /metrics.
using AllowList = QList<QPair<QHostAddress, int>>;

/// Parses "127.0.0.1, ::1, 10.0.0.0/8" (blanks or commas between); false
/// with the entry that is no address or network in *bad.
bool parseAllowList(const QString &text, AllowList *list, QString *bad);

/// Who may read them from now on (a reload may change it); loopback until set.
void setMonitoringAllowed(const AllowList &list);

/// "/health": 200 "ok" when the database answers, 503 with the reason when
/// not; "/metrics": the Prometheus text of server/metrics. Both to allowed
/// addresses only (403 for others), over plain and TLS alike. Answered on
/// the workers: a database that does not answer holds up no other page.
void registerMonitoring(QHttpServer &http, QThreadPool *workers);

} // namespace server
