// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace server::metrics {

/// What the server counts for its operators, read as Prometheus text on the
/// web side's /metrics. Every room records into this one registry through
/// the calls below: cheap (a short lock), safe from any thread.

/// A remote call answered: its method, the result class ("ok", or the
/// error class of the reply: "EAccessDenied", ...) and how long it took.
void callAnswered(const QString &method, const QString &errorClass, double seconds);

/// Connection kinds: remote calls, the web side (plain and TLS).
enum class Connection { Rpc, Web };
void connectionOpened(Connection kind);
void connectionClosed(Connection kind);

/// A connection or request turned away, by reason ("too_many_connections",
/// "handshake_timeout", "frame_too_large", ...).
void refused(const char *reason);

/// A write transaction committed, and (SQLite) a sync of the log.
void committed(double seconds);
void synced(double seconds);

/// A mail attempt's outcome ("sent", "retry", "failed", "uncertain").
void mailAttempt(const char *outcome);

/// Gauges read when the metrics are read (the outbox by state, whether the
/// database answers), as ready Prometheus lines; set once by the server.
void setScrapeExtras(std::function<QByteArray()> extras);

/// Everything, in the Prometheus text exposition format (version 0.0.4).
QByteArray prometheusText();

/// Forgets every count (tests).
void reset();

} // namespace server::metrics
